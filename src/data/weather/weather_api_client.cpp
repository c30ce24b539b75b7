#include "data/weather/weather_api_client.h"

#include "core/error/timeout_exception.h"
#include "core/log/app_logger.h"
#include "platform/network/form_encoding.h"
#include "platform/network/http_request.h"
#include "platform/network/network_exception.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/http_client_exception.h"
#include "domain/common/lenient_json.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace qm {
namespace {

// Named, not literal: a string literal inside a co_await expression trips GCC 12.
const QByteArray kWeatherGet = QByteArrayLiteral("GET");
// The lines of this client are the weather service's.
const QString kWeatherLogSource = QStringLiteral("WeatherService");

// The envelope's "error" text, or "unknown error".
QString envelopeError(const QJsonObject& envelope)
{
    return lenient_json::asText(envelope.value(QStringLiteral("error"))).value_or(QStringLiteral("unknown error"));
}

// The "data" of an envelope whose "success" is true; null when absent. Throws
// WeatherServiceException("<what> failed: ...") for a body that is not a JSON object or an
// envelope that is not successful.
QJsonValue envelopeData(const QByteArray& body, const QString& what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: ") + error.errorString());
    }
    if (!document.isObject()) {
        throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: not a JSON object"));
    }
    const QJsonObject envelope = document.object();
    if (envelope.value(QStringLiteral("success")) != QJsonValue(true)) {
        throw WeatherServiceException(what + QStringLiteral(" failed: ") + envelopeError(envelope));
    }
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    return data.isUndefined() ? QJsonValue() : data;
}

QString weatherDataKind(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Array:
        return QStringLiteral("List");
    case QJsonValue::Object:
        return QStringLiteral("Map");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("Null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("num");
    case QJsonValue::String:
        return QStringLiteral("String");
    }
    return QStringLiteral("unknown");
}

HttpClientException closedWeatherClient()
{
    return HttpClientException(HttpClientException::Kind::other, QStringLiteral("the weather client was closed"));
}

} // namespace

WeatherApiClient::WeatherApiClient(QString baseUrl, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_tokens(&tokens), m_clock(&clock), m_network(new QNetworkAccessManager(this))
{
}

WeatherApiClient::~WeatherApiClient() = default;

void WeatherApiClient::debug(const QString& line) { AppLogger::debug(kWeatherLogSource, line); }

void WeatherApiClient::logError(const QString& operationName, const WeatherServiceException& e)
{
    AppLogger::error(kWeatherLogSource, operationName + QStringLiteral(" error: ") + e.message());
}

void WeatherApiClient::warnFailure(const QString& operationName, const WeatherServiceException& e)
{
    AppLogger::warning(kWeatherLogSource, operationName + QStringLiteral(": ") + e.message());
}

void WeatherApiClient::logRecordErrors(const std::vector<RecordError>& errors, const QString& operationName)
{
    for (const RecordError& error : errors) {
        AppLogger::error(kWeatherLogSource, operationName + QStringLiteral(" error: ") + error.message);
    }
}

void WeatherApiClient::malformedData(const QString& what, const QString& expected)
{
    throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: \"data\" is not ") + expected);
}

QCoro::Task<HttpResponse> WeatherApiClient::run(QString path, QueryItems query)
{
    QPointer<WeatherApiClient> self(this);
    // Both may be torn down (the app closing) while an attempt waits for its answer or its retry.
    QPointer<AuthenticatedHttpClient> tokens(m_tokens);
    Clock* clock = m_clock;
    QUrl url(m_baseUrl + path);
    if (!query.isEmpty()) {
        url.setQuery(QString::fromLatin1(FormEncoding::encode(query)), QUrl::StrictMode);
    }
    int retries = 0;
    for (;;) {
        if (!self || !tokens) {
            throw closedWeatherClient();
        }
        QNetworkRequest request(url);
        if (tokens->hasAuthSession()) {
            // Asked anew for every attempt: after an eviction the next attempt gets a fresh token.
            auto asking = tokens->getHeaders();
            const QMap<QByteArray, QByteArray> headers = co_await std::move(asking);
            for (auto it = headers.begin(); it != headers.end(); ++it) {
                request.setRawHeader(it.key(), it.value());
            }
        }
        if (!self) {
            throw closedWeatherClient();
        }
        std::optional<HttpClientException> failure;
        try {
            auto sending = sendHttpRequest(*m_network, *clock, kWeatherGet, request, QByteArray(), kConnectTimeoutMs + kReceiveTimeoutMs,
                kConnectTimeoutMs);
            HttpResponse response = co_await std::move(sending);
            if (response.status >= 200 && response.status <= 299) {
                tokens->notifyAuthSuccess();
                co_return response;
            }
            failure = HttpClientException::badResponse(response.status);
        } catch (const NetworkException& e) {
            failure = HttpClientException(e.noConnection() ? HttpClientException::Kind::connectionError : HttpClientException::Kind::other,
                e.message());
        } catch (const TimeoutException& e) {
            failure = HttpClientException(HttpClientException::Kind::receiveTimeout,
                QStringLiteral("network error: no answer within %1 ms").arg(e.limitMs()));
        }
        if (!self) {
            throw closedWeatherClient();
        }
        if (!failure->isConnectFailure() || retries >= kMaxConnectRetries) {
            throw *failure;
        }
        ++retries;
        AppLogger::warning(kWeatherLogSource, QStringLiteral("connect failure on %1 — retry %2: %3 (%4)")
                         .arg(path)
                         .arg(retries)
                         .arg(failure->kindName(), failure->message()));
        auto pause = clock->sleep(retries * kConnectRetryStepMs);
        co_await pause;
        if (!self) {
            throw closedWeatherClient();
        }
    }
}

