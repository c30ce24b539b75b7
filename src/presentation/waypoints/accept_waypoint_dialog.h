#pragma once

#include "data/waypoints/waypoint_share_service.h"
#include "domain/waypoints/shared_waypoint.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qm {

class AdaptiveSheet;

// Takes a pasted share message, link or bare code, shows what it carries or why it cannot be
// read, saves the waypoints among the pilot's own and then says, line by line, what became of
// each. "Done" answers true when at least one was saved (under its name or another).
class AcceptWaypointDialog : public QWidget {
    Q_OBJECT
public:
    // True: "Done" after a save; false: "Cancel", or "Done" with nothing saved; none: dismissed.
    // The arguments are read before the first wait only, so references are safe.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, const UserWaypointsRepository& repository,
                                                 const std::optional<QString>& initialText = std::nullopt);
    static AcceptWaypointDialog* open(QWidget* context, UserWaypointsRepository repository,
                                      std::optional<QString> initialText = std::nullopt);

    AcceptWaypointDialog(AdaptiveSheet& sheet, UserWaypointsRepository repository, std::optional<QString> initialText);

    static QString errorText(ShareDecodeError error);
    static QString outcomeLine(const WaypointAcceptOutcome& outcome);

    QPlainTextEdit* pasteField() const { return m_paste; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* doneButton() const { return m_done; }
    QLabel* errorLine() const { return m_error; }
    const std::optional<std::vector<WaypointAcceptOutcome>>& outcomes() const { return m_outcomes; }

private:
    void changed();
    void render();
    QCoro::Task<void> save();

    QPointer<AdaptiveSheet> m_sheet;
    WaypointShareService m_service;
    std::optional<ShareDecodeResult> m_decoded;
    std::optional<std::vector<WaypointAcceptOutcome>> m_outcomes;
    bool m_saving = false;
    QPlainTextEdit* m_paste;
    QLabel* m_error;
    QLabel* m_count;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QPushButton* m_cancel;
    QPushButton* m_save;
    QPushButton* m_done;
};

} // namespace qm
