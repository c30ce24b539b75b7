#include "support/fake_clerk_frontend_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace qm::test {
namespace {

QMap<QString, QString> formOf(const QByteArray& body)
{
    QMap<QString, QString> form;
    for (const QByteArray& pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        form.insert(QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return form;
}

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

FakeClerkFrontendApi::FakeClerkFrontendApi(FakeHttpServer& server) : m_server(server)
{
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST"), QByteArray("DELETE")}) {
        m_server.onRequest(method, QStringLiteral("/v1/*"), [this](const FakeHttpServer::Request& r) { return handle(r); });
    }
}

Endpoints FakeClerkFrontendApi::endpoints() const
{
    Endpoints endpoints;
    endpoints.authFrontendApi = m_server.baseUrl();
    endpoints.authPublishableKey = kPublishableKey;
    return endpoints;
}

void FakeClerkFrontendApi::addUser(const QString& email, const QString& userId, const QString& firstName, const QString& lastName)
{
    m_users.push_back(User{userId, email, firstName, lastName});
}

void FakeClerkFrontendApi::endAllSessions()
{
    m_sessions.clear();
    m_lastActiveSessionId.clear();
}

void FakeClerkFrontendApi::forgetClient()
{
    endAllSessions();
    m_clientToken.clear();
}

QString FakeClerkFrontendApi::makeJwt(const QJsonObject& payload)
{
    const auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"RS256","typ":"JWT"})") + QLatin1Char('.') + part(json(payload)) + QStringLiteral(".c2lnbmF0dXJl");
}

const FakeClerkFrontendApi::User* FakeClerkFrontendApi::userById(const QString& id) const
{
    for (const auto& user : m_users) {
        if (user.id == id) {
            return &user;
        }
    }
    return nullptr;
}

const FakeClerkFrontendApi::User* FakeClerkFrontendApi::userByEmail(const QString& email) const
{
    for (const auto& user : m_users) {
        if (user.email.compare(email, Qt::CaseInsensitive) == 0) {
            return &user;
        }
    }
    return nullptr;
}

QJsonObject FakeClerkFrontendApi::userJson(const User& user) const
{
    const QString addressId = QStringLiteral("idn_") + user.id;
    return QJsonObject{
        {QStringLiteral("object"), QStringLiteral("user")},
        {QStringLiteral("id"), user.id},
        {QStringLiteral("first_name"), user.firstName.isEmpty() ? QJsonValue() : QJsonValue(user.firstName)},
        {QStringLiteral("last_name"), user.lastName.isEmpty() ? QJsonValue() : QJsonValue(user.lastName)},
        {QStringLiteral("primary_email_address_id"), addressId},
        {QStringLiteral("email_addresses"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), addressId}, {QStringLiteral("email_address"), user.email}}}},
        {QStringLiteral("image_url"), QStringLiteral("https://img.example/") + user.id},
    };
}

QJsonObject FakeClerkFrontendApi::clientJson() const
{
    QJsonArray sessions;
    for (const auto& session : m_sessions) {
        const User* user = userById(session.userId);
        sessions.append(QJsonObject{{QStringLiteral("object"), QStringLiteral("session")},
                                    {QStringLiteral("id"), session.id},
                                    {QStringLiteral("status"), session.status},
                                    {QStringLiteral("user"), user ? userJson(*user) : QJsonObject()}});
    }
    return QJsonObject{{QStringLiteral("object"), QStringLiteral("client")},
                       {QStringLiteral("id"), QStringLiteral("client_1")},
                       {QStringLiteral("sessions"), sessions},
                       {QStringLiteral("last_active_session_id"),
                        m_lastActiveSessionId.isEmpty() ? QJsonValue() : QJsonValue(m_lastActiveSessionId)}};
}

FakeHttpServer::Response FakeClerkFrontendApi::withClient(const QJsonObject& response) const
{
    return FakeHttpServer::Response::json(json(QJsonObject{{QStringLiteral("response"), response}, {QStringLiteral("client"), clientJson()}}));
}

FakeHttpServer::Response FakeClerkFrontendApi::error(int status, const QString& code, const QString& message) const
{
    const QJsonObject entry{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("long_message"), message}};
    return FakeHttpServer::Response::json(json(QJsonObject{{QStringLiteral("errors"), QJsonArray{entry}}}), status);
}

QString FakeClerkFrontendApi::createSession(const QString& userId)
{
    const QString id = QStringLiteral("sess_%1x7Qp").arg(m_nextId++);
    m_sessions.push_back(Session{id, userId, QStringLiteral("active")});
    m_lastActiveSessionId = id;
    return id;
}

