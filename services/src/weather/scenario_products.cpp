#include "weather/scenario_products.h"

#include "common/json_reply.h"
#include "scenario/grid_products.h"
#include "scenario/notices.h"
#include "scenario/tile_renderer.h"
#include "traffic_scene.h"
#include "weather/weather_api_service.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace qm::services {
namespace {

constexpr int kMaxStationsPerRequest = 400;
constexpr int kMaxTilePixels = 1024;
// How long before its period an AIRMET or SIGMET is out.
constexpr qint64 kAdvisoryLeadSeconds = 45 * 60;

ServiceReply badRequest(const QString& message) { return WeatherApiService::envelopeError(400, message); }

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The box of min_lat, max_lat, min_lon and max_lon, the whole globe for those not given.
std::optional<GridBox> bounds(const HttpRequest& request)
{
    const auto bound = [&](QStringView key, double fallback) -> std::optional<double> {
        const QString text = request.queryValue(key);
        return text.isEmpty() ? std::optional<double>(fallback) : number(text);
    };
    const auto minLat = bound(u"min_lat", -90), maxLat = bound(u"max_lat", 90), minLon = bound(u"min_lon", -180), maxLon = bound(u"max_lon", 180);
    if (!minLat || !maxLat || !minLon || !maxLon) {
        return std::nullopt;
    }
    return GridBox{*minLon, *minLat, *maxLon, *maxLat};
}

bool inside(const GridBox& box, double latitude, double longitude)
{
    return latitude >= box.south && latitude <= box.north && longitude >= box.west && longitude <= box.east;
}

ServiceReply png(QByteArray body)
{
    ServiceReply reply;
    reply.contentType = QByteArrayLiteral("image/png");
    reply.body = std::move(body);
    reply.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=120")});
    return reply;
}

} // namespace

std::optional<ServiceReply> ScenarioProducts::answer(const QString& path, const HttpRequest& request, const QDateTime& now) const
{
    if (path == QLatin1String("/metar") || path == QLatin1String("/metar/nearest")) {
        return metars(request, now, path.endsWith(QLatin1String("nearest")));
    }
    if (path == QLatin1String("/taf") || path == QLatin1String("/taf/nearest")) {
        return tafs(request, path.endsWith(QLatin1String("nearest")));
    }
    if (path == QLatin1String("/winds")) {
        return winds(request, now);
    }
    if (path == QLatin1String("/sigmets")) {
        return sigmets(now);
    }
    if (path.startsWith(QLatin1String("/outlook/convective"))) {
        return outlook(request);
    }
    if (path == QLatin1String("/tfrs")) {
        return tfrs(request, now);
    }
    if (path.startsWith(QLatin1String("/notams"))) {
        return notams(request, path, now);
    }
    if (path == QLatin1String("/pireps")) {
        return pireps(request, now);
    }
    if (path == QLatin1String("/wind-grid")) {
        return windGrid(request, now);
    }
    if (path.startsWith(QLatin1String("/cloud-vis-grids/"))) {
        return cloudVis(path.mid(17), now);
    }
    if (path == QLatin1String("/cloud-vis-grid/point")) {
        return cloudVisPoint(request, now);
    }
    if (path.startsWith(QLatin1String("/radar/"))) {
        return radarTile(path.mid(7), m_scenario.hourAt(now));
    }
    if (path.startsWith(QLatin1String("/cloud-vis-tiles/"))) {
        return radarTile(path.mid(17), forecastHour(request, now));
    }
    if (path.startsWith(QLatin1String("/wms-tiles/"))) {
        return wmsTile(path.mid(11), request, now);
    }
    return std::nullopt;
}

std::vector<const ScenarioStation*> ScenarioProducts::listed(const HttpRequest& request) const
{
    std::vector<const ScenarioStation*> stations;
    const QStringList ids = request.queryValue(u"stations").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        if (stations.size() >= kMaxStationsPerRequest) {
            break;
        }
        if (const ScenarioStation* station = m_scenario.station(id)) {
            if (std::find(stations.begin(), stations.end(), station) == stations.end()) {
                stations.push_back(station);
            }
        }
    }
    return stations;
}

