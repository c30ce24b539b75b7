#include "scenario/taf_writer.h"

#include "scenario/report_groups.h"

#include <QJsonArray>

#include <cmath>

namespace qm::services {
namespace {

struct HourConditions {
    SurfaceWeather weather;
    ReportedWind wind;
    ReportedVisibility visibility;
    ReportedSky sky;
    QStringList phenomena;
    QString category;
    bool storm = false;
    bool stormNear = false;
};

HourConditions conditionsAt(const WeatherModel& model, const ScenarioStation& station, int hour)
{
    HourConditions c;
    c.weather = model.at(hour, station.latitude, station.longitude);
    c.wind = ReportGroups::wind(c.weather);
    c.visibility = ReportGroups::visibility(c.weather.visibilitySm, true);
    c.sky = ReportGroups::sky(c.weather);
    c.phenomena = ReportGroups::weather(c.weather);
    c.category = ReportGroups::flightCategory(c.sky.ceilingFt, c.visibility.miles);
    c.storm = c.weather.convective;
    c.stormNear = !c.storm && model.stormWithin(hour, station.latitude, station.longitude, 20);
    return c;
}

// Whether an hour's prevailing weather differs enough from a group's to begin a new one.
bool changes(const HourConditions& group, const HourConditions& hour)
{
    if (group.category != hour.category || (group.weather.precipMmH >= 0.25) != (hour.weather.precipMmH >= 0.25)) {
        return true;
    }
    if (std::abs(group.wind.speedKt - hour.wind.speedKt) >= 8) {
        return true;
    }
    if (group.wind.directionDegrees && hour.wind.directionDegrees && hour.wind.speedKt >= 8) {
        const int turn = std::abs(*group.wind.directionDegrees - *hour.wind.directionDegrees) % 360;
        return std::min(turn, 360 - turn) >= 40;
    }
    return false;
}

QString span(const QDateTime& from, const QDateTime& to)
{
    // A period ending at midnight ends at hour 24 of the day before.
    const QDateTime end = to.toUTC();
    const QString endText = end.time().hour() == 0
        ? QString::number(end.addDays(-1).date().day()).rightJustified(2, QLatin1Char('0')) + QStringLiteral("24")
        : ReportGroups::dayHour(end);
    return ReportGroups::dayHour(from) + QLatin1Char('/') + endText;
}

QJsonObject groupJson(const QDateTime& from, const QDateTime& to, const QString& indicator, int probability, const HourConditions& c,
                      bool withWind)
{
    QJsonObject json{{QStringLiteral("fromTime"), from.toString(Qt::ISODate)}, {QStringLiteral("toTime"), to.toString(Qt::ISODate)},
        {QStringLiteral("visibilityMi"), c.visibility.miles}, {QStringLiteral("flightCategory"), c.category},
        {QStringLiteral("clouds"), c.sky.json()}, {QStringLiteral("weatherPhenomena"), QJsonArray::fromStringList(c.phenomena)}};
    if (!indicator.isEmpty()) {
        json.insert(QStringLiteral("changeIndicator"), indicator);
    }
    if (probability > 0) {
        json.insert(QStringLiteral("probability"), probability);
    }
    if (withWind) {
        json.insert(QStringLiteral("windSpeedKt"), c.wind.speedKt);
        if (c.wind.directionDegrees) {
            json.insert(QStringLiteral("windDirDegrees"), *c.wind.directionDegrees);
        }
        if (c.wind.gustKt) {
            json.insert(QStringLiteral("windGustKt"), *c.wind.gustKt);
        }
    }
    return json;
}

QString groupText(const HourConditions& c, bool withWind)
{
    QStringList groups;
    if (withWind) {
        groups.append(c.wind.group);
    }
    groups.append(c.visibility.group);
    groups += c.phenomena;
    groups += c.sky.groups.first() == QLatin1String("CLR") ? QStringList{QStringLiteral("SKC")} : c.sky.groups;
    return groups.join(QLatin1Char(' '));
}

} // namespace

TafReport TafWriter::write(const WeatherModel& model, const ScenarioStation& station)
{
    const int last = WeatherModel::kHours - 1;
    std::vector<HourConditions> hours;
    for (int h = 0; h < last; ++h) {
        hours.push_back(conditionsAt(model, station, h));
    }
    const QDateTime start = model.anchor().toUTC();
    const QDateTime end = start.addSecs(3600LL * last);
    const QDateTime issued = start.addSecs(-40 * 60);
    const auto time = [&](int hour) { return start.addSecs(3600LL * hour); };

    // The prevailing groups: the first hour as it is, then an FM group at every change that is
    // not a passing thunderstorm.
    std::vector<int> starts{0};
    for (int h = 1; h < last; ++h) {
        if (!hours[h].storm && changes(hours[starts.back()], hours[h])) {
            starts.push_back(h);
        }
    }
    QStringList lines{QStringLiteral("TAF ") + station.id + QLatin1Char(' ') + ReportGroups::dayTime(issued) + QStringLiteral("Z ") + span(start, end)
                      + QLatin1Char(' ') + groupText(hours[0], true)};
    QJsonArray forecasts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const int from = starts[i];
        const int to = i + 1 < starts.size() ? starts[i + 1] : last;
        const HourConditions& base = hours[static_cast<std::size_t>(from)];
        if (i > 0) {
            lines.append(QStringLiteral("FM") + ReportGroups::dayTime(time(from)) + QLatin1Char(' ') + groupText(base, true));
        }
        forecasts.append(groupJson(time(from), time(to), i > 0 ? QStringLiteral("FM") : QString(), 0, base, true));
        // Thunderstorms over the field and nearby within the group, each run of hours once.
        for (int h = from; h < to; ++h) {
            const bool storm = hours[h].storm && h != from;
            const bool near = hours[h].stormNear;
            if (!storm && !near) {
                continue;
            }
            int runEnd = h + 1;
            while (runEnd < to && (storm ? hours[runEnd].storm : hours[runEnd].stormNear && !hours[runEnd].storm)) {
                ++runEnd;
            }
            if (storm) {
                HourConditions worst = hours[h];
                for (int k = h; k < runEnd; ++k) {
                    if (hours[k].visibility.miles < worst.visibility.miles) {
                        worst = hours[k];
                    }
                }
                lines.append(QStringLiteral("TEMPO ") + span(time(h), time(runEnd)) + QLatin1Char(' ') + groupText(worst, false));
                forecasts.append(groupJson(time(h), time(runEnd), QStringLiteral("TEMPO"), 0, worst, false));
            } else {
                HourConditions possible = hours[h];
                possible.phenomena = QStringList{QStringLiteral("TSRA")};
                possible.visibility = ReportGroups::visibility(3, true);
                possible.sky = ReportGroups::sky([&] {
                    SurfaceWeather w = possible.weather;
                    w.cloudBaseFt = 2500;
                    w.cloudOctas = 6;
                    w.convective = true;
                    w.ceilingFt = 2500;
                    return w;
                }());
                possible.category = ReportGroups::flightCategory(possible.sky.ceilingFt, possible.visibility.miles);
                lines.append(QStringLiteral("PROB30 ") + span(time(h), time(runEnd)) + QLatin1Char(' ') + groupText(possible, false));
                forecasts.append(groupJson(time(h), time(runEnd), QStringLiteral("PROB"), 30, possible, false));
            }
            h = runEnd - 1;
        }
    }
    TafReport report;
    report.stationId = station.id;
    report.rawText = lines.join(QStringLiteral("\n     "));
    report.json = QJsonObject{{QStringLiteral("stationId"), station.id},
        {QStringLiteral("rawText"), report.rawText},
        {QStringLiteral("issueTime"), issued.toString(Qt::ISODate)},
        {QStringLiteral("bulletinTime"), issued.toString(Qt::ISODate)},
        {QStringLiteral("validFrom"), start.toString(Qt::ISODate)},
        {QStringLiteral("validTo"), end.toString(Qt::ISODate)},
        {QStringLiteral("latitude"), station.latitude},
        {QStringLiteral("longitude"), station.longitude},
        {QStringLiteral("elevationM"), std::round(station.elevationFt * kMetresPerFoot * 10) / 10},
        {QStringLiteral("forecasts"), forecasts}};
    return report;
}

} // namespace qm::services
