#include "scenario/notices.h"

#include "scenario/report_groups.h"

#include <QJsonValue>

#include <cmath>
#include <numbers>

namespace qm::services {
namespace {

QJsonObject polygon(const QJsonArray& ring) { return QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), QJsonArray{ring}}}; }

// A closed ring around a centre: an ellipse stretched along the front's path.
QJsonArray ellipse(double lat, double lon, double northSouthDeg, double eastWestDeg)
{
    QJsonArray ring;
    for (int bearing = 0; bearing <= 360; bearing += 20) {
        const double radians = bearing * std::numbers::pi / 180;
        ring.append(QJsonArray{std::round((lon + eastWestDeg * std::sin(radians)) * 1000) / 1000, std::round((lat + northSouthDeg * std::cos(radians)) * 1000) / 1000});
    }
    return ring;
}

QJsonArray circle(double lat, double lon, double radiusNm)
{
    return ellipse(lat, lon, radiusNm / 60, radiusNm / 60 / std::cos(lat * std::numbers::pi / 180));
}

QString iso(const WeatherModel& model, double hours) { return model.anchor().addSecs(static_cast<qint64>(hours * 3600)).toString(Qt::ISODate); }

QJsonObject notam(const WeatherModel& model, const QString& number, const QString& location, const QString& classification, const QString& feature,
                  double fromHours, double toHours, const QString& text)
{
    const QString icao = location.size() == 3 ? QLatin1Char('K') + location : location;
    return QJsonObject{{QStringLiteral("notamNumber"), number},
        {QStringLiteral("nmsId"), QStringLiteral("%1").arg(qHash(number) % 100000000, 8, 10, QLatin1Char('0'))},
        {QStringLiteral("location"), location},
        {QStringLiteral("icaoLocation"), icao},
        {QStringLiteral("classification"), classification},
        {QStringLiteral("feature"), feature},
        {QStringLiteral("effectiveStart"), iso(model, fromHours)},
        {QStringLiteral("effectiveEnd"), iso(model, toHours)},
        {QStringLiteral("issued"), iso(model, fromHours - 20)},
        {QStringLiteral("lastUpdated"), iso(model, fromHours - 20)},
        {QStringLiteral("text"), text},
        {QStringLiteral("fullText"), QStringLiteral("!%1 %2 %3 %4-%5").arg(location, number, text, ReportGroups::dayTime(model.anchor().addSecs(static_cast<qint64>(fromHours * 3600))),
                                         ReportGroups::dayTime(model.anchor().addSecs(static_cast<qint64>(toHours * 3600))))}};
}

} // namespace

QJsonObject Notices::convectiveOutlook(const WeatherModel& model, int day)
{
    QJsonArray areas;
    const QDateTime anchor = model.anchor().toUTC();
    // A convective day runs 12Z to 12Z.
    QDateTime start(anchor.date(), QTime(12, 0), Qt::UTC);
    if (anchor.time().hour() < 12) {
        start = start.addDays(-1);
    }
    start = start.addDays(day - 1);
    const auto area = [&](const char* risk, const char* label, const QJsonArray& ring) {
        areas.append(QJsonObject{{QStringLiteral("risk"), QLatin1String(risk)}, {QStringLiteral("label"), QLatin1String(label)}, {QStringLiteral("geometry"), polygon(ring)}});
    };
    if (day == 1) {
        // Along where the front stands over the day, and tighter around its middle.
        const double lat = model.lowLatitude(9) - 2.2;
        const double lon = model.frontLongitude(9, lat) + 0.4;
        area("TSTM", "General Thunderstorms", ellipse(lat, lon, 2.6, 2.4));
        area("MRGL", "Marginal Risk", ellipse(lat + 0.3, lon + 0.2, 1.5, 1.2));
        area("SLGT", "Slight Risk", ellipse(lat + 0.4, lon + 0.3, 0.7, 0.6));
    } else {
        const double lat = model.lowLatitude(18 + 24 * (day - 1)) - 2.5;
        const double lon = model.frontLongitude(18 + 24 * (day - 1), lat) - 1.0 * (day - 1);
        area("TSTM", "General Thunderstorms", ellipse(lat, lon, 2.0, 2.5));
        if (day == 2) {
            area("MRGL", "Marginal Risk", ellipse(lat, lon, 1.0, 1.2));
        }
    }
    return QJsonObject{{QStringLiteral("day"), day},
        {QStringLiteral("issueTime"), start.addSecs(-6 * 3600).toString(Qt::ISODate)},
        {QStringLiteral("validFrom"), start.toString(Qt::ISODate)},
        {QStringLiteral("validTo"), start.addDays(1).toString(Qt::ISODate)},
        {QStringLiteral("riskAreas"), areas}};
}

