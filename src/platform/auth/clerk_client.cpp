#include "platform/auth/clerk_client.h"

#include "core/error/timeout_exception.h"
#include "platform/network/form_encoding.h"
#include "platform/network/http_request.h"
#include "platform/network/network_exception.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

namespace qm {
namespace {

const QString kEmailCode = QStringLiteral("email_code");
// Named, not literal: a string literal inside a co_await expression trips GCC 12.
const QByteArray kGet = QByteArrayLiteral("GET");
const QByteArray kPost = QByteArrayLiteral("POST");
const QByteArray kDelete = QByteArrayLiteral("DELETE");

// Codes by which the service says this device's client credential is no longer any good.
const QStringList kDeadClientCodes = {QStringLiteral("authentication_invalid"), QStringLiteral("client_not_found")};
// Codes by which it says a session is over.
const QStringList kDeadSessionCodes = {QStringLiteral("session_not_found"), QStringLiteral("session_expired"),
                                       QStringLiteral("session_removed"), QStringLiteral("session_revoked"),
                                       QStringLiteral("signed_out")};

QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

AuthError makeError(AuthErrorKind kind, QString message)
{
    AuthError error;
    error.kind = kind;
    error.message = std::move(message);
    return error;
}

// The service's own texts could echo a credential, a code or an id: they never pass on.
QString redacted(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        if (secret.size() >= 4) {
            text.replace(secret, QStringLiteral("[redacted]"));
        }
    }
    return text;
}

AuthError serverError(int status, const QJsonObject& body, const QStringList& secrets)
{
    AuthError error;
    error.kind = AuthErrorKind::serverErrorResponse;
    error.httpStatus = status;
    QStringList messages;
    for (const auto& entry : body.value(QStringLiteral("errors")).toArray()) {
        const QJsonObject object = entry.toObject();
        AuthServerError item{object.value(QStringLiteral("code")).toString(),
                             redacted(object.value(QStringLiteral("message")).toString(), secrets),
                             redacted(object.value(QStringLiteral("long_message")).toString(), secrets)};
        messages << (item.longMessage.isEmpty() ? item.message : item.longMessage);
        if (!error.argument) {
            const QString param = redacted(object.value(QStringLiteral("meta")).toObject().value(QStringLiteral("param_name")).toString(), secrets);
            if (!param.isEmpty()) {
                error.argument = param;
            }
        }
        error.serverErrors.append(item);
    }
    messages.removeAll(QString());
    error.message = messages.isEmpty() ? QStringLiteral("the authentication service answered HTTP %1").arg(status)
                                       : messages.join(QStringLiteral("; "));
    return error;
}

// What differs between the e-mail code sign-in and sign-up.
struct ClerkCodeSteps {
    QString noun;             // in error texts: "sign-in"
    QString collection;       // where it is created
    QString emailField;       // the form field carrying the address
    QString prepareStep;      // below the created one: has the code e-mailed
    QString attemptStep;      // below the created one: takes the code
    bool prepareNamesAddress; // the prepare step names the account's address to send to
};

const ClerkCodeSteps& clerkCodeSteps(bool signUp)
{
    static const ClerkCodeSteps signInSteps{QStringLiteral("sign-in"), QStringLiteral("/client/sign_ins"), QStringLiteral("identifier"),
                                            QStringLiteral("prepare_first_factor"), QStringLiteral("attempt_first_factor"), true};
    static const ClerkCodeSteps signUpSteps{QStringLiteral("sign-up"), QStringLiteral("/client/sign_ups"), QStringLiteral("email_address"),
                                            QStringLiteral("prepare_verification"), QStringLiteral("attempt_verification"), false};
    return signUp ? signUpSteps : signInSteps;
}

bool hasAnyCode(const AuthError& error, const QStringList& codes)
{
    for (const auto& code : codes) {
        if (error.hasServerCode(code)) {
            return true;
        }
    }
    return false;
}

} // namespace