std::optional<std::vector<const ScenarioStation*>> ScenarioProducts::around(const HttpRequest& request, double defaultRadiusNm) const
{
    const std::optional<double> lat = number(request.queryValue(u"lat"));
    const std::optional<double> lon = number(request.queryValue(u"lon"));
    const QString radiusText = request.queryValue(u"radius_nm");
    const std::optional<double> radius = radiusText.isEmpty() ? defaultRadiusNm : number(radiusText);
    if (!lat || !lon || !radius || std::abs(*lat) > 90 || std::abs(*lon) > 180 || *radius < 0) {
        return std::nullopt;
    }
    std::vector<const ScenarioStation*> stations = m_scenario.near(*lat, *lon, std::min(*radius, 500.0));
    if (stations.size() > kMaxStationsPerRequest) {
        stations.resize(kMaxStationsPerRequest);
    }
    return stations;
}

int ScenarioProducts::forecastHour(const HttpRequest& request, const QDateTime& now) const
{
    // The app counts forecast hours from the latest run, the one of the hour now.
    const std::optional<double> hour = number(request.queryValue(u"forecastHour"));
    const int base = m_scenario.hourAt(now);
    return hour ? std::clamp(base + static_cast<int>(std::clamp(*hour, 0.0, 48.0)), 0, WeatherModel::kHours - 1) : base;
}

std::optional<std::vector<const ScenarioStation*>> ScenarioProducts::asked(const HttpRequest& request, bool nearest) const
{
    return nearest ? around(request, 50) : std::optional(listed(request));
}

ServiceReply ScenarioProducts::metars(const HttpRequest& request, const QDateTime& now, bool nearest) const
{
    const auto stations = asked(request, nearest);
    if (!stations) {
        return badRequest(QStringLiteral("lat, lon and radius_nm must be numbers"));
    }
    QJsonArray data;
    for (const ScenarioStation* station : *stations) {
        data.append(m_scenario.metar(*station, now).json);
    }
    return WeatherApiService::envelope(data);
}

ServiceReply ScenarioProducts::tafs(const HttpRequest& request, bool nearest) const
{
    const auto stations = asked(request, nearest);
    if (!stations) {
        return badRequest(QStringLiteral("lat, lon and radius_nm must be numbers"));
    }
    QJsonArray data;
    for (const ScenarioStation* station : *stations) {
        if (const TafReport* taf = m_scenario.taf(*station)) {
            data.append(taf->json);
        }
    }
    return WeatherApiService::envelope(data);
}

ServiceReply ScenarioProducts::winds(const HttpRequest& request, const QDateTime& now) const
{
    const auto found = around(request, 100);
    const QString hoursText = request.queryValue(u"forecast_hours");
    const std::optional<double> hours = hoursText.isEmpty() ? 6.0 : number(hoursText);
    if (!found || !hours) {
        return badRequest(QStringLiteral("lat, lon, radius_nm and forecast_hours must be numbers"));
    }
    QJsonArray data;
    for (const ScenarioStation* station : *found) {
        if (station->forecasts) {
            // The forecast hours count from now: a day that began hours ago still forecasts ahead.
            const int period = m_scenario.hourAt(now) + static_cast<int>(std::clamp(*hours, 0.0, 48.0));
            data.append(GridProducts::windsAloft(m_scenario.model(), *station, period));
        }
    }
    return WeatherApiService::envelope(data);
}

ServiceReply ScenarioProducts::traffic(const HttpRequest& request, const QDateTime& now)
{
    const std::optional<double> lat = number(request.queryValue(u"lat"));
    const std::optional<double> lon = number(request.queryValue(u"lon"));
    const QString radiusText = request.queryValue(u"radius_nm");
    const std::optional<double> radius = radiusText.isEmpty() ? 30.0 : number(radiusText);
    if (!lat || !lon || !radius || std::abs(*lat) > 90 || std::abs(*lon) > 180 || *radius < 0) {
        return badRequest(QStringLiteral("lat, lon and radius_nm must be numbers"));
    }
    QJsonArray aircraft;
    for (const traffic_scene::AircraftState& a : traffic_scene::TrafficScene::bayArea().around(now.toMSecsSinceEpoch(), *lat, *lon, std::min(*radius, 250.0))) {
        aircraft.append(QJsonObject{{QStringLiteral("icao_address"), QStringLiteral("%1").arg(a.address, 6, 16, QLatin1Char('0')).toUpper()},
            {QStringLiteral("callsign"), a.callsign}, {QStringLiteral("aircraft_type"), a.type},
            {QStringLiteral("latitude"), std::round(a.latitude * 1e5) / 1e5}, {QStringLiteral("longitude"), std::round(a.longitude * 1e5) / 1e5},
            {QStringLiteral("altitude_ft"), std::round(a.altitudeFt)}, {QStringLiteral("ground_speed_kts"), std::round(a.groundSpeedKt)},
            {QStringLiteral("track_degrees"), std::round(a.trackDegrees)}, {QStringLiteral("vertical_speed_fpm"), std::round(a.verticalSpeedFpm / 64) * 64},
            {QStringLiteral("on_ground"), a.onGround}});
    }
    return jsonReply(200, QJsonObject{{QStringLiteral("aircraft"), aircraft}, {QStringLiteral("warming"), false}});
}

