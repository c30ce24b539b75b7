#include "scenario/metar_writer.h"

#include "scenario/report_groups.h"

#include <QJsonArray>

#include <cmath>

namespace qm::services {
namespace {

constexpr double kInHgPerMb = 0.0295299830714;

QString temperatureGroup(int celsius)
{
    const QString digits = QString::number(std::abs(celsius)).rightJustified(2, QLatin1Char('0'));
    return celsius < 0 ? QLatin1Char('M') + digits : digits;
}

// The remarks' exact temperature group: a sign digit and tenths.
QString tenthsGroup(double celsius)
{
    const int tenths = static_cast<int>(std::lround(std::abs(celsius) * 10));
    return QString(celsius < 0 && tenths > 0 ? QLatin1Char('1') : QLatin1Char('0')) + QString::number(tenths).rightJustified(3, QLatin1Char('0'));
}

} // namespace

MetarReport MetarWriter::write(const WeatherModel& model, const ScenarioStation& station, int hour, const QDateTime& observed, bool speci)
{
    const SurfaceWeather w = model.at(hour, station.latitude, station.longitude);
    const double elevationKft = station.elevationFt / 1000;
    // Temperature falls with the station's height; the dew point a little more slowly.
    const double temp = std::round((w.tempC - 2.0 * elevationKft) * 10) / 10;
    const double dew = std::min(temp, std::round((w.dewpointC - 1.2 * elevationKft) * 10) / 10);
    const double seaLevelMb = std::round(w.pressureMb * 10) / 10;
    const int altimeterHundredths = static_cast<int>(std::lround(seaLevelMb * kInHgPerMb * 100));

    const ReportedWind wind = ReportGroups::wind(w);
    const ReportedVisibility visibility = ReportGroups::visibility(w.visibilitySm, false);
    const ReportedSky sky = ReportGroups::sky(w);
    const QStringList weather = ReportGroups::weather(w);

    QStringList remarks{QStringLiteral("AO2")};
    if (w.convective) {
        remarks.append(QStringLiteral("CB OHD MOV E"));
    } else if (model.stormWithin(hour, station.latitude, station.longitude, 25)) {
        remarks.append(QStringLiteral("LTG DSNT"));
    }
    remarks.append(QStringLiteral("SLP") + QString::number(static_cast<int>(std::lround(seaLevelMb * 10)) % 1000).rightJustified(3, QLatin1Char('0')));
    if (w.precipMmH >= 0.25) {
        const int hundredths = std::max(1, static_cast<int>(std::lround(w.precipMmH / 25.4 * 100)));
        remarks.append(QLatin1Char('P') + QString::number(hundredths).rightJustified(4, QLatin1Char('0')));
    }
    remarks.append(QLatin1Char('T') + tenthsGroup(temp) + tenthsGroup(dew));

    const int roundedTemp = static_cast<int>(std::lround(temp));
    const int roundedDew = std::min(roundedTemp, static_cast<int>(std::lround(dew)));
    QStringList groups{speci ? QStringLiteral("SPECI") : QStringLiteral("METAR"), station.id, ReportGroups::dayTime(observed) + QLatin1Char('Z'),
        wind.group, visibility.group};
    groups += weather;
    groups += sky.groups;
    groups += {temperatureGroup(roundedTemp) + QLatin1Char('/') + temperatureGroup(roundedDew),
        QLatin1Char('A') + QString::number(altimeterHundredths).rightJustified(4, QLatin1Char('0')), QStringLiteral("RMK")};
    groups += remarks;

    MetarReport report;
    report.stationId = station.id;
    report.rawText = groups.join(QLatin1Char(' '));
    report.flightCategory = ReportGroups::flightCategory(sky.ceilingFt, visibility.miles);
    report.ceilingFt = sky.ceilingFt;
    report.visibilityMi = visibility.miles;
    report.weather = weather;
    QJsonObject json{{QStringLiteral("stationId"), station.id},
        {QStringLiteral("rawText"), report.rawText},
        {QStringLiteral("observationTime"), observed.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("metarType"), speci ? QStringLiteral("SPECI") : QStringLiteral("METAR")},
        {QStringLiteral("tempC"), temp},
        {QStringLiteral("dewpointC"), dew},
        {QStringLiteral("windSpeedKt"), wind.speedKt},
        {QStringLiteral("windVariable"), wind.variable},
        {QStringLiteral("visibilityMi"), visibility.miles},
        {QStringLiteral("altimeterInHg"), altimeterHundredths / 100.0},
        {QStringLiteral("seaLevelPressureMb"), seaLevelMb},
        {QStringLiteral("flightCategory"), report.flightCategory},
        {QStringLiteral("clouds"), sky.json()},
        {QStringLiteral("weatherPhenomena"), QJsonArray::fromStringList(weather)},
        {QStringLiteral("latitude"), station.latitude},
        {QStringLiteral("longitude"), station.longitude},
        {QStringLiteral("elevationM"), std::round(station.elevationFt * kMetresPerFoot * 10) / 10},
        {QStringLiteral("remarks"), remarks.join(QLatin1Char(' '))}};
    if (wind.directionDegrees) {
        json.insert(QStringLiteral("windDirDegrees"), *wind.directionDegrees);
    }
    if (wind.gustKt) {
        json.insert(QStringLiteral("windGustKt"), *wind.gustKt);
    }
    report.json = json;
    return report;
}

} // namespace qm::services
