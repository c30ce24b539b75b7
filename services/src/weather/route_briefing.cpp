#include "weather/route_briefing.h"

#include "scenario/advisories.h"
#include "scenario/grid_products.h"
#include "scenario/notices.h"
#include "weather/briefing_pdf.h"

#include <QJsonArray>

#include <cmath>

namespace qm::services {
namespace {

constexpr double kCorridorNm = 25;

// The distance of a point from the segment between two others, in nautical miles, on a plane
// laid at the segment's latitude (ample for a briefing corridor).
double offRouteNm(const ScenarioStation& a, const ScenarioStation& b, double latitude, double longitude)
{
    const double k = std::cos((a.latitude + b.latitude) / 2 * M_PI / 180);
    const double ax = a.longitude * k, ay = a.latitude, bx = b.longitude * k, by = b.latitude, px = longitude * k, py = latitude;
    const double vx = bx - ax, vy = by - ay;
    const double length = vx * vx + vy * vy;
    const double t = length > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy)) * 60;
}

bool crosses(const Advisory& advisory, const ScenarioStation& a, const ScenarioStation& b)
{
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        if (Advisories::contains(advisory.outline, a.latitude + t * (b.latitude - a.latitude), a.longitude + t * (b.longitude - a.longitude))) {
            return true;
        }
    }
    return false;
}

QJsonObject textRecord(const QString& text, const QString& location, const QString& summary, bool review)
{
    return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("locationSummary"), location},
        {QStringLiteral("ngbSummarizationInformation"),
            QJsonObject{{QStringLiteral("summaryText"), summary}, {QStringLiteral("passingSeverity"), review ? QStringLiteral("RED") : QStringLiteral("GREEN")}}}};
}

QJsonObject notamRecord(const QJsonObject& notam)
{
    return QJsonObject{{QStringLiteral("notamNumber"), notam.value(QStringLiteral("notamNumber"))},
        {QStringLiteral("notamLocation"), notam.value(QStringLiteral("location"))},
        {QStringLiteral("notamTextPlainText"), notam.value(QStringLiteral("fullText"))}};
}

// Every text of a briefing section, in order: reports, forecasts, advisories, notices.
void textsOf(const QJsonValue& value, QStringList& texts)
{
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            if (item.isString()) {
                texts.append(item.toString());
            } else {
                textsOf(item, texts);
            }
        }
        return;
    }
    const QJsonObject object = value.toObject();
    if (object.contains(QStringLiteral("directionSpeedTemp"))) {
        texts.append(object.value(QStringLiteral("altitude")).toString().rightJustified(6) + QStringLiteral(" ft  ")
                     + object.value(QStringLiteral("directionSpeedTemp")).toString());
        return;
    }
    for (const char* key : {"position", "icaoLocation"}) {
        if (object.value(QLatin1String(key)).isString()) {
            texts.append(object.value(QLatin1String(key)).toString() + QLatin1Char(':'));
        }
    }
    for (const char* key : {"text", "notamTextPlainText"}) {
        if (object.value(QLatin1String(key)).isString()) {
            texts.append(object.value(QLatin1String(key)).toString());
        }
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject() || it.value().isArray()) {
            if (it.key() != QLatin1String("ngbSummarizationInformation")) {
                textsOf(it.value(), texts);
            }
        }
    }
}

} // namespace

std::optional<QByteArray> RouteBriefing::pdf(const WeatherScenario& scenario, const QJsonObject& fields, const QDateTime& now)
{
    const QJsonObject answer = make(scenario, fields, now);
    if (answer.value(QStringLiteral("returnStatus")) != QJsonValue(true)) {
        return std::nullopt;
    }
    const QJsonObject briefing = answer.value(QStringLiteral("ngbweatherBriefing")).toObject();
    static const std::pair<const char*, const char*> kSections[] = {
        {"wst", "Convective SIGMETs"}, {"ifr", "AIRMET Sierra (IFR)"}, {"turbolo", "AIRMET Tango (turbulence)"}, {"icing", "AIRMET Zulu (icing)"},
        {"tfr", "Temporary flight restrictions"}, {"convectiveOutlook", "Convective outlook"}, {"metar", "Current conditions (METAR)"},
        {"pirep", "Pilot reports"}, {"taf", "Terminal forecasts (TAF)"}, {"fb", "Winds and temperatures aloft"},
        {"ntmdep", "NOTAMs: departure"}, {"ntmdest", "NOTAMs: destination"}, {"ntmgenfdc", "NOTAMs: FDC"}};
    std::vector<BriefingPdf::Section> sections;
    for (const auto& [key, heading] : kSections) {
        QStringList texts;
        textsOf(briefing.value(QLatin1String(key)), texts);
        if (texts.isEmpty()) {
            texts.append(QStringLiteral("None."));
        }
        sections.push_back({QString::fromLatin1(heading), texts});
    }
    const QString title = QStringLiteral("Route briefing %1 to %2, made %3  (local services: made-up demonstration weather, not for navigation)")
                              .arg(fields.value(QStringLiteral("departure")).toString().toUpper(), fields.value(QStringLiteral("destination")).toString().toUpper(),
                                   now.toUTC().toString(QStringLiteral("yyyy-MM-dd HHmm'Z'")));
    return BriefingPdf::write(title, sections);
}