QJsonArray Notices::tfrs(const WeatherModel& model)
{
    // A game at the stadium in Santa Clara, and a visit to Sacramento.
    return QJsonArray{
        QJsonObject{{QStringLiteral("notamNumber"), QStringLiteral("6/4321")}, {QStringLiteral("facility"), QStringLiteral("ZOA")},
            {QStringLiteral("effectiveDate"), iso(model, 4)}, {QStringLiteral("expireDate"), iso(model, 8)},
            {QStringLiteral("tfrType"), QStringLiteral("Special Events")}, {QStringLiteral("city"), QStringLiteral("SANTA CLARA")},
            {QStringLiteral("state"), QStringLiteral("CA")}, {QStringLiteral("altitudeLowFt"), 0}, {QStringLiteral("altitudeHighFt"), 3000},
            {QStringLiteral("radiusNm"), 3}, {QStringLiteral("centerLat"), 37.4030}, {QStringLiteral("centerLon"), -121.9700},
            {QStringLiteral("geometry"), polygon(circle(37.4030, -121.9700, 3))},
            {QStringLiteral("description"), QStringLiteral("SANTA CLARA, CA, Thursday, Stadium, 3 NMR SFC-3000FT AGL")}},
        QJsonObject{{QStringLiteral("notamNumber"), QStringLiteral("6/5678")}, {QStringLiteral("facility"), QStringLiteral("ZOA")},
            {QStringLiteral("effectiveDate"), iso(model, 10)}, {QStringLiteral("expireDate"), iso(model, 16)},
            {QStringLiteral("tfrType"), QStringLiteral("Security")}, {QStringLiteral("city"), QStringLiteral("SACRAMENTO")},
            {QStringLiteral("state"), QStringLiteral("CA")}, {QStringLiteral("altitudeLowFt"), 0}, {QStringLiteral("altitudeHighFt"), 17999},
            {QStringLiteral("radiusNm"), 10}, {QStringLiteral("centerLat"), 38.5766}, {QStringLiteral("centerLon"), -121.4932},
            {QStringLiteral("geometry"), polygon(circle(38.5766, -121.4932, 10))},
            {QStringLiteral("description"), QStringLiteral("SACRAMENTO, CA, VIP movement, 10 NMR SFC-17999FT MSL")}},
    };
}

QJsonArray Notices::notams(const WeatherModel& model)
{
    return QJsonArray{
        notam(model, QStringLiteral("12/045"), QStringLiteral("OAK"), QStringLiteral("DOMESTIC"), QStringLiteral("RWY"), -2, 30,
            QStringLiteral("RWY 12/30 CLSD")),
        notam(model, QStringLiteral("12/052"), QStringLiteral("HWD"), QStringLiteral("DOMESTIC"), QStringLiteral("RWY"), -30, 48,
            QStringLiteral("RWY 10L/28R EDGE LGT OUT OF SERVICE")),
        notam(model, QStringLiteral("12/018"), QStringLiteral("SAC"), QStringLiteral("DOMESTIC"), QStringLiteral("NAV"), -5, 72,
            QStringLiteral("NAV VOR/DME SAC 115.20 UNSERVICEABLE")),
        notam(model, QStringLiteral("12/061"), QStringLiteral("SJC"), QStringLiteral("DOMESTIC"), QStringLiteral("OBST"), -10, 240,
            QStringLiteral("OBST CRANE (ASN 2026-AWP-1234-NRA) 372150N1215530W (1.2NM SE SJC) 310FT (285FT AGL) FLAGGED AND LGTD")),
        notam(model, QStringLiteral("6/4321"), QStringLiteral("ZOA"), QStringLiteral("FDC"), QStringLiteral("AIRSPACE"), 4, 8,
            QStringLiteral("CA..AIRSPACE SANTA CLARA, CA..TEMPORARY FLIGHT RESTRICTIONS WI AN AREA DEFINED AS 3NM RADIUS OF 372411N1215812W SFC-3000FT AGL")),
        notam(model, QStringLiteral("6/5678"), QStringLiteral("ZOA"), QStringLiteral("FDC"), QStringLiteral("AIRSPACE"), 10, 16,
            QStringLiteral("CA..AIRSPACE SACRAMENTO, CA..TEMPORARY FLIGHT RESTRICTIONS FOR VIP MOVEMENT WI 10NM RADIUS OF 383436N1212936W SFC-17999FT MSL")),
    };
}

} // namespace qm::services