ServiceReply ScenarioProducts::sigmets(const QDateTime& now) const
{
    QJsonArray data;
    for (const Advisory& advisory : m_scenario.advisories()) {
        // Those in force and those issued for the coming hour, as the centres issue them; the
        // later periods are not written yet and the expired are gone.
        const QDateTime from = m_scenario.model().anchor().addSecs(3600LL * advisory.fromHour);
        const QDateTime to = m_scenario.model().anchor().addSecs(3600LL * advisory.toHour);
        if (from <= now.addSecs(kAdvisoryLeadSeconds) && to > now) {
            data.append(advisory.json);
        }
    }
    return WeatherApiService::envelope(data);
}

ServiceReply ScenarioProducts::outlook(const HttpRequest& request) const
{
    if (request.path.endsWith(QLatin1String("/all"))) {
        QJsonObject byDay;
        for (int day = 1; day <= 3; ++day) {
            byDay.insert(QStringLiteral("day%1").arg(day), Notices::convectiveOutlook(m_scenario.model(), day));
        }
        return WeatherApiService::envelope(byDay);
    }
    const std::optional<double> day = number(request.queryValue(u"day").isEmpty() ? QStringLiteral("1") : request.queryValue(u"day"));
    if (!day || *day < 1 || *day > 3 || *day != std::floor(*day)) {
        return WeatherApiService::envelopeError(404, QStringLiteral("No convective outlook is available"));
    }
    return WeatherApiService::envelope(Notices::convectiveOutlook(m_scenario.model(), static_cast<int>(*day)));
}

ServiceReply ScenarioProducts::tfrs(const HttpRequest& request, const QDateTime& now) const
{
    const std::optional<GridBox> box = bounds(request);
    if (!box) {
        return badRequest(QStringLiteral("the bounds must be numbers"));
    }
    QJsonArray data;
    for (const QJsonValue& tfr : Notices::tfrs(m_scenario.model())) {
        const double lat = tfr[QStringLiteral("centerLat")].toDouble(), lon = tfr[QStringLiteral("centerLon")].toDouble();
        const bool current = QDateTime::fromString(tfr[QStringLiteral("expireDate")].toString(), Qt::ISODate) > now;
        if (current && inside(*box, lat, lon)) {
            data.append(tfr);
        }
    }
    return WeatherApiService::envelope(data);
}

