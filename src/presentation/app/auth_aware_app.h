#pragma once

#include "presentation/app/auth_gate_context.h"
#include "presentation/app/auth_gate_decision.h"
#include "presentation/app/bridge_controller.h"
#include "presentation/app/session_view.h"
#include "presentation/auth/login_screen.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QStackedLayout;

namespace qm {

struct AuthError;

// The sign-in gate: a splash until the persisted sign-in and the first connectivity check are
// loaded, then the main app when a live user is signed in, or when the machine is offline (or the
// offline bridge is armed) and the last sign-in is less than 14 days old; the login app
// otherwise. It hands a live session to the backend clients, tells the user-data cache and the
// sync service whose records are in use, and ends a session the authentication service
// positively reports dead.
class AuthAwareApp : public QWidget {
    Q_OBJECT
public:
    enum class Shown { splash, login, app };

    explicit AuthAwareApp(AuthGateContext context, QWidget* parent = nullptr);
    ~AuthAwareApp() override;

    Shown shown() const { return m_shown; }
    bool initialized() const { return m_initialized; }
    const BridgeController& bridge() const { return m_bridge; }
    // The identity key of the main app ("app-<user id>"), or empty when it is not shown.
    QString identityKey() const;
    SessionView* sessionView() const { return m_session; }
    LoginScreen* loginScreen() const { return m_login; }

    // The application came back to the foreground.
    void onResumed();

private:
    QCoro::Task<void> initializeAuthState();
    void rebuild();
    void showApp(const std::optional<QString>& identity);
    void showLogin();
    void setSignedInUser(const std::optional<QString>& userId);
    void onClerkAuthChanged();
    void onClerkError(const AuthError& error);
    void invalidateDeadSession();
    bool offline() const;

    AuthGateContext m_context;
    BridgeController m_bridge;
    QStackedLayout* m_stack;
    QWidget* m_splash;
    QPointer<LoginScreen> m_login;
    QPointer<SessionView> m_session;
    Shown m_shown = Shown::splash;
    bool m_initialized = false;
    bool m_hadLiveUser = false;
    // The first connectivity check failed: offline until connectivity says otherwise.
    bool m_assumeOffline = false;
    bool m_rebuilding = false;
    std::optional<QString> m_signedInUser;
    bool m_userApplied = false;
    Qt::ApplicationState m_applicationState = Qt::ApplicationActive;
};

} // namespace qm