QJsonObject RouteBriefing::make(const WeatherScenario& scenario, const QJsonObject& fields, const QDateTime& now)
{
    const ScenarioStation* departure = scenario.station(fields.value(QStringLiteral("departure")).toString());
    const ScenarioStation* destination = scenario.station(fields.value(QStringLiteral("destination")).toString());
    if (!departure || !destination) {
        return QJsonObject{{QStringLiteral("returnStatus"), false},
            {QStringLiteral("returnMessage"), QJsonArray{QStringLiteral("A briefing needs a departure and a destination Flight Service knows")}}};
    }
    const WeatherModel& model = scenario.model();
    QDateTime etd = QDateTime::fromString(fields.value(QStringLiteral("departureInstant")).toString(), Qt::ISODateWithMs);
    if (!etd.isValid()) {
        etd = now;
    }
    const int hour = scenario.hourAt(std::max(now, etd.toUTC()));

    // The airports along the way, in order from the departure.
    std::vector<std::pair<double, const ScenarioStation*>> enroute;
    for (const ScenarioStation& station : scenario.stations()) {
        if (&station != departure && &station != destination && offRouteNm(*departure, *destination, station.latitude, station.longitude) <= kCorridorNm) {
            enroute.emplace_back(WeatherScenario::distanceNm(departure->latitude, departure->longitude, station.latitude, station.longitude), &station);
        }
    }
    std::sort(enroute.begin(), enroute.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const auto metarEntry = [&](const ScenarioStation& station) {
        // Observations are the latest there are now; only the forecasts look to the departure.
        const MetarReport& report = scenario.metar(station, now);
        return QJsonObject{{QStringLiteral("airportId"), station.id},
            {QStringLiteral("currentMetar"), QJsonObject{{QStringLiteral("text"), report.rawText}, {QStringLiteral("condition"), report.flightCategory}}}};
    };
    QJsonArray enrouteMetars;
    QJsonArray tafs;
    QJsonArray winds;
    const auto addForecasts = [&](const ScenarioStation& station) {
        if (const TafReport* taf = scenario.taf(station)) {
            tafs.append(QJsonObject{{QStringLiteral("icaoLocation"), station.id}, {QStringLiteral("tafData"), QJsonArray{QJsonObject{{QStringLiteral("text"), taf->rawText}}}}});
        }
        if (station.forecasts) {
            QJsonArray rows;
            for (const QJsonValue& level : GridProducts::windsAloft(model, station, std::clamp(hour, 6, 12)).value(QStringLiteral("levels")).toArray()) {
                const QJsonObject l = level.toObject();
                const QString direction = l.contains(QStringLiteral("windDirDegrees")) ? QStringLiteral("%1").arg(l.value(QStringLiteral("windDirDegrees")).toInt(), 3, 10, QLatin1Char('0')) : QStringLiteral("L/V");
                const QString temperature = l.contains(QStringLiteral("temperatureC")) ? QStringLiteral(" %1C").arg(l.value(QStringLiteral("temperatureC")).toInt()) : QString();
                rows.append(QJsonObject{{QStringLiteral("altitude"), QString::number(l.value(QStringLiteral("altitudeFt")).toInt())},
                    {QStringLiteral("directionSpeedTemp"), direction + QStringLiteral("@") + QString::number(l.value(QStringLiteral("windSpeedKt")).toInt()) + QStringLiteral("KT") + temperature}});
            }
            winds.append(QJsonObject{{QStringLiteral("position"), station.id.mid(1)}, {QStringLiteral("windData"), rows}});
        }
    };
    addForecasts(*departure);
    for (const auto& [distance, station] : enroute) {
        enrouteMetars.append(metarEntry(*station));
        addForecasts(*station);
    }
    addForecasts(*destination);

    QJsonArray ifr, icing, turbulence, convective;
    for (const Advisory& advisory : scenario.advisories()) {
        if (advisory.toHour <= hour || !crosses(advisory, *departure, *destination)) {
            continue;
        }
        const QString summary = QStringLiteral("%1 %2 along the route until %3Z")
                                    .arg(advisory.type, advisory.hazard, model.anchor().addSecs(3600LL * advisory.toHour).toString(QStringLiteral("HHmm")));
        const QJsonObject record = textRecord(advisory.json.value(QStringLiteral("rawText")).toString(), QStringLiteral("Along route"), summary,
                                              advisory.hazard == QLatin1String("CONVECTIVE") || advisory.hazard == QLatin1String("IFR"));
        QJsonArray& list = advisory.hazard == QLatin1String("IFR") ? ifr : advisory.hazard == QLatin1String("ICE") ? icing
                           : advisory.hazard == QLatin1String("TURB") ? turbulence : convective;
        list.append(record);
    }
    QJsonArray restrictions;
    for (const QJsonValue& tfr : Notices::tfrs(model)) {
        if (offRouteNm(*departure, *destination, tfr[QStringLiteral("centerLat")].toDouble(), tfr[QStringLiteral("centerLon")].toDouble())
            <= kCorridorNm + tfr[QStringLiteral("radiusNm")].toDouble()) {
            restrictions.append(textRecord(tfr[QStringLiteral("description")].toString(), tfr[QStringLiteral("city")].toString(),
                QStringLiteral("TFR %1: %2").arg(tfr[QStringLiteral("notamNumber")].toString(), tfr[QStringLiteral("description")].toString()), true));
        }
    }
    QJsonArray pireps;
    for (const QJsonValue& report : Advisories::pilotReports(model, hour)) {
        if (offRouteNm(*departure, *destination, report[QStringLiteral("latitude")].toDouble(), report[QStringLiteral("longitude")].toDouble()) <= kCorridorNm) {
            pireps.append(QJsonObject{{QStringLiteral("text"), report[QStringLiteral("rawText")]}});
        }
    }
    const auto notamsAt = [&](const ScenarioStation& station, const QString& heading) {
        QJsonArray records;
        for (const QJsonValue& notam : Notices::notams(model)) {
            if (notam[QStringLiteral("icaoLocation")].toString() == station.id) {
                records.append(notamRecord(notam.toObject()));
            }
        }
        return QJsonObject{{QStringLiteral("notamSection"), QJsonArray{QJsonObject{{QStringLiteral("sectionHeading"), heading}, {QStringLiteral("notamRecord"), records}}}}};
    };
    QJsonArray fdc;
    for (const QJsonValue& notam : Notices::notams(model)) {
        if (notam[QStringLiteral("classification")].toString() == QLatin1String("FDC")) {
            fdc.append(notamRecord(notam.toObject()));
        }
    }
    QJsonArray dayOne;
    for (const QJsonValue& area : Notices::convectiveOutlook(model, 1).value(QStringLiteral("riskAreas")).toArray()) {
        dayOne.append(area[QStringLiteral("label")].toString() + QStringLiteral(" of thunderstorms over northern California today"));
    }

    const QJsonObject briefing{
        {QStringLiteral("metar"), QJsonObject{{QStringLiteral("metarSection"),
                                      QJsonArray{QJsonObject{{QStringLiteral("sectionHeading"), QStringLiteral("Departure")}, {QStringLiteral("metars"), QJsonArray{metarEntry(*departure)}}},
                                          QJsonObject{{QStringLiteral("sectionHeading"), QStringLiteral("Enroute")}, {QStringLiteral("metars"), enrouteMetars}},
                                          QJsonObject{{QStringLiteral("sectionHeading"), QStringLiteral("Destination")}, {QStringLiteral("metars"), QJsonArray{metarEntry(*destination)}}}}}}},
        {QStringLiteral("taf"), QJsonObject{{QStringLiteral("terminalAreaForecast"), tafs}}},
        {QStringLiteral("fb"), QJsonObject{{QStringLiteral("windsAloft"), QJsonArray{QJsonObject{{QStringLiteral("effectiveDayTime"), model.anchor().toString(QStringLiteral("ddHHmm'Z'"))}, {QStringLiteral("windsAloftData"), winds}}}}}},
        {QStringLiteral("ifr"), QJsonObject{{QStringLiteral("airmetList"), ifr}}},
        {QStringLiteral("icing"), QJsonObject{{QStringLiteral("airmetList"), icing}}},
        {QStringLiteral("turbolo"), QJsonObject{{QStringLiteral("airmetList"), turbulence}}},
        {QStringLiteral("wst"), QJsonObject{{QStringLiteral("convectiveSigmetList"), convective}}},
        {QStringLiteral("tfr"), QJsonObject{{QStringLiteral("temporaryFlightRestrictionList"), restrictions}}},
        {QStringLiteral("pirep"), QJsonObject{{QStringLiteral("pirep"), pireps}}},
        {QStringLiteral("convectiveOutlook"), QJsonObject{{QStringLiteral("dayOneList"), dayOne}}},
        {QStringLiteral("ntmdep"), notamsAt(*departure, departure->id)},
        {QStringLiteral("ntmdest"), notamsAt(*destination, destination->id)},
        {QStringLiteral("ntmgenfdc"), QJsonObject{{QStringLiteral("generalFdcNotam"), QJsonArray{QJsonObject{{QStringLiteral("sectionHeading"), QStringLiteral("noSectionHeading")}, {QStringLiteral("notamRecord"), fdc}}}}}},
    };
    return QJsonObject{{QStringLiteral("returnStatus"), true}, {QStringLiteral("ngbweatherBriefing"), briefing}};
}

} // namespace qm::services