ServiceReply ScenarioProducts::notams(const HttpRequest& request, const QString& path, const QDateTime& now) const
{
    std::vector<QJsonObject> inForce;
    for (const QJsonValue& value : Notices::notams(m_scenario.model())) {
        if (QDateTime::fromString(value[QStringLiteral("effectiveEnd")].toString(), Qt::ISODate) > now) {
            inForce.push_back(value.toObject());
        }
    }
    const auto at = [&](const QString& location) {
        const QString wanted = location.trimmed().toUpper();
        QJsonArray found;
        for (const QJsonObject& notam : inForce) {
            if (!wanted.isEmpty() && (notam[QStringLiteral("location")].toString() == wanted || notam[QStringLiteral("icaoLocation")].toString() == wanted)) {
                found.append(notam);
            }
        }
        return found;
    };
    if (path == QLatin1String("/notams")) {
        return WeatherApiService::envelope(at(request.queryValue(u"location")));
    }
    if (path == QLatin1String("/notams/briefing")) {
        QJsonObject byLocation;
        const QStringList locations = request.queryValue(u"locations").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& location : locations.mid(0, kMaxStationsPerRequest)) {
            byLocation.insert(location.trimmed().toUpper(), at(location));
        }
        // The FDC NOTAMs go with every briefing.
        QJsonArray fdc;
        for (const QJsonObject& notam : inForce) {
            if (notam[QStringLiteral("classification")].toString() == QLatin1String("FDC")) {
                fdc.append(notam);
            }
        }
        byLocation.insert(QStringLiteral("FDC"), fdc);
        return WeatherApiService::envelope(byLocation);
    }
    if (path == QLatin1String("/notams/search")) {
        const QString query = request.queryValue(u"q").trimmed();
        const QString classification = request.queryValue(u"classification").toUpper();
        const QString feature = request.queryValue(u"feature").toUpper();
        QJsonArray found;
        for (const QJsonObject& notam : inForce) {
            const bool text = query.isEmpty() || notam[QStringLiteral("text")].toString().contains(query, Qt::CaseInsensitive)
                              || notam[QStringLiteral("location")].toString().contains(query, Qt::CaseInsensitive)
                              || notam[QStringLiteral("icaoLocation")].toString().contains(query, Qt::CaseInsensitive);
            if (text && (classification.isEmpty() || notam[QStringLiteral("classification")].toString() == classification)
                && (feature.isEmpty() || notam[QStringLiteral("feature")].toString() == feature)) {
                found.append(notam);
            }
        }
        return WeatherApiService::envelope(found);
    }
    return WeatherApiService::envelopeError(404, QStringLiteral("Not found"));
}

ServiceReply ScenarioProducts::pireps(const HttpRequest& request, const QDateTime& now) const
{
    const std::optional<GridBox> box = bounds(request);
    const QString hoursText = request.queryValue(u"hours");
    const std::optional<double> hours = hoursText.isEmpty() ? 2.0 : number(hoursText);
    if (!box || !hours) {
        return badRequest(QStringLiteral("hours and the bounds must be numbers"));
    }
    QJsonArray data;
    const int hour = m_scenario.hourAt(now);
    const int oldest = std::max(0, hour - std::clamp(static_cast<int>(std::ceil(*hours)) - 1, 0, WeatherModel::kHours));
    for (int h = hour; h >= oldest; --h) {
        for (const QJsonValue& report : Advisories::pilotReports(m_scenario.model(), h)) {
            const double lat = report[QStringLiteral("latitude")].toDouble(), lon = report[QStringLiteral("longitude")].toDouble();
            const QDateTime observed = QDateTime::fromString(report[QStringLiteral("observationTime")].toString(), Qt::ISODate);
            if (inside(*box, lat, lon) && observed <= now) {
                data.append(report);
            }
        }
    }
    return WeatherApiService::envelope(data);
}

ServiceReply ScenarioProducts::windGrid(const HttpRequest& request, const QDateTime& now) const
{
    const QStringList parts = request.queryValue(u"bbox").split(QLatin1Char(','));
    std::vector<double> values;
    for (const QString& part : parts) {
        if (const std::optional<double> value = number(part)) {
            values.push_back(*value);
        }
    }
    const QString level = request.queryValue(u"level").isEmpty() ? QStringLiteral("10m") : request.queryValue(u"level");
    if (values.size() != 4 || parts.size() != 4 || !GridProducts::levelAltitudeFt(level)) {
        return badRequest(QStringLiteral("bbox must be west,south,east,north and level one of 10m, 850mb, 700mb, 500mb, 300mb, 250mb"));
    }
    const auto grid = GridProducts::windGrid(m_scenario.model(), forecastHour(request, now), level, GridBox{values[0], values[1], values[2], values[3]});
    if (!grid) {
        return WeatherApiService::envelopeError(404, QStringLiteral("No wind data for this area"));
    }
    return jsonReply(200, *grid);
}

ServiceReply ScenarioProducts::cloudVis(const QString& hourText, const QDateTime& now) const
{
    // The hour asked counts from the run of the hour now, which the cycle header names.
    bool ok = false;
    const int run = m_scenario.hourAt(now);
    const int offset = hourText.toInt(&ok);
    const int hour = run + offset;
    if (!ok || offset < 0 || hour >= WeatherModel::kHours) {
        return WeatherApiService::envelopeError(404, QStringLiteral("No cloud and visibility grid for this hour"));
    }
    ServiceReply reply;
    reply.contentType = QByteArrayLiteral("application/octet-stream");
    reply.body = run == 0 ? m_scenario.cloudVisArchive(hour) : laterRunArchive(run, hour);
    reply.headers.append({QByteArrayLiteral("X-CloudVis-Cycle"), GridProducts::cycle(m_scenario.model(), run).toLatin1()});
    return reply;
}

