#include "auth/auth_frontend_service.h"

#include "common/json_reply.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace qm::services {
namespace {

const QString kEmailCode = QStringLiteral("email_code");
// The token templates this service knows, with the audience each names.
const QMap<QString, QString> kTemplates{{QStringLiteral("convex"), QStringLiteral("convex")}};

QMap<QString, QString> formOf(const QByteArray& body)
{
    QMap<QString, QString> form;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        QByteArray key = pair.left(eq);
        QByteArray value = pair.mid(eq + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        form.insert(QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value));
    }
    return form;
}

bool plausibleEmail(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

QJsonValue textOrNull(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

ServiceReply notFound() { return AuthFrontendService::error(404, QStringLiteral("resource_not_found"), QStringLiteral("The requested resource was not found")); }

ServiceReply sessionNotFound()
{
    return AuthFrontendService::error(404, QStringLiteral("session_not_found"), QStringLiteral("No session was found for this client"));
}

} // namespace

AuthFrontendService::AuthFrontendService(const QString& dataDir, const SessionTokens& tokens)
    : m_store(QDir(dataDir).filePath(QStringLiteral("auth.db"))), m_outbox(dataDir), m_tokens(tokens)
{
}

ServiceReply AuthFrontendService::error(int status, const QString& code, const QString& message, const QString& param)
{
    QJsonObject entry{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("long_message"), message}};
    entry.insert(QStringLiteral("meta"), param.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("param_name"), param}});
    return jsonReply(status, QJsonObject{{QStringLiteral("errors"), QJsonArray{entry}}});
}

HostReply AuthFrontendService::handle(const HttpRequest& request)
{
    if (!request.path.startsWith(QLatin1String("/v1/"))) {
        return notFound();
    }
    const Form form = request.method == "POST" ? formOf(request.body) : Form();
    if (request.method == "POST" && request.path == QLatin1String("/v1/client")) {
        return createClient();
    }
    const QString credential = QString::fromUtf8(request.header("authorization")).trimmed();
    const auto client = credential.isEmpty() ? std::nullopt : m_store.clientByCredential(credential);
    if (!client) {
        return error(401, QStringLiteral("authentication_invalid"), QStringLiteral("Unable to authenticate the request"));
    }
    HostReply reply = route(request, *client, form);
    // A native client gets its credential back on every answer it may keep using.
    if (reply.reply.status < 400 && !(request.method == "DELETE" && request.path == QLatin1String("/v1/client"))) {
        reply.reply.headers.append({QByteArrayLiteral("Authorization"), credential.toUtf8()});
    }
    return reply;
}

HostReply AuthFrontendService::route(const HttpRequest& request, const AuthStore::Client& client, const Form& form)
{
    const QStringList parts = request.path.mid(4).split(QLatin1Char('/')); // below "/v1/"
    const QByteArray& method = request.method;
    if (parts == QStringList{QStringLiteral("client")}) {
        if (method == "GET") {
            return jsonReply(200, QJsonObject{{QStringLiteral("response"), clientJson(client.id)}});
        }
        if (method == "DELETE") {
            return signOut(client);
        }
    }
    if (parts == QStringList{QStringLiteral("me")} && method == "DELETE") {
        return deleteUser(client, request.queryValue(u"_clerk_session_id"));
    }
    if (method != "POST" || parts.size() < 2 || parts[0] != QLatin1String("client")) {
        return notFound();
    }
    const QString& collection = parts[1];
    if (collection == QLatin1String("sign_ins") || collection == QLatin1String("sign_ups")) {
        const auto kind = collection == QLatin1String("sign_ins") ? AuthStore::AttemptKind::signIn : AuthStore::AttemptKind::signUp;
        if (parts.size() == 2) {
            return kind == AuthStore::AttemptKind::signIn ? startSignIn(client, form) : startSignUp(client, form);
        }
        const QString prepareStep = kind == AuthStore::AttemptKind::signIn ? QStringLiteral("prepare_first_factor") : QStringLiteral("prepare_verification");
        const QString attemptStep = kind == AuthStore::AttemptKind::signIn ? QStringLiteral("attempt_first_factor") : QStringLiteral("attempt_verification");
        if (parts.size() == 4 && parts[3] == prepareStep) {
            return prepare(client, parts[2], kind, form);
        }
        if (parts.size() == 4 && parts[3] == attemptStep) {
            return attemptCode(client, parts[2], kind, form);
        }
        return notFound();
    }
    if (collection == QLatin1String("sessions") && parts.size() >= 4) {
        if (parts.size() == 4 && parts[3] == QLatin1String("touch")) {
            return touch(client, parts[2]);
        }
        if (parts[3] == QLatin1String("tokens") && parts.size() <= 5) {
            return token(client, parts[2], parts.value(4));
        }
    }
    return notFound();
}

HostReply AuthFrontendService::createClient()
{
    const QString credential = randomToken(48);
    const QString clientId = m_store.createClient(credential, nowMs());
    ServiceReply reply = jsonReply(200, QJsonObject{{QStringLiteral("response"), clientJson(clientId)}, {QStringLiteral("client"), QJsonValue()}});
    reply.headers.append({QByteArrayLiteral("Authorization"), credential.toUtf8()});
    return reply;
}

