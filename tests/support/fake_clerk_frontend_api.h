#pragma once

#include "core/config/endpoints.h"
#include "support/fake_http_server.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace qm::test {

// A scripted stand-in for the hosted authentication service's frontend API on a FakeHttpServer:
// one device client with its credential, known users, sign-in and sign-up by e-mailed code,
// session tokens by template, sign-out and deletion of the user. Errors follow the service's
// shape ({"errors": [{"code", "message", "long_message"}]}).
class FakeClerkFrontendApi {
public:
    static inline const QString kPublishableKey = QStringLiteral("pk_test_ZmFrZS5jbGVyay50ZXN0JA");

    explicit FakeClerkFrontendApi(FakeHttpServer& server);

    // Endpoints whose authentication service is the fake server.
    Endpoints endpoints() const;

    void addUser(const QString& email, const QString& userId, const QString& firstName = {}, const QString& lastName = {});
    // The code the service "e-mails" (default "424242").
    void setCode(const QString& code) { m_code = code; }
    // The "exp" claim of issued session tokens (seconds since the epoch); none omits it.
    void setTokenExp(std::optional<qint64> exp) { m_tokenExp = exp; }
    // Answers the token endpoint with this status and code instead of a token (0 restores).
    void failTokens(int status, const QString& code = {}) { m_tokenFailure = status; m_tokenFailureCode = code; }
    // Answers the token endpoint this much later (real milliseconds).
    void setTokenDelayMs(int delayMs) { m_tokenDelayMs = delayMs; }
    // Keeps token answers back until the server's releaseHeld().
    void holdTokens(bool held) { m_holdTokens = held; }
    // Ends every session at the service (as a revocation elsewhere would).
    void endAllSessions();
    // Drops every connection without answering, as an unreachable service would.
    void setUnreachable(bool unreachable) { m_unreachable = unreachable; }
    // Completes a code attempt without creating a session, as a verification that never yields one.
    void setAttemptYieldsNoSession(bool on) { m_attemptYieldsNoSession = on; }
    // Answers the deletion of the user with success but keeps the user and its sessions.
    void setUserDeletionKeepsSession(bool on) { m_deletionKeepsSession = on; }
    // Fails the deletion of the user with HTTP 500.
    void setUserDeletionFails(bool on) { m_deletionFails = on; }
    // Forgets the device's client, so that its credential is refused from now on.
    void forgetClient();

    const QString& clientToken() const { return m_clientToken; }
    QString activeSessionId() const { return m_lastActiveSessionId; }
    const QString& lastCodeSentTo() const { return m_codeSentTo; }
    int tokenRequests() const { return m_tokenRequests; }
    const QString& lastTokenTemplate() const { return m_lastTemplate; }
    // Issued session tokens, in order.
    const QStringList& issuedTokens() const { return m_issuedTokens; }

    static QString makeJwt(const QJsonObject& payload);

private:
    struct User {
        QString id;
        QString email;
        QString firstName;
        QString lastName;
    };
    struct Session {
        QString id;
        QString userId;
        QString status;
    };

    FakeHttpServer::Response handle(const FakeHttpServer::Request& request);
    FakeHttpServer::Response answer(const FakeHttpServer::Request& request);
    FakeHttpServer::Response withClient(const QJsonObject& response) const;
    FakeHttpServer::Response error(int status, const QString& code, const QString& message) const;
    QJsonObject userJson(const User& user) const;
    QJsonObject clientJson() const;
    const User* userById(const QString& id) const;
    const User* userByEmail(const QString& email) const;
    QString createSession(const QString& userId);

    FakeHttpServer& m_server;
    std::vector<User> m_users;
    std::vector<Session> m_sessions;
    QString m_clientToken;
    QString m_lastActiveSessionId;
    QString m_code = QStringLiteral("424242");
    QString m_codeSentTo;
    QString m_signInEmail;
    QString m_signUpEmail;
    std::optional<qint64> m_tokenExp;
    int m_tokenFailure = 0;
    QString m_tokenFailureCode;
    int m_tokenRequests = 0;
    int m_tokenDelayMs = 0;
    bool m_holdTokens = false;
    QString m_lastTemplate;
    QStringList m_issuedTokens;
    int m_nextId = 1;
    bool m_unreachable = false;
    bool m_attemptYieldsNoSession = false;
    bool m_deletionKeepsSession = false;
    bool m_deletionFails = false;
};

} // namespace qm::test
