#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class CircularProgressIndicator;
class ClerkClient;
class Clock;
class ConnectivityService;
class PersistedAuthSession;

// The login app's only page: sign-in by a code e-mailed by the authentication service. An address
// the service does not know gets a sign-up with the same code, without asking. The screen never
// navigates: once the code is accepted the client holds a session and the gate moves on.
// While the machine is offline it says so at once instead of waiting for a call to fail.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOfflineMessage =
        QStringLiteral("Can't reach the sign-in service — check your connection and try again.");

    LoginScreen(ClerkClient& client, PersistedAuthSession& persisted, ConnectivityService& connectivity, Clock& clock,
                QWidget* parent = nullptr);

    bool codeSent() const { return m_codeSent; }
    bool loading() const { return m_loading; }
    bool isSignUp() const { return m_isSignUp; }
    std::optional<QString> error() const { return m_error; }

    QCoro::Task<void> sendCode();
    QCoro::Task<void> verifyCode();
    void changeEmail();

private:
    void setError(std::optional<QString> error);
    void showConnectivity(bool connected);
    void render();

    ClerkClient* m_client;
    Clock* m_clock;
    QLineEdit* m_email;
    QLineEdit* m_code;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_emailLabel;
    QLabel* m_note;
    QLabel* m_errorBox;
    QPushButton* m_continue;
    QPushButton* m_verify;
    QWidget* m_links;
    QPushButton* m_resend;
    QPushButton* m_changeEmail;
    CircularProgressIndicator* m_continueProgress = nullptr;
    CircularProgressIndicator* m_verifyProgress = nullptr;
    bool m_codeSent = false;
    bool m_loading = false;
    bool m_isSignUp = false;
    std::optional<QString> m_error;
};

} // namespace qm