FakeHttpServer::Response FakeClerkFrontendApi::handle(const FakeHttpServer::Request& request)
{
    FakeHttpServer::Response response = answer(request);
    // Native clients get their (here unchanged) credential back on every answer.
    if (!m_clientToken.isEmpty() && response.status < 400 && !response.dropConnection
        && std::none_of(response.headers.begin(), response.headers.end(), [](const auto& h) { return h.first == "Authorization"; })) {
        response.headers.append(qMakePair(QByteArray("Authorization"), m_clientToken.toUtf8()));
    }
    return response;
}

FakeHttpServer::Response FakeClerkFrontendApi::answer(const FakeHttpServer::Request& request)
{
    if (m_unreachable) {
        return FakeHttpServer::Response::dropped();
    }
    const QString path = request.path.mid(3); // without "/v1"
    const QString method = QString::fromLatin1(request.method);
    const QMap<QString, QString> form = formOf(request.body);

    if (method == QLatin1String("POST") && path == QLatin1String("/client")) {
        // A new device client starts without sessions.
        endAllSessions();
        m_clientToken = QStringLiteral("client_cred_%1_secret").arg(m_nextId++);
        auto response = FakeHttpServer::Response::json(
            json(QJsonObject{{QStringLiteral("response"), clientJson()}, {QStringLiteral("client"), QJsonValue()}}));
        response.headers.append(qMakePair(QByteArray("Authorization"), m_clientToken.toUtf8()));
        return response;
    }
    if (m_clientToken.isEmpty() || QString::fromUtf8(request.header("authorization")) != m_clientToken) {
        return error(401, QStringLiteral("authentication_invalid"), QStringLiteral("Unable to authenticate the request"));
    }

    if (path == QLatin1String("/client")) {
        if (method == QLatin1String("GET")) {
            return FakeHttpServer::Response::json(json(QJsonObject{{QStringLiteral("response"), clientJson()}}));
        }
        if (method == QLatin1String("DELETE")) {
            endAllSessions();
            return FakeHttpServer::Response::json(json(QJsonObject{{QStringLiteral("response"), clientJson()}}));
        }
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/client/sign_ins")) {
        const User* user = userByEmail(form.value(QStringLiteral("identifier")));
        if (!user) {
            return error(422, QStringLiteral("form_identifier_not_found"), QStringLiteral("Couldn't find your account."));
        }
        m_signInEmail = user->email;
        return withClient(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("sia_1")},
            {QStringLiteral("status"), QStringLiteral("needs_first_factor")},
            {QStringLiteral("supported_first_factors"),
             QJsonArray{QJsonObject{{QStringLiteral("strategy"), QStringLiteral("email_code")},
                                    {QStringLiteral("email_address_id"), QStringLiteral("idn_") + user->id},
                                    {QStringLiteral("safe_identifier"), user->email}}}}});
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/client/sign_ins/sia_1/prepare_first_factor")) {
        const User* user = userByEmail(m_signInEmail);
        if (!user || form.value(QStringLiteral("strategy")) != QLatin1String("email_code")
            || form.value(QStringLiteral("email_address_id")) != QStringLiteral("idn_") + user->id) {
            return error(422, QStringLiteral("form_param_invalid"), QStringLiteral("Invalid first factor."));
        }
        m_codeSentTo = user->email;
        return withClient(QJsonObject{{QStringLiteral("id"), QStringLiteral("sia_1")}, {QStringLiteral("status"), QStringLiteral("needs_first_factor")}});
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/client/sign_ins/sia_1/attempt_first_factor")) {
        const User* user = userByEmail(m_signInEmail);
        if (!user || m_codeSentTo != user->email) {
            return error(400, QStringLiteral("verification_missing"), QStringLiteral("No verification was prepared."));
        }
        if (form.value(QStringLiteral("code")) != m_code) {
            return error(422, QStringLiteral("form_code_incorrect"), QStringLiteral("Incorrect code"));
        }
        if (m_attemptYieldsNoSession) {
            return withClient(QJsonObject{{QStringLiteral("id"), QStringLiteral("sia_1")}, {QStringLiteral("status"), QStringLiteral("complete")}});
        }
        const QString sessionId = createSession(user->id);
        return withClient(QJsonObject{{QStringLiteral("id"), QStringLiteral("sia_1")},
                                      {QStringLiteral("status"), QStringLiteral("complete")},
                                      {QStringLiteral("created_session_id"), sessionId}});
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/client/sign_ups")) {
        const QString email = form.value(QStringLiteral("email_address"));
        if (userByEmail(email)) {
            return error(422, QStringLiteral("form_identifier_exists"), QStringLiteral("That email address is taken."));
        }
        m_signUpEmail = email;
        return withClient(QJsonObject{{QStringLiteral("id"), QStringLiteral("sua_1")}, {QStringLiteral("status"), QStringLiteral("missing_requirements")}});
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/client/sign_ups/sua_1/prepare_verification")) {
        m_codeSentTo = m_signUpEmail;
        return withClient(QJsonObject{{QStringLiteral("id"), QStringLiteral("sua_1")}, {QStringLiteral("status"), QStringLiteral("missing_requirements")}});
    }
    if (method == QLatin1String("POST") && path == QLatin1String("/client/sign_ups/sua_1/attempt_verification")) {
        if (form.value(QStringLiteral("code")) != m_code) {
            return error(422, QStringLiteral("form_code_incorrect"), QStringLiteral("Incorrect code"));
        }
        const QString userId = QStringLiteral("user_new%1").arg(m_nextId++);
        addUser(m_signUpEmail, userId);
        const QString sessionId = createSession(userId);
        return withClient(QJsonObject{{QStringLiteral("id"), QStringLiteral("sua_1")},
                                      {QStringLiteral("status"), QStringLiteral("complete")},
                                      {QStringLiteral("created_session_id"), sessionId}});
    }
    if (method == QLatin1String("POST") && path.startsWith(QLatin1String("/client/sessions/"))) {
        const QStringList parts = path.split(QLatin1Char('/')); // "", client, sessions, id, tokens|touch, template
        const QString sessionId = parts.value(3);
        const bool live = std::any_of(m_sessions.begin(), m_sessions.end(),
                                      [&](const Session& s) { return s.id == sessionId && s.status == QLatin1String("active"); });
        if (!live) {
            return error(404, QStringLiteral("session_not_found"), QStringLiteral("No session was found with id ") + sessionId);
        }
        if (parts.value(4) == QLatin1String("touch")) {
            m_lastActiveSessionId = sessionId;
            return withClient(QJsonObject{{QStringLiteral("id"), sessionId}});
        }
        if (parts.value(4) == QLatin1String("tokens")) {
            ++m_tokenRequests;
            m_lastTemplate = parts.value(5);
            if (m_tokenFailure != 0) {
                return error(m_tokenFailure, m_tokenFailureCode, QStringLiteral("Token refused"));
            }
            QJsonObject payload{{QStringLiteral("sid"), sessionId}, {QStringLiteral("n"), m_tokenRequests}};
            if (m_tokenExp) {
                payload.insert(QStringLiteral("exp"), *m_tokenExp);
            }
            const QString jwt = makeJwt(payload);
            m_issuedTokens << jwt;
            auto response = FakeHttpServer::Response::json(json(QJsonObject{{QStringLiteral("object"), QStringLiteral("token")}, {QStringLiteral("jwt"), jwt}}));
            response.delayMs = m_tokenDelayMs;
            response.held = m_holdTokens;
            return response;
        }
    }
    if (method == QLatin1String("DELETE") && path == QLatin1String("/me")) {
        const QString sessionId = QUrlQuery(request.url).queryItemValue(QStringLiteral("_clerk_session_id"));
        QString userId;
        for (const auto& session : m_sessions) {
            if (session.id == sessionId && session.status == QLatin1String("active")) {
                userId = session.userId;
            }
        }
        if (userId.isEmpty()) {
            return error(401, QStringLiteral("signed_out"), QStringLiteral("You are signed out"));
        }
        if (m_deletionFails) {
            return error(500, QStringLiteral("internal_clerk_error"), QStringLiteral("Oops, an unexpected error occurred"));
        }
        if (!m_deletionKeepsSession) {
            std::erase_if(m_sessions, [&](const Session& s) { return s.userId == userId; });
            std::erase_if(m_users, [&](const User& u) { return u.id == userId; });
        }
        if (m_sessions.empty()) {
            m_lastActiveSessionId.clear();
        }
        return FakeHttpServer::Response::json(json(QJsonObject{
            {QStringLiteral("response"), QJsonObject{{QStringLiteral("object"), QStringLiteral("user")}, {QStringLiteral("id"), userId}, {QStringLiteral("deleted"), true}}},
            {QStringLiteral("client"), clientJson()}}));
    }
    return error(404, QStringLiteral("resource_not_found"), QStringLiteral("Not found"));
}

} // namespace qm::test
