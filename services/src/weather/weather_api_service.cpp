#include "weather/weather_api_service.h"

#include "common/json_reply.h"
#include "data_host/static_files.h"

#include <QDateTime>
#include <QJsonArray>

namespace qm::services {
namespace {

const QString kBase = QStringLiteral("/api/v1");

// Products whose "no data" is an empty list, and those whose is an empty map.
const QStringList kListProducts{QStringLiteral("/metar"),   QStringLiteral("/metar/nearest"), QStringLiteral("/taf"),
                                QStringLiteral("/taf/nearest"), QStringLiteral("/winds"),      QStringLiteral("/sigmets"),
                                QStringLiteral("/pireps"),  QStringLiteral("/tfrs"),          QStringLiteral("/notams"),
                                QStringLiteral("/notams/search")};
const QStringList kMapProducts{QStringLiteral("/notams/briefing"), QStringLiteral("/outlook/convective/all")};
// Tile and grid products: images or binary grids, absent without a scenario.
const QStringList kTilePrefixes{QStringLiteral("/radar/"), QStringLiteral("/wms-tiles/"), QStringLiteral("/cloud-vis-tiles/"),
                                QStringLiteral("/grids/"), QStringLiteral("/wind-grid")};

ServiceReply filingDetail(int status, const QString& detail) { return jsonReply(status, QJsonObject{{QStringLiteral("detail"), detail}}); }

} // namespace

ServiceReply WeatherApiService::envelope(const QJsonValue& data)
{
    return jsonReply(200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}});
}

ServiceReply WeatherApiService::envelopeError(int status, const QString& message)
{
    return jsonReply(status, QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("data"), QJsonValue()}, {QStringLiteral("error"), message}});
}

HostReply WeatherApiService::handle(const HttpRequest& request) const
{
    if (!request.path.startsWith(kBase + QLatin1Char('/'))) {
        return envelopeError(404, QStringLiteral("Not found"));
    }
    const QString path = request.path.mid(kBase.size());
    const bool filing = path.startsWith(QLatin1String("/filing/"));
    const Caller caller = m_tokens.verifyHeader(request.header("authorization"), nowMs() / 1000);
    if (!caller.userId) {
        const QString message = caller.problem == Caller::TokenProblem::expired ? QStringLiteral("Session token expired")
                                                                                : QStringLiteral("Authentication required");
        return filing ? filingDetail(401, message) : envelopeError(401, message);
    }
    if (filing && m_filing) {
        return m_filing->handle(*caller.userId, path.mid(7), request, QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC));
    }
    if (filing) {
        return filingDetail(422, QStringLiteral("Flight Service filing is not available from the local services"));
    }
    if (path == QLatin1String("/traffic") && m_products) {
        return ScenarioProducts::traffic(request, QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC));
    }
    if (path == QLatin1String("/traffic")) {
        return jsonReply(200, QJsonObject{{QStringLiteral("aircraft"), QJsonArray()}, {QStringLiteral("warming"), false}});
    }
    if (request.method != "GET") {
        return envelopeError(405, QStringLiteral("Method not allowed"));
    }
    if (m_products) {
        if (std::optional<ServiceReply> reply = m_products->answer(path, request, QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC))) {
            return *reply;
        }
    }
    if (kListProducts.contains(path)) {
        return WeatherApiService::envelope(QJsonArray());
    }
    if (kMapProducts.contains(path)) {
        return WeatherApiService::envelope(QJsonObject());
    }
    if (path == QLatin1String("/outlook/convective")) {
        return envelopeError(404, QStringLiteral("No convective outlook is available"));
    }
    for (const QString& prefix : kTilePrefixes) {
        if (path.startsWith(prefix)) {
            return StaticFiles::notFound();
        }
    }
    return envelopeError(404, QStringLiteral("Not found"));
}

} // namespace qm::services