QCoro::Task<HttpResponse> WeatherApiClient::get(QString path, QueryItems query)
{
    QPointer<WeatherApiClient> self(this);
    // The sign-in client may be torn down (the app closing) while a request waits for its answer.
    QPointer<AuthenticatedHttpClient> tokens(m_tokens);
    for (int attempt = 1;; ++attempt) {
        std::optional<HttpClientException> failure;
        try {
            auto running = run(path, query);
            co_return co_await std::move(running);
        } catch (const HttpClientException& e) {
            failure = e;
        }
        if (failure->status() && tokens) {
            tokens->notifyAuthFailure(*failure->status());
        }
        // A 401 may be an expired token: one more run with the fresh token that the eviction
        // forces. Without a session there is no token to renew, and a 403 is final.
        if (attempt > 1 || failure->status() != 401 || !tokens || !tokens->hasAuthSession() || !self) {
            throw *failure;
        }
    }
}

QCoro::Task<std::optional<QJsonValue>> WeatherApiClient::fetchData(Operation operation, QString path, QueryItems query)
{
    HttpResponse response;
    try {
        auto fetching = get(path, query);
        response = co_await std::move(fetching);
    } catch (const HttpClientException& e) {
        if (e.isRejection() && operation.passOnRejection) {
            throw;
        }
        AppLogger::warning(kWeatherLogSource, operation.name + QStringLiteral(" failed: ") + e.message());
        debug(operation.name + QStringLiteral(" HttpClientException: ") + e.message());
        co_return std::nullopt;
    }
    debug(operation.name + QStringLiteral(": Response status=") + QString::number(response.status));
    if (response.status != 200) {
        co_return std::nullopt;
    }
    try {
        co_return envelopeData(response.body, operation.what);
    } catch (const WeatherServiceException& e) {
        logError(operation.name, e);
        throw;
    }
}

QCoro::Task<QJsonArray> WeatherApiClient::fetchList(Operation operation, QString path, QueryItems query)
{
    auto fetching = fetchData(operation, std::move(path), std::move(query));
    const std::optional<QJsonValue> data = co_await std::move(fetching);
    if (!data) {
        co_return QJsonArray();
    }
    try {
        debug(operation.name + QStringLiteral(": rawData type=") + weatherDataKind(*data));
        if (data->isNull()) {
            co_return QJsonArray();
        }
        if (data->isArray()) {
            debug(operation.name + QStringLiteral(": rawData is List with %1 items").arg(data->toArray().size()));
            co_return data->toArray();
        }
        if (data->isObject() && operation.singleObjectAsList) {
            debug(operation.name + QStringLiteral(": rawData is Map, wrapped in list"));
            co_return QJsonArray{*data};
        }
        malformedData(operation.what, QStringLiteral("a list"));
    } catch (const WeatherServiceException& e) {
        logError(operation.name, e);
        throw;
    }
}

QCoro::Task<QJsonValue> WeatherApiClient::fetchStrict(QString operationName, QString what, QString path, QueryItems query,
                                                    bool rejectionAsUnauthorized)
{
    HttpResponse response;
    try {
        auto fetching = get(path, query);
        response = co_await std::move(fetching);
    } catch (const HttpClientException& e) {
        if (e.isRejection() && rejectionAsUnauthorized) {
            AppLogger::warning(kWeatherLogSource, operationName + QStringLiteral(": unauthorized (%1)").arg(*e.status()));
        } else {
            AppLogger::warning(kWeatherLogSource, operationName + QStringLiteral(" failed: ") + e.message());
        }
        throw;
    }
    if (response.status != 200) {
        const WeatherServiceException failure(what + QStringLiteral(" failed: HTTP ") + QString::number(response.status));
        warnFailure(operationName, failure);
        throw failure;
    }
    try {
        co_return envelopeData(response.body, what);
    } catch (const WeatherServiceException& e) {
        warnFailure(operationName, e);
        throw;
    }
}

} // namespace qm
