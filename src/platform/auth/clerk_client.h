#pragma once

#include "core/config/endpoints.h"
#include "core/utils/clock.h"
#include "platform/auth/auth_error.h"
#include "platform/auth/auth_session.h"
#include "platform/auth/clerk_user.h"
#include "platform/auth/session_storage.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qm {

// The hosted authentication service's client, speaking its frontend HTTP API as a native
// application: this device's client record with its sessions, sign-in and sign-up with an e-mail
// one-time code, session tokens by template, sign-out and deletion of the user. The device's
// client credential is kept in the session storage; every state change is announced by changed(),
// every failure on errorOccurred() (and thrown by the call that failed, as AuthException).
// Neither the credential, a session token, a code nor a session id ever appears in a log line or
// an error text.
class ClerkClient : public AuthSession {
    Q_OBJECT
public:
    static constexpr qint64 kRequestTimeoutMs = 15'000;

    ClerkClient(const Endpoints& endpoints, std::unique_ptr<SessionStorage> storage, Clock& clock,
                QObject* parent = nullptr);
    ~ClerkClient() override;

    // Reads the session file and, when it holds a client, fetches that client from the service.
    // Failures are reported on errorOccurred() only; the client then starts without a session.
    QCoro::Task<void> initialize();
    // Reads the session file only and is ready at once; the client record is fetched afterwards
    // (refreshClient), so that start-up never waits on the network.
    void restoreSessionFile();
    bool isInitialized() const { return m_initialized; }
    // Whether this device holds a client credential (a session may be restored with it).
    bool hasClientCredential() const { return !m_clientToken.isEmpty(); }

    // The active session (status "active"), and its user.
    std::optional<ClerkSession> activeSession() const;
    std::optional<ClerkUser> user() const;
    bool hasActiveSession() const override;

    // Sign-in: the service e-mails a code to a known address; an unknown one fails with the
    // service's "form_identifier_not_found".
    QCoro::Task<void> startEmailCodeSignIn(const QString& email);
    QCoro::Task<void> attemptEmailCodeSignIn(const QString& code);
    // Sign-up with the e-mail address alone, verified by an e-mailed code.
    QCoro::Task<void> startEmailCodeSignUp(const QString& email);
    QCoro::Task<void> attemptEmailCodeSignUp(const QString& code);

    QCoro::Task<QString> sessionToken(const QString& templateName) override;
    QCoro::Task<void> refreshClient() override;
    // Ends every session of this device at the service, then forgets the client and its session
    // file whatever the service answered (a failure is still reported on errorOccurred()).
    QCoro::Task<void> signOut() override;
    // Deletes the signed-in user at the service; the user's sessions are gone afterwards.
    QCoro::Task<void> deleteUser();

Q_SIGNALS:
    void changed();
    void errorOccurred(const qm::AuthError& error);

private:
    using Form = QList<QPair<QString, QString>>;
    struct State {
        QList<ClerkSession> sessions;
        QString activeSessionId;
        bool operator==(const State&) const = default;
    };
    struct Scope {
        QString sessionId;          // the session a failure of this call concerns
        bool sessionQuery;          // name the session in the query (calls on the user)
    };

    // Sign-in and sign-up run the same steps: create, prepare (the service e-mails a code), then
    // attempt with the code; they differ in paths, field names and texts only.
    enum class CodeFlow { signIn, signUp };

    QCoro::Task<QJsonObject> request(QByteArray method, QString path, Form form = {}, Scope scope = {});
    QCoro::Task<void> ensureClient();
    void readSessionFile();
    // Creates a sign-in or sign-up for the address and has the service e-mail its code.
    QCoro::Task<void> startEmailCode(CodeFlow flow, QString email);
    // Posts the e-mailed code of the pending sign-in or sign-up and activates the new session.
    QCoro::Task<void> attemptEmailCode(CodeFlow flow, QString code);
    QCoro::Task<void> activate(QString sessionId);
    void applyClient(const QJsonObject& client);
    void setState(State state);
    void dropClient();
    void storeClientToken(const QString& token);
    void report(const AuthError& error);
    [[noreturn]] void fail(AuthError error);

    QString m_baseUrl;
    QString m_tokenKey;
    std::unique_ptr<SessionStorage> m_storage;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
    QString m_clientToken;
    State m_state;
    // The sign-in or sign-up waiting for its code, if any.
    std::optional<CodeFlow> m_pendingFlow;
    QString m_pendingId;
    bool m_initialized = false;
    // Moves on every drop of the client: an answer to a request sent before belongs to a client
    // that is gone and must not bring its credential back.
    quint64 m_clientEpoch = 0;
};

} // namespace qm