HostReply AuthFrontendService::startSignIn(const AuthStore::Client& client, const Form& form)
{
    const QString email = form.value(QStringLiteral("identifier")).trimmed();
    if (email.isEmpty()) {
        return error(422, QStringLiteral("form_param_missing"), QStringLiteral("Enter an email address."), QStringLiteral("identifier"));
    }
    const auto user = m_store.userByEmail(email);
    if (!user) {
        return error(422, QStringLiteral("form_identifier_not_found"), QStringLiteral("Couldn't find your account."), QStringLiteral("identifier"));
    }
    const QString id = m_store.createAttempt(client.id, AuthStore::AttemptKind::signIn, user->email, user->id, nowMs());
    return withClient(client.id, attemptJson(*m_store.attempt(id)));
}

HostReply AuthFrontendService::startSignUp(const AuthStore::Client& client, const Form& form)
{
    const QString email = form.value(QStringLiteral("email_address")).trimmed();
    if (!plausibleEmail(email)) {
        return error(422, QStringLiteral("form_param_format_invalid"), QStringLiteral("Email address must be a valid email address."),
                     QStringLiteral("email_address"));
    }
    if (m_store.userByEmail(email)) {
        return error(422, QStringLiteral("form_identifier_exists"), QStringLiteral("That email address is taken. Please try another."),
                     QStringLiteral("email_address"));
    }
    const QString id = m_store.createAttempt(client.id, AuthStore::AttemptKind::signUp, email, {}, nowMs());
    return withClient(client.id, attemptJson(*m_store.attempt(id)));
}

HostReply AuthFrontendService::prepare(const AuthStore::Client& client, const QString& attemptId, AuthStore::AttemptKind kind, const Form& form)
{
    const auto attempt = m_store.attempt(attemptId);
    if (!attempt || attempt->clientId != client.id || attempt->kind != kind || attempt->status == QLatin1String("complete")) {
        return notFound();
    }
    if (form.value(QStringLiteral("strategy")) != kEmailCode) {
        return error(422, QStringLiteral("form_param_value_invalid"), QStringLiteral("This strategy is not offered."), QStringLiteral("strategy"));
    }
    if (kind == AuthStore::AttemptKind::signIn && form.value(QStringLiteral("email_address_id")) != QStringLiteral("idn_") + attempt->userId) {
        return error(422, QStringLiteral("form_param_value_invalid"), QStringLiteral("This email address does not belong to the account."),
                     QStringLiteral("email_address_id"));
    }
    const QString code = randomDigits(6);
    m_store.setAttemptCode(attempt->id, code, nowMs() + kCodeLifetimeMs);
    m_outbox.send(attempt->email, code);
    return withClient(client.id, attemptJson(*m_store.attempt(attemptId)));
}

HostReply AuthFrontendService::attemptCode(const AuthStore::Client& client, const QString& attemptId, AuthStore::AttemptKind kind, const Form& form)
{
    const auto attempt = m_store.attempt(attemptId);
    if (!attempt || attempt->clientId != client.id || attempt->kind != kind || attempt->status == QLatin1String("complete")) {
        return notFound();
    }
    if (attempt->codeHash.isEmpty()) {
        return error(400, QStringLiteral("verification_missing"), QStringLiteral("No code was sent for this attempt."));
    }
    if (attempt->failures >= kMaxCodeFailures) {
        return error(422, QStringLiteral("verification_failed"), QStringLiteral("Too many failed attempts. Request a new code."), QStringLiteral("code"));
    }
    if (nowMs() > attempt->codeExpiresMs) {
        return error(422, QStringLiteral("verification_expired"), QStringLiteral("This code has expired. Request a new code."), QStringLiteral("code"));
    }
    if (AuthStore::hashOf(form.value(QStringLiteral("code")).trimmed()) != attempt->codeHash) {
        m_store.countFailure(attempt->id);
        return error(422, QStringLiteral("form_code_incorrect"), QStringLiteral("Incorrect code"), QStringLiteral("code"));
    }
    if (kind == AuthStore::AttemptKind::signUp && m_store.userByEmail(attempt->email)) {
        return error(422, QStringLiteral("form_identifier_exists"), QStringLiteral("That email address is taken. Please try another."),
                     QStringLiteral("email_address"));
    }
    const QString sessionId = m_store.completeAttempt(*attempt, nowMs());
    return withClient(client.id, attemptJson(*m_store.attempt(attemptId), sessionId));
}

std::optional<AuthStore::Session> AuthFrontendService::liveSession(const AuthStore::Client& client, const QString& sessionId)
{
    const auto session = m_store.session(sessionId);
    if (!session || session->clientId != client.id || session->status != QLatin1String("active")) {
        return std::nullopt;
    }
    return session;
}

HostReply AuthFrontendService::touch(const AuthStore::Client& client, const QString& sessionId)
{
    const auto session = liveSession(client, sessionId);
    if (!session) {
        return sessionNotFound();
    }
    m_store.setLastActiveSession(client.id, session->id);
    return withClient(client.id, sessionJson(*session));
}

