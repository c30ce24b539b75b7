/*
 * Builds the wind grid request, sends it once and turns the JSON answer into a WindGrid.
 * getWindGrid runs on the service's thread up to the answer, then hands the body to the static
 * readBody on a worker. Request, status and decoding failures are rethrown as WindGridException,
 * so callers need not know the HTTP layer's type.
 */
#include "data/weather_grids/wind_grid_service.h"

#include "core/utils/number_text.h"
#include "core/utils/run_in_worker.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/http_client_exception.h"
#include "data/weather_grids/grid_http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace qm {

WindGridService::WindGridService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent)
    : QObject(parent), m_baseUrl(weatherGridBaseUrl(std::move(apiHost))), m_tokens(&tokens), m_clock(&clock),
      m_network(new QNetworkAccessManager(this))
{
}

WindGrid WindGridService::readBody(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A parse failure gives a null document, so this one test refuses broken JSON, an empty body
    // and a top-level array alike.
    if (!document.isObject()) {
        throw WindGridException(QStringLiteral("wind grid: unexpected response body"));
    }
    const QJsonObject object = document.object();
    const QJsonValue success = object.value(QStringLiteral("success"));
    // Only an explicit false is refused; a missing or non-boolean "success" goes on to the
    // decoder.
    if (success.isBool() && !success.toBool()) {
        throw WindGridException(QStringLiteral("wind grid: backend reported failure"));
    }
    try {
        return WindGrid::fromJson(object);
    } catch (const WindGridFormatException& e) {
        throw WindGridException(QStringLiteral("wind grid decode failed: ") + e.message());
    }
}

QCoro::Task<WindGrid> WindGridService::getWindGrid(int hour, WindLevel level, LatLngBounds box)
{
    QPointer<WindGridService> self(this);
    QUrl url(m_baseUrl + QStringLiteral("/wind-grid"));
    QUrlQuery query;
    // The order is west, south, east, north: a box from 5 to 10 east and 45 to 50 north sends 5,
    // 45, 10, 50.
    const QString bbox = QStringList{NumberText::formatReal(box.west), NumberText::formatReal(box.south), NumberText::formatReal(box.east),
        NumberText::formatReal(box.north)}.join(u',');
    query.addQueryItem(QStringLiteral("bbox"), bbox);
    query.addQueryItem(QStringLiteral("level"), storedText(level));
    query.addQueryItem(QStringLiteral("forecastHour"), QString::number(hour));
    url.setQuery(query);
    HttpResponse response;
    try {
        auto getting = weatherGridGetSuccess(*m_network, *m_clock, *m_tokens, url, kConnectTimeoutMs, kReceiveTimeoutMs);
        response = co_await std::move(getting);
    } catch (const HttpClientException& e) {
        throw WindGridException(QStringLiteral("wind grid request failed: ") + e.message());
    }
    // Other 2xx answers passed the check in weatherGridGetSuccess; a 204, for example, stops here.
    if (response.status != 200) {
        throw WindGridException(QStringLiteral("wind grid unavailable (HTTP %1)").arg(response.status));
    }
    // The service may have been destroyed during the wait, and m_tokens is read through it. Past
    // this point only locals are used.
    if (self) {
        m_tokens->notifyAuthSuccess();
    }
    auto reading = runInWorker([body = response.body] { return readBody(body); });
    WindGrid grid = co_await std::move(reading);
    co_return grid;
}

} // namespace qm
