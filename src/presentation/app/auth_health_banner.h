#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

namespace qm {

class AuthenticatedHttpClient;
class CircularProgressIndicator;

// The strip above every page that tells the pilot when live data fails for sign-in reasons:
// amber after three refused web-service requests in a row (a tap retries the token), red when
// the session is dead (a tap signs out so that the pilot can sign in again). Out of sight, and
// taking no space, otherwise.
class AuthHealthBanner : public QWidget {
    Q_OBJECT
public:
    enum class Look { hidden, amber, red };

    static inline const QString kAmberText =
        QStringLiteral("Live data sign-in problem — weather may be stale. Tap to retry.");
    static inline const QString kRedText = QStringLiteral("Session expired — tap to sign in again.");
    static inline const QString kBusyText = QStringLiteral("Retrying sign-in…");

    explicit AuthHealthBanner(AuthenticatedHttpClient& client, QWidget* parent = nullptr);

    Look look() const { return m_look; }
    QString text() const;
    bool busy() const { return m_busy; }

    // The tap: a retry while amber, a new sign-in while red; ignored while busy or hidden.
    QCoro::Task<void> activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    AuthenticatedHttpClient* m_client;
    QLabel* m_icon;
    QLabel* m_label;
    CircularProgressIndicator* m_progress;
    Look m_look = Look::hidden;
    bool m_busy = false;
};

} // namespace qm