HostReply AuthFrontendService::token(const AuthStore::Client& client, const QString& sessionId, const QString& templateName)
{
    const auto session = liveSession(client, sessionId);
    if (!session) {
        return sessionNotFound();
    }
    if (!templateName.isEmpty() && !kTemplates.contains(templateName)) {
        return error(404, QStringLiteral("resource_not_found"), QStringLiteral("No JWT template exists with this name"));
    }
    const QString jwt = m_tokens.issue(session->userId, session->id, kIssuer, kTemplates.value(templateName), nowMs() / 1000);
    return jsonReply(200, QJsonObject{{QStringLiteral("object"), QStringLiteral("token")}, {QStringLiteral("jwt"), jwt}});
}

HostReply AuthFrontendService::signOut(const AuthStore::Client& client)
{
    m_store.removeClient(client.id);
    QJsonObject ended = clientJson(client.id);
    ended.insert(QStringLiteral("id"), client.id);
    return jsonReply(200, QJsonObject{{QStringLiteral("response"), ended}});
}

HostReply AuthFrontendService::deleteUser(const AuthStore::Client& client, const QString& sessionId)
{
    const auto session = liveSession(client, sessionId);
    if (!session) {
        return error(401, QStringLiteral("signed_out"), QStringLiteral("You are signed out"));
    }
    m_store.removeUser(session->userId);
    return withClient(client.id, QJsonObject{{QStringLiteral("object"), QStringLiteral("user")},
                                             {QStringLiteral("id"), session->userId},
                                             {QStringLiteral("deleted"), true}});
}

ServiceReply AuthFrontendService::withClient(const QString& clientId, const QJsonObject& response)
{
    return jsonReply(200, QJsonObject{{QStringLiteral("response"), response}, {QStringLiteral("client"), clientJson(clientId)}});
}

QJsonObject AuthFrontendService::clientJson(const QString& clientId)
{
    QJsonArray sessions;
    const QString lastActive = m_store.lastActiveSession(clientId);
    QString named;
    for (const auto& session : m_store.activeSessions(clientId)) {
        sessions.append(sessionJson(session));
        // The last active session is named only while it is live.
        if (session.id == lastActive) {
            named = lastActive;
        }
    }
    return QJsonObject{{QStringLiteral("object"), QStringLiteral("client")},
                       {QStringLiteral("id"), clientId},
                       {QStringLiteral("sessions"), sessions},
                       {QStringLiteral("last_active_session_id"), textOrNull(named)}};
}

QJsonObject AuthFrontendService::sessionJson(const AuthStore::Session& session)
{
    const auto user = m_store.userById(session.userId);
    return QJsonObject{{QStringLiteral("object"), QStringLiteral("session")},
                       {QStringLiteral("id"), session.id},
                       {QStringLiteral("status"), session.status},
                       {QStringLiteral("user"), user ? userJson(*user) : QJsonValue()}};
}

QJsonObject AuthFrontendService::userJson(const AuthStore::User& user)
{
    const QString addressId = QStringLiteral("idn_") + user.id;
    return QJsonObject{{QStringLiteral("object"), QStringLiteral("user")},
                       {QStringLiteral("id"), user.id},
                       {QStringLiteral("first_name"), textOrNull(user.firstName)},
                       {QStringLiteral("last_name"), textOrNull(user.lastName)},
                       {QStringLiteral("primary_email_address_id"), addressId},
                       {QStringLiteral("email_addresses"),
                        QJsonArray{QJsonObject{{QStringLiteral("object"), QStringLiteral("email_address")},
                                               {QStringLiteral("id"), addressId},
                                               {QStringLiteral("email_address"), user.email}}}},
                       {QStringLiteral("image_url"), QJsonValue()}};
}

QJsonObject AuthFrontendService::attemptJson(const AuthStore::Attempt& attempt, const QString& createdSessionId)
{
    QJsonObject json{{QStringLiteral("id"), attempt.id}, {QStringLiteral("status"), attempt.status}};
    if (attempt.kind == AuthStore::AttemptKind::signIn) {
        json.insert(QStringLiteral("object"), QStringLiteral("sign_in_attempt"));
        json.insert(QStringLiteral("identifier"), attempt.email);
        json.insert(QStringLiteral("supported_first_factors"),
                    QJsonArray{QJsonObject{{QStringLiteral("strategy"), kEmailCode},
                                           {QStringLiteral("email_address_id"), QStringLiteral("idn_") + attempt.userId},
                                           {QStringLiteral("safe_identifier"), attempt.email}}});
    } else {
        json.insert(QStringLiteral("object"), QStringLiteral("sign_up_attempt"));
        json.insert(QStringLiteral("email_address"), attempt.email);
        json.insert(QStringLiteral("unverified_fields"),
                    attempt.status == QLatin1String("complete") ? QJsonArray() : QJsonArray{QStringLiteral("email_address")});
    }
    json.insert(QStringLiteral("created_session_id"), textOrNull(createdSessionId));
    return json;
}

} // namespace qm::services
