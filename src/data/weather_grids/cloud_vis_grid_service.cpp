/*
 * Fetches the ceiling and visibility at one point with a single GET and reads two numbers from the
 * JSON answer. A transport error, a status other than 200 and an unusable body each become a
 * CloudVisGridException with its own message, while a value the answer leaves out becomes an empty
 * optional.
 */
#include "data/weather_grids/cloud_vis_grid_service.h"

#include "core/utils/number_text.h"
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
namespace {

// Keeps "no value" apart from "wrong value": a missing key or a JSON null gives nullopt, but a
// string such as "1200" throws, so a malformed answer is not mistaken for absent data.
std::optional<double> cloudVisPointNumber(const QJsonObject& body, const QString& key)
{
    const QJsonValue value = body.value(key);
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    throw CloudVisGridException(QStringLiteral("cloud/vis point: unexpected body"));
}

} // namespace

CloudVisGridService::CloudVisGridService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent)
    : QObject(parent), m_baseUrl(weatherGridBaseUrl(std::move(apiHost))), m_tokens(&tokens), m_clock(&clock),
      m_network(new QNetworkAccessManager(this))
{
}

QCoro::Task<CloudVisPointValues> CloudVisGridService::getPoint(int hour, double latitude, double longitude)
{
    QUrl url(m_baseUrl + QStringLiteral("/cloud-vis-grid/point"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lat"), NumberText::formatReal(latitude));
    query.addQueryItem(QStringLiteral("lon"), NumberText::formatReal(longitude));
    query.addQueryItem(QStringLiteral("forecastHour"), QString::number(hour));
    url.setQuery(query);
    HttpResponse response;
    try {
        auto getting = weatherGridGetSuccess(*m_network, *m_clock, *m_tokens, url, kConnectTimeoutMs, kReceiveTimeoutMs);
        response = co_await std::move(getting);
    } catch (const HttpClientException& e) {
        throw CloudVisGridException(QStringLiteral("cloud/vis point request failed: ") + e.message());
    }
    // Other success statuses end here too: a 204 would be reported as "unavailable (HTTP 204)"
    // rather than as a bad body.
    if (response.status != 200) {
        throw CloudVisGridException(QStringLiteral("cloud/vis point unavailable (HTTP %1)").arg(response.status));
    }
    // Malformed or empty text gives a null document, which fails isObject() just as a top-level
    // array does.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject()) {
        throw CloudVisGridException(QStringLiteral("cloud/vis point: unexpected body"));
    }
    const QJsonObject body = document.object();
    co_return CloudVisPointValues{cloudVisPointNumber(body, QStringLiteral("ceilingFt")), cloudVisPointNumber(body, QStringLiteral("visibilitySm"))};
}

} // namespace qm