ClerkClient::ClerkClient(const Endpoints& endpoints, std::unique_ptr<SessionStorage> storage, Clock& clock, QObject* parent)
    : AuthSession(parent),
      m_baseUrl(endpoints.authFrontendApi),
      m_storage(std::move(storage)),
      m_clock(&clock),
      m_network(new QNetworkAccessManager(this))
{
    while (m_baseUrl.endsWith(QLatin1Char('/'))) {
        m_baseUrl.chop(1);
    }
    // One credential per instance of the service: a changed key never reuses another's client.
    const QByteArray keyHash = QCryptographicHash::hash(endpoints.authPublishableKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_tokenKey = QStringLiteral("clerk_client_%1").arg(QString::fromLatin1(keyHash.left(12)));
}

ClerkClient::~ClerkClient() = default;

std::optional<ClerkSession> ClerkClient::activeSession() const
{
    if (m_state.activeSessionId.isEmpty()) {
        return std::nullopt;
    }
    for (const auto& session : m_state.sessions) {
        if (session.id == m_state.activeSessionId && session.status == QLatin1String("active")) {
            return session;
        }
    }
    return std::nullopt;
}

std::optional<ClerkUser> ClerkClient::user() const
{
    const auto session = activeSession();
    return session ? session->user : std::nullopt;
}

bool ClerkClient::hasActiveSession() const { return user().has_value(); }

void ClerkClient::report(const AuthError& error) { Q_EMIT errorOccurred(error); }

void ClerkClient::fail(AuthError error)
{
    report(error);
    throw AuthException(std::move(error));
}

void ClerkClient::setState(State state)
{
    if (state == m_state) {
        return;
    }
    m_state = std::move(state);
    Q_EMIT changed();
}

void ClerkClient::applyClient(const QJsonObject& client)
{
    State next;
    for (const auto& entry : client.value(QStringLiteral("sessions")).toArray()) {
        if (auto session = ClerkSession::fromJson(entry.toObject())) {
            next.sessions.append(*session);
        }
    }
    next.activeSessionId = client.value(QStringLiteral("last_active_session_id")).toString();
    setState(std::move(next));
}

void ClerkClient::storeClientToken(const QString& token)
{
    if (token == m_clientToken) {
        return;
    }
    m_clientToken = token;
    try {
        if (token.isEmpty()) {
            m_storage->remove(m_tokenKey);
        } else {
            m_storage->write(m_tokenKey, token);
        }
    } catch (const std::exception& error) {
        report(makeError(AuthErrorKind::clientSide, QStringLiteral("session file: %1").arg(QString::fromStdString(error.what()))));
    }
}

void ClerkClient::dropClient()
{
    ++m_clientEpoch;
    m_pendingFlow.reset();
    m_pendingId.clear();
    m_clientToken.clear();
    try {
        m_storage->remove(m_tokenKey);
    } catch (const std::exception& error) {
        report(makeError(AuthErrorKind::clientSide, QStringLiteral("session file: %1").arg(QString::fromStdString(error.what()))));
    }
    setState({});
}

QCoro::Task<QJsonObject> ClerkClient::request(QByteArray method, QString path, Form form, Scope scope)
{
    QPointer<ClerkClient> self(this);
    QUrl url(m_baseUrl + QStringLiteral("/v1") + path);
    QString query = QStringLiteral("_is_native=1");
    if (scope.sessionQuery && !scope.sessionId.isEmpty()) {
        query += QStringLiteral("&_clerk_session_id=") + encoded(scope.sessionId);
    }
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    const QString sentToken = m_clientToken;
    const quint64 epoch = m_clientEpoch;
    if (!sentToken.isEmpty()) {
        request.setRawHeader("Authorization", sentToken.toUtf8());
    }
    QByteArray body;
    if (method != "GET" && method != "DELETE") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        body = FormEncoding::encode(form);
    }

    HttpResponse response;
    std::optional<AuthError> transportError;
    try {
        response = co_await sendHttpRequest(*m_network, *m_clock, method, request, body, kRequestTimeoutMs);
    } catch (const TimeoutException&) {
        transportError = makeError(AuthErrorKind::networkFailure,
                                   QStringLiteral("network error: the authentication service did not answer in time"));
    } catch (const NetworkException& error) {
        transportError = makeError(AuthErrorKind::networkFailure, error.message());
    }
    if (!self) {
        throw AuthException(makeError(AuthErrorKind::clientSide, QStringLiteral("the authentication client was closed")));
    }
    if (transportError) {
        fail(*transportError);
    }
    if (epoch != m_clientEpoch) {
        fail(makeError(AuthErrorKind::clientSide, QStringLiteral("the device signed out while the request ran")));
    }

    // Native clients receive their rotated credential in this header.
    const QByteArray rotated = response.header("Authorization");
    if (!rotated.isEmpty()) {
        storeClientToken(QString::fromUtf8(rotated));
    }

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
    const QJsonObject json = doc.object();
    if (response.status >= 400) {
        QStringList secrets{sentToken, m_clientToken, scope.sessionId};
        for (const auto& session : m_state.sessions) {
            secrets << session.id;
        }
        for (const auto& [key, value] : form) {
            if (key == QLatin1String("code")) {
                secrets << value;
            }
        }
        AuthError error = serverError(response.status, json, secrets);
        const QJsonObject metaClient = json.value(QStringLiteral("meta")).toObject().value(QStringLiteral("client")).toObject();
        if (hasAnyCode(error, kDeadClientCodes)) {
            dropClient();
        } else if (!metaClient.isEmpty()) {
            applyClient(metaClient);
        } else if (!scope.sessionId.isEmpty() && hasAnyCode(error, kDeadSessionCodes)) {
            State next = m_state;
            for (auto& session : next.sessions) {
                if (session.id == scope.sessionId) {
                    session.status = QStringLiteral("removed");
                }
            }
            setState(std::move(next));
        }
        fail(std::move(error));
    }
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        fail(makeError(AuthErrorKind::invalidResponse,
                       QStringLiteral("the authentication service sent an unreadable answer (HTTP %1)").arg(response.status)));
    }
    const QJsonValue client = json.value(QStringLiteral("client"));
    if (client.isObject() && !client.toObject().isEmpty()) {
        applyClient(client.toObject());
    }
    co_return json;
}

