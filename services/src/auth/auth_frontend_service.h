#pragma once

#include "auth/auth_store.h"
#include "auth/code_outbox.h"
#include "auth/session_tokens.h"
#include "server/host_reply.h"
#include "server/http_request.h"

#include <QJsonObject>
#include <QMap>

namespace qm::services {

// The authentication service's frontend API as a native application speaks it ("/v1/…" with
// "_is_native=1"): a device client whose credential travels in the Authorization header and comes
// back on every answer, sign-in and sign-up by an e-mailed six-digit code, sessions, session
// tokens by template, sign-out (the client's end) and deletion of the user. Errors have the
// shape {"errors": [{"code", "message", "long_message", "meta"}]}.
class AuthFrontendService {
public:
    static constexpr qint64 kCodeLifetimeMs = 10 * 60 * 1000;
    static constexpr int kMaxCodeFailures = 5;
    // The issuer named in every session token.
    static inline const QString kIssuer = QStringLiteral("quillmarsh-services");

    AuthFrontendService(const QString& dataDir, const SessionTokens& tokens);

    HostReply handle(const HttpRequest& request);
    static ServiceReply error(int status, const QString& code, const QString& message, const QString& param = {});

private:
    using Form = QMap<QString, QString>;

    HostReply route(const HttpRequest& request, const AuthStore::Client& client, const Form& form);
    HostReply createClient();
    HostReply startSignIn(const AuthStore::Client& client, const Form& form);
    HostReply startSignUp(const AuthStore::Client& client, const Form& form);
    HostReply prepare(const AuthStore::Client& client, const QString& attemptId, AuthStore::AttemptKind kind, const Form& form);
    HostReply attemptCode(const AuthStore::Client& client, const QString& attemptId, AuthStore::AttemptKind kind, const Form& form);
    HostReply touch(const AuthStore::Client& client, const QString& sessionId);
    HostReply token(const AuthStore::Client& client, const QString& sessionId, const QString& templateName);
    HostReply signOut(const AuthStore::Client& client);
    HostReply deleteUser(const AuthStore::Client& client, const QString& sessionId);

    // {"response": …, "client": …} with the client as it is now.
    ServiceReply withClient(const QString& clientId, const QJsonObject& response);
    QJsonObject clientJson(const QString& clientId);
    QJsonObject sessionJson(const AuthStore::Session& session);
    static QJsonObject userJson(const AuthStore::User& user);
    QJsonObject attemptJson(const AuthStore::Attempt& attempt, const QString& createdSessionId = {});
    // The live session of this client with that id.
    std::optional<AuthStore::Session> liveSession(const AuthStore::Client& client, const QString& sessionId);

    AuthStore m_store;
    CodeOutbox m_outbox;
    const SessionTokens& m_tokens;
};

} // namespace qm::services
