#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace qm {

// The application's one place for snack bars: a bar at the bottom of the main view that shows
// one message at a time (a new one replaces the current) and hides itself after a while.
// Screens reach it through of(); filed-plan announcements and holders' errors land here.
class MessageArea : public QWidget {
    Q_OBJECT
public:
    enum class Kind { info, success, error, warning };

    // Sits over the host's bottom edge and follows its size.
    explicit MessageArea(QWidget* host);

    // The message area of the window that holds the widget, or null.
    static MessageArea* of(const QWidget* widget);

    void showMessage(const QString& text, Kind kind = Kind::info, int durationMs = 4000);
    void showError(const QString& text) { showMessage(text, Kind::error); }
    // A message with one action button ("Undo"); it stays until replaced or hidden when durationMs
    // is 0. Pressing the action hides the message and then runs onAction.
    void showAction(const QString& text, const QString& actionLabel, std::function<void()> onAction, int durationMs = 0);
    void hideMessage();

    QString text() const;
    Kind kind() const { return m_kind; }
    static QColor background(Kind kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_host;
    QLabel* m_label;
    QPushButton* m_action;
    std::function<void()> m_onAction;
    QTimer* m_timer;
    Kind m_kind = Kind::info;
};

} // namespace qm