void ClerkClient::readSessionFile()
{
    try {
        m_storage->initialize();
        m_clientToken = m_storage->read(m_tokenKey).value_or(QString());
    } catch (const std::exception& error) {
        m_clientToken.clear();
        report(makeError(AuthErrorKind::clientSide, QStringLiteral("session file: %1").arg(QString::fromStdString(error.what()))));
    }
}

void ClerkClient::restoreSessionFile()
{
    if (m_initialized) {
        return;
    }
    readSessionFile();
    m_initialized = true;
}

QCoro::Task<void> ClerkClient::initialize()
{
    QPointer<ClerkClient> self(this);
    if (m_initialized) {
        co_return;
    }
    readSessionFile();
    if (!m_clientToken.isEmpty()) {
        try {
            co_await refreshClient();
        } catch (const AuthException&) {
            // Already reported; the pilot may be offline and the gate decides from its own facts.
        }
        if (!self) {
            co_return;
        }
    }
    m_initialized = true;
    Q_EMIT changed();
}

QCoro::Task<void> ClerkClient::refreshClient()
{
    QPointer<ClerkClient> self(this);
    if (m_clientToken.isEmpty()) {
        setState({});
        co_return;
    }
    const QJsonObject body = co_await request(kGet, QStringLiteral("/client"));
    if (!self) {
        co_return;
    }
    const QJsonValue client = body.value(QStringLiteral("response"));
    if (client.isObject()) {
        applyClient(client.toObject());
    } else {
        dropClient(); // the service no longer knows this device's client
    }
}

QCoro::Task<void> ClerkClient::ensureClient()
{
    QPointer<ClerkClient> self(this);
    if (!m_clientToken.isEmpty()) {
        co_return;
    }
    const QJsonObject body = co_await request(kPost, QStringLiteral("/client"));
    if (!self) {
        co_return;
    }
    const QJsonValue client = body.value(QStringLiteral("response"));
    if (client.isObject()) {
        applyClient(client.toObject());
    }
    if (m_clientToken.isEmpty()) {
        fail(makeError(AuthErrorKind::invalidResponse, QStringLiteral("the authentication service issued no client")));
    }
}

QCoro::Task<void> ClerkClient::startEmailCodeSignIn(const QString& email) { return startEmailCode(CodeFlow::signIn, email); }

QCoro::Task<void> ClerkClient::attemptEmailCodeSignIn(const QString& code) { return attemptEmailCode(CodeFlow::signIn, code); }

QCoro::Task<void> ClerkClient::startEmailCodeSignUp(const QString& email) { return startEmailCode(CodeFlow::signUp, email); }

QCoro::Task<void> ClerkClient::attemptEmailCodeSignUp(const QString& code) { return attemptEmailCode(CodeFlow::signUp, code); }

QCoro::Task<void> ClerkClient::startEmailCode(CodeFlow flow, QString email)
{
    QPointer<ClerkClient> self(this);
    const ClerkCodeSteps& steps = clerkCodeSteps(flow == CodeFlow::signUp);
    const QString address = email.trimmed();
    co_await ensureClient();
    // Arguments are built before the co_await: a braced list inside it trips GCC 12.
    const Form createForm{{steps.emailField, address}};
    const QJsonObject created = co_await request(kPost, steps.collection, createForm);
    if (!self) {
        co_return;
    }
    const QJsonObject started = created.value(QStringLiteral("response")).toObject();
    const QString id = started.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) {
        fail(makeError(AuthErrorKind::invalidResponse, QStringLiteral("the authentication service started no %1").arg(steps.noun)));
    }
    Form prepareForm{{QStringLiteral("strategy"), kEmailCode}};
    if (steps.prepareNamesAddress) {
        // A sign-in names which of the account's addresses gets the code.
        QString emailAddressId;
        for (const auto& entry : started.value(QStringLiteral("supported_first_factors")).toArray()) {
            const QJsonObject factor = entry.toObject();
            if (factor.value(QStringLiteral("strategy")).toString() == kEmailCode) {
                emailAddressId = factor.value(QStringLiteral("email_address_id")).toString();
                break;
            }
        }
        if (emailAddressId.isEmpty()) {
            fail(makeError(AuthErrorKind::clientSide, QStringLiteral("this account cannot sign in with an e-mailed code")));
        }
        prepareForm.append({QStringLiteral("email_address_id"), emailAddressId});
    }
    const QString preparePath = steps.collection + QLatin1Char('/') + encoded(id) + QLatin1Char('/') + steps.prepareStep;
    co_await request(kPost, preparePath, prepareForm);
    if (!self) {
        co_return;
    }
    m_pendingFlow = flow;
    m_pendingId = id;
}

