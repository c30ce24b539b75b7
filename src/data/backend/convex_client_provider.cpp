/*
 * Sends queries and mutations to a Convex backend as JSON over HTTP POST and unwraps the answers.
 * Each call first gets a token, from the cache or from the session, then posts the encoded path
 * and arguments, and finally decodes the reply envelope into a value or a ConvexQueryException.
 * Without a session or token the request still goes out, just with no Authorization header. The
 * calls are coroutines that may outlive the provider, so members are read after a wait for the
 * token only once the provider is known to exist.
 */
#include "data/backend/convex_client_provider.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "platform/network/http_request.h"
#include "data/backend/convex_query_exception.h"
#include "data/backend/convex_subscription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace qm {
namespace {

// Named, not literal: a string literal inside a co_await expression trips GCC 12.
const QByteArray kPost = QByteArrayLiteral("POST");


QString jsonText(const QJsonValue& value)
{
    // A bare value cannot be a document: encode it inside an array and strip the brackets.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Dropping the first and last byte leaves the value as JSON, so a string keeps its quotes and
    // escapes: ["a"] becomes "a" with the quotes.
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

} // namespace

// The clock is only pointed to and must outlive the provider; the network manager is its child and
// goes with it.
ConvexClientProvider::ConvexClientProvider(QString backendUrl, Clock& clock, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(backendUrl)), m_clock(&clock), m_network(new QNetworkAccessManager(this))
{
    // Endpoints start with a slash, so a base ending in "host//" is cut to "host" to avoid doubled
    // slashes in the joined URL.
    while (m_baseUrl.endsWith(QLatin1Char('/'))) {
        m_baseUrl.chop(1);
    }
}

ConvexClientProvider::~ConvexClientProvider() = default;

void ConvexClientProvider::initialize(AuthSession* session)
{
    m_session = session;
    // A token cached for an earlier session must not be sent on behalf of the new one.
    m_cache.invalidate();
    AppLogger::debug(QStringLiteral("ConvexClientProvider"), QStringLiteral("Initialized with Clerk auth"));
}

void ConvexClientProvider::clearAuth()
{
    // Only the cached token is dropped. m_session stays set, so a later call asks the session for
    // a new token if it still exists.
    m_cache.invalidate();
    AppLogger::debug(QStringLiteral("ConvexClientProvider"), QStringLiteral("Auth cleared"));
}

QCoro::Task<std::optional<QString>> ConvexClientProvider::getToken()
{
    // The provider can be destroyed during the fetch below. The guard shows whether the cache may
    // still be touched, and the local clock pointer avoids reading a member after the wait.
    QPointer<ConvexClientProvider> self(this);
    Clock* clock = m_clock;
    if (m_session.isNull()) {
        co_return std::nullopt;
    }
    std::optional<QString> cached = m_cache.valid(*clock);
    if (cached) {
        co_return cached;
    }
    // Not coalesced: each caller that finds no valid token asks the service itself.
    const quint64 generation = m_cache.generation();
    std::optional<QString> token = co_await SessionTokenCache::fetch(m_session, *clock, QStringLiteral("ConvexClientProvider"));
    if (token) {
        if (self) {
            self->m_cache.store(*token, generation, *clock);
        }
        AppLogger::debug(QStringLiteral("ConvexClientProvider"), QStringLiteral("Got JWT token from Clerk"));
    }
    // The token goes back to the caller even when the provider is gone and nothing was cached.
    co_return token;
}

QByteArray ConvexClientProvider::encodeBody(const QString& path, const QJsonObject& args)
{
    // The path passes through jsonText so that quotes in it are escaped. Path "a:b" with no
    // arguments gives {"path":"a:b","args":{}}.
    return "{\"path\":" + jsonText(path).toUtf8() + ",\"args\":" + QJsonDocument(args).toJson(QJsonDocument::Compact) + '}';
}

// Uses its arguments alone and no provider state, which lets call run it on a worker thread.
QJsonValue ConvexClientProvider::decodeEnvelope(const QString& path, int httpStatus, const QByteArray& body)
{
    // The body is decoded to text only for a message: a list answer can be megabytes.
    const auto text = [&body] { return QString::fromUtf8(body); };
    // Checked before parsing, since the body of a failed request need not be JSON; it is quoted
    // whole in the message.
    if (httpStatus != 200) {
        throw ConvexQueryException(path, QStringLiteral("HTTP %1: %2").arg(httpStatus).arg(text()));
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw ConvexQueryException(path, QStringLiteral("invalid JSON response: ") + error.errorString());
    }
    if (!doc.isObject()) {
        throw ConvexQueryException(path, QStringLiteral("unexpected response shape: ") + text());
    }
    const QJsonObject envelope = doc.object();
    const QJsonValue status = envelope.value(QStringLiteral("status"));
    if (status == QJsonValue(QStringLiteral("error"))) {
        const QJsonValue message = envelope.value(QStringLiteral("errorMessage"));
        // A blank message would reach the pilot as an empty error.
        if (message.isUndefined() || message.isNull() || (message.isString() && message.toString().trimmed().isEmpty())) {
            throw ConvexQueryException(path, QStringLiteral("unknown Convex error"));
        }
        // A message that is not a string, such as an object, is shown as its JSON text.
        throw ConvexQueryException(path, message.isString() ? message.toString() : jsonText(message));
    }
    if (status == QJsonValue(QStringLiteral("success"))) {
        const QJsonValue value = envelope.value(QStringLiteral("value"));
        // A success without a value becomes JSON null, so callers never receive an undefined
        // value.
        return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    }
    // A missing status matches neither case above and is shown as null; a numeric 5 is shown as 5.
    const QString shown = status.isString() ? status.toString() : jsonText(status.isUndefined() ? QJsonValue() : status);
    throw ConvexQueryException(path, QStringLiteral("unexpected envelope status \"%1\": %2").arg(shown, text()));
}

// Parameters are taken by value because the coroutine outlives the call that started it: query and
// mutation pass on references that may be gone by the first resumption.
QCoro::Task<QJsonValue> ConvexClientProvider::call(QString endpoint, QString path, QJsonObject args)
{
    QPointer<ConvexClientProvider> self(this);
    const std::optional<QString> token = co_await getToken();
    // Must come before m_baseUrl, m_network and m_clock are read. After the request is sent no
    // member is used, so the check is not repeated.
    if (!self) {
        throw ConvexQueryException(path, QStringLiteral("the backend client was closed"));
    }
    QNetworkRequest request(QUrl(m_baseUrl + endpoint));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (token) {
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }
    const HttpResponse response =
        co_await sendHttpRequest(*m_network, *m_clock, kPost, request, encodeBody(path, args), kCallTimeoutMs);
    // A body of exactly kWorkerDecodeBytes already goes to the worker, whose lambda captures
    // copies and not the provider.
    if (response.body.size() < kWorkerDecodeBytes) {
        co_return decodeEnvelope(path, response.status, response.body);
    }
    // A large answer (a whole logbook polled every few seconds) is parsed off the UI thread.
    auto decoding = runInWorker([path, status = response.status, body = response.body] { return decodeEnvelope(path, status, body); });
    co_return co_await std::move(decoding);
}

QCoro::Task<QJsonValue> ConvexClientProvider::query(const QString& path, const QJsonObject& args)
{
    return call(QStringLiteral("/api/query"), path, args);
}

QCoro::Task<QJsonValue> ConvexClientProvider::mutation(const QString& path, const QJsonObject& args)
{
    return call(QStringLiteral("/api/mutation"), path, args);
}

std::unique_ptr<ConvexSubscription> ConvexClientProvider::subscribe(const QString& path, const QJsonObject& args)
{
    // The caller owns the subscription, which is given a plain pointer to this provider.
    return std::make_unique<ConvexSubscription>(this, path, args);
}

} // namespace qm
