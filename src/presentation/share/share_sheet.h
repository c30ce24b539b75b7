#pragma once

#include "platform/share/share_sink.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace qm {

// The desktop's share sheet: what is being shared (the subject, and the file or the text) with
// what the pilot can do with it: "Save As…" (a copy wherever they choose) and "Open" (the
// system's default application) for a file, "Copy" (the clipboard) for a text. Outcomes show in
// the sheet in plain words. Enter does the first action; closing the sheet is no failure.
class ShareSheet : public QWidget {
    Q_OBJECT
public:
    // What the sheet asks of the desktop; tests pass recorders.
    struct Actions {
        // Opens the file with its default application; false when nothing could.
        std::function<bool(const QUrl&)> openUrl;
        // Asks where to save a copy (a non-modal dialog) and calls back with the chosen path.
        std::function<void(QWidget* parent, const QString& suggestedPath, std::function<void(const QString&)> chosen)> chooseSavePath;

        static Actions system();
    };

    ShareSheet(ShareContent content, Actions actions, QWidget* parent = nullptr);

    // Copies the shared file to path, replacing a file there, off the UI thread; true when it
    // was saved. The outcome shows in the sheet.
    QCoro::Task<bool> saveTo(QString path);
    void openFile();
    void copyText();

    // The last outcome shown, empty before any.
    QString statusText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStatus(const QString& text, bool failed);
    void chooseSaveTarget();

    ShareContent m_content;
    Actions m_actions;
    QLabel* m_status = nullptr;
    QPushButton* m_primary = nullptr;
};

} // namespace qm