QCoro::Task<void> ClerkClient::attemptEmailCode(CodeFlow flow, QString code)
{
    QPointer<ClerkClient> self(this);
    const ClerkCodeSteps& steps = clerkCodeSteps(flow == CodeFlow::signUp);
    if (m_pendingFlow != flow || m_pendingId.isEmpty()) {
        fail(makeError(AuthErrorKind::clientSide, QStringLiteral("no %1 is waiting for a code").arg(steps.noun)));
    }
    const QString path = steps.collection + QLatin1Char('/') + encoded(m_pendingId) + QLatin1Char('/') + steps.attemptStep;
    const Form form{{QStringLiteral("strategy"), kEmailCode}, {QStringLiteral("code"), code.trimmed()}};
    const QJsonObject body = co_await request(kPost, path, form);
    if (!self) {
        co_return;
    }
    const QJsonObject answer = body.value(QStringLiteral("response")).toObject();
    const QString status = answer.value(QStringLiteral("status")).toString();
    if (status != QLatin1String("complete")) {
        fail(makeError(AuthErrorKind::clientSide,
                       QStringLiteral("the %1 needs a step this application does not offer (%2)").arg(steps.noun, status)));
    }
    m_pendingFlow.reset();
    m_pendingId.clear();
    co_await activate(answer.value(QStringLiteral("created_session_id")).toString());
}

QCoro::Task<void> ClerkClient::activate(QString sessionId)
{
    QPointer<ClerkClient> self(this);
    if (sessionId.isEmpty() || sessionId == m_state.activeSessionId) {
        co_return;
    }
    const QString path = QStringLiteral("/client/sessions/%1/touch").arg(encoded(sessionId));
    const Scope scope{sessionId, false};
    co_await request(kPost, path, Form(), scope);
    if (!self) {
        co_return;
    }
    State next = m_state;
    next.activeSessionId = sessionId;
    setState(std::move(next));
}

QCoro::Task<QString> ClerkClient::sessionToken(const QString& templateName)
{
    QPointer<ClerkClient> self(this);
    const auto session = activeSession();
    if (!session) {
        fail(makeError(AuthErrorKind::noActiveSession, QStringLiteral("no active session to issue a token for")));
    }
    QString path = QStringLiteral("/client/sessions/%1/tokens").arg(encoded(session->id));
    if (!templateName.isEmpty()) {
        path += QLatin1Char('/') + encoded(templateName);
    }
    const Scope scope{session->id, false};
    const QJsonObject body = co_await request(kPost, path, Form(), scope);
    const QString jwt = body.value(QStringLiteral("jwt")).toString();
    if (jwt.isEmpty()) {
        if (!self) {
            throw AuthException(makeError(AuthErrorKind::clientSide, QStringLiteral("the authentication client was closed")));
        }
        fail(makeError(AuthErrorKind::invalidResponse, QStringLiteral("the authentication service issued no session token")));
    }
    co_return jwt;
}

QCoro::Task<void> ClerkClient::signOut()
{
    QPointer<ClerkClient> self(this);
    if (!m_clientToken.isEmpty()) {
        try {
            co_await request(kDelete, QStringLiteral("/client"));
        } catch (const AuthException&) {
            // Reported already; the device forgets its session all the same.
        }
        if (!self) {
            co_return;
        }
    }
    dropClient();
}

QCoro::Task<void> ClerkClient::deleteUser()
{
    QPointer<ClerkClient> self(this);
    const auto session = activeSession();
    if (!session || !session->user) {
        fail(makeError(AuthErrorKind::noActiveSession, QStringLiteral("no signed-in user to delete")));
    }
    const QString userId = session->user->id;
    const Scope scope{session->id, true};
    const QJsonObject body = co_await request(kDelete, QStringLiteral("/me"), Form(), scope);
    if (!self) {
        co_return;
    }
    // An answer that carries the client has been applied: the service's word on which sessions
    // remain stands, so a user it still reports stays visible to the caller.
    const QJsonValue client = body.value(QStringLiteral("client"));
    if (client.isObject() && !client.toObject().isEmpty()) {
        co_return;
    }
    // Without one, the user is gone, so none of its sessions can be live.
    State next = m_state;
    next.sessions.removeIf([&](const ClerkSession& s) { return s.user && s.user->id == userId; });
    setState(std::move(next));
}

} // namespace qm