QByteArray ScenarioProducts::laterRunArchive(int run, int hour) const
{
    const int key = run * WeatherModel::kHours + hour;
    {
        const std::lock_guard lock(m_archivesMutex);
        if (const auto it = m_laterRunArchives.constFind(key); it != m_laterRunArchives.constEnd()) {
            return *it;
        }
    }
    // Written outside the lock: two requests for the same one write the same bytes.
    QByteArray archive = GridProducts::cloudVisArchive(m_scenario.model(), hour, run);
    const std::lock_guard lock(m_archivesMutex);
    m_laterRunArchives.insert(key, archive);
    return archive;
}

ServiceReply ScenarioProducts::cloudVisPoint(const HttpRequest& request, const QDateTime& now) const
{
    const std::optional<double> lat = number(request.queryValue(u"lat"));
    const std::optional<double> lon = number(request.queryValue(u"lon"));
    if (!lat || !lon) {
        return badRequest(QStringLiteral("lat and lon must be numbers"));
    }
    QJsonObject body;
    if (m_scenario.model().region().contains(*lat, *lon)) {
        const SurfaceWeather w = m_scenario.model().at(forecastHour(request, now), *lat, *lon);
        body.insert(QStringLiteral("ceilingFt"), std::isnan(w.ceilingFt) ? QJsonValue() : QJsonValue(std::round(w.ceilingFt)));
        body.insert(QStringLiteral("visibilitySm"), std::round(w.visibilitySm * 100) / 100);
    }
    return jsonReply(200, body);
}

ServiceReply ScenarioProducts::radarTile(const QString& path, int hour) const
{
    static const QRegularExpression pattern(QStringLiteral("^([a-z_]+)/(\\d{1,2})/(\\d{1,7})/(\\d{1,7})\\.png$"));
    const QRegularExpressionMatch match = pattern.match(path);
    const std::optional<ImageryLayer> layer = match.hasMatch() ? TileRenderer::layerNamed(match.captured(1)) : std::nullopt;
    const int z = match.captured(2).toInt(), x = match.captured(3).toInt(), y = match.captured(4).toInt();
    if (!layer || z > 20 || x >= (1 << z) || y >= (1 << z)) {
        return WeatherApiService::envelopeError(404, QStringLiteral("Not found"));
    }
    return png(TileRenderer::render(m_scenario.model(), hour, *layer, MercatorBox::ofTile(z, x, y), 256, 256));
}

ServiceReply ScenarioProducts::wmsTile(const QString& id, const HttpRequest& request, const QDateTime& now) const
{
    const QString layers = request.queryValue(u"LAYERS");
    const std::optional<ImageryLayer> layer = TileRenderer::layerNamed(id);
    const QStringList box = request.queryValue(u"BBOX").split(QLatin1Char(','));
    const std::optional<double> width = number(request.queryValue(u"WIDTH"));
    const std::optional<double> height = number(request.queryValue(u"HEIGHT"));
    std::vector<double> corners;
    for (const QString& part : box) {
        if (const std::optional<double> value = number(part)) {
            corners.push_back(*value);
        }
    }
    if (!layer || corners.size() != 4 || !width || !height || *width < 1 || *height < 1 || *width > kMaxTilePixels || *height > kMaxTilePixels
        || !(corners[0] < corners[2]) || !(corners[1] < corners[3])) {
        return WeatherApiService::envelopeError(400, QStringLiteral("A WMS GetMap request needs a known layer, BBOX, WIDTH and HEIGHT"));
    }
    // Forecast layers name their offset in minutes from now: "refd_0120".
    int hour = m_scenario.hourAt(now);
    static const QRegularExpression offset(QStringLiteral("_(\\d{4})$"));
    if (const QRegularExpressionMatch match = offset.match(layers); match.hasMatch()) {
        hour = std::clamp(hour + match.captured(1).toInt() / 60, 0, WeatherModel::kHours - 1);
    }
    return png(TileRenderer::render(m_scenario.model(), hour, *layer, MercatorBox{corners[0], corners[1], corners[2], corners[3]},
        static_cast<int>(*width), static_cast<int>(*height)));
}

} // namespace qm::services
