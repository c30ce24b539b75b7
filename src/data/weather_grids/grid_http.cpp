/*
 * Sends the weather grid GETs and turns transport faults into one exception type.
 * weatherGridGetSuccess wraps weatherGridGet: the inner call attaches the session's headers and
 * maps network errors, the outer one judges the status. Only failures are reported to the session
 * here, so reporting success is left to the caller.
 */
#include "data/weather_grids/grid_http.h"

#include "core/error/timeout_exception.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/http_client_exception.h"
#include "platform/network/network_exception.h"

#include <QNetworkRequest>

namespace qm {

QCoro::Task<HttpResponse> weatherGridGet(QNetworkAccessManager& network, Clock& clock, AuthenticatedHttpClient& tokens, QUrl url,
    qint64 connectTimeoutMs, qint64 receiveTimeoutMs)
{
    QNetworkRequest request(url);
    if (tokens.hasAuthSession()) {
        auto asking = tokens.getRequestOptions(receiveTimeoutMs);
        const RequestOptions options = co_await std::move(asking);
        for (auto it = options.headers.begin(); it != options.headers.end(); ++it) {
            request.setRawHeader(it.key(), it.value());
        }
    }
    try {
        // The limit passed is the sum of both: the wind grid's 10000 and 30000 ms give 40000 ms,
        // beside 10000 ms for connecting.
        auto sending = sendHttpRequest(network, clock, QByteArrayLiteral("GET"), request, QByteArray(), connectTimeoutMs + receiveTimeoutMs,
            connectTimeoutMs);
        HttpResponse response = co_await std::move(sending);
        co_return response;
    } catch (const NetworkException& e) {
        throw HttpClientException(e.noConnection() ? HttpClientException::Kind::connectionError : HttpClientException::Kind::other,
            e.message());
    } catch (const TimeoutException& e) {
        throw HttpClientException(HttpClientException::Kind::receiveTimeout, QStringLiteral("no answer within %1 ms").arg(e.limitMs()));
    }
}

QCoro::Task<HttpResponse> weatherGridGetSuccess(QNetworkAccessManager& network, Clock& clock, AuthenticatedHttpClient& tokens, QUrl url,
    qint64 connectTimeoutMs, qint64 receiveTimeoutMs)
{
    auto getting = weatherGridGet(network, clock, tokens, std::move(url), connectTimeoutMs, receiveTimeoutMs);
    HttpResponse response = co_await std::move(getting);
    if (response.status < 200 || response.status > 299) {
        // Every status outside 2xx is passed on, 404 as well as 401, and before the throw ends the
        // call.
        tokens.notifyAuthFailure(response.status);
        throw HttpClientException::badResponse(response.status);
    }
    co_return response;
}

QString weatherGridBaseUrl(QString apiHost)
{
    // Strips all trailing slashes, so "host//" gives "host/api/v1" and an empty host gives
    // "/api/v1".
    while (apiHost.endsWith(QLatin1Char('/'))) {
        apiHost.chop(1);
    }
    return apiHost + QStringLiteral("/api/v1");
}

} // namespace qm
