#include "scenario/report_groups.h"

#include <QJsonObject>

#include <array>
#include <cmath>

namespace qm::services {
namespace {

QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

// Heights as reported: hundreds of feet to 5,000, then 500s to 10,000, then thousands.
int reportedHeight(double feet)
{
    const double step = feet < 5000 ? 100 : feet < 10000 ? 500 : 1000;
    return std::max(100, static_cast<int>(std::lround(feet / step) * step));
}

QString coverage(double octas)
{
    return octas >= 8 ? QStringLiteral("OVC") : octas >= 5 ? QStringLiteral("BKN") : octas >= 3 ? QStringLiteral("SCT") : QStringLiteral("FEW");
}

} // namespace

QJsonArray ReportedSky::json() const
{
    QJsonArray array;
    for (const ReportedLayer& layer : layers) {
        QJsonObject object{{QStringLiteral("coverage"), layer.coverage}, {QStringLiteral("altitudeFt"), layer.altitudeFt}};
        if (layer.cloudType) {
            object.insert(QStringLiteral("cloudType"), *layer.cloudType);
        }
        array.append(object);
    }
    return array;
}

ReportedWind ReportGroups::wind(const SurfaceWeather& w)
{
    ReportedWind wind;
    const AloftWeather vector{w.windU, w.windV, 0};
    wind.speedKt = static_cast<int>(std::lround(vector.speedKt()));
    if (wind.speedKt < 3) {
        wind.speedKt = 0;
        wind.directionDegrees = 0;
        wind.group = QStringLiteral("00000KT");
        return wind;
    }
    if (wind.speedKt <= 4) {
        wind.variable = true;
        wind.group = QStringLiteral("VRB") + twoDigits(wind.speedKt) + QStringLiteral("KT");
        return wind;
    }
    int direction = static_cast<int>(std::lround(vector.directionDegrees() / 10) * 10);
    direction = direction == 0 ? 360 : direction;
    wind.directionDegrees = direction;
    wind.group = QString::number(direction).rightJustified(3, QLatin1Char('0')) + twoDigits(wind.speedKt);
    const int gust = static_cast<int>(std::lround(w.gustKt));
    if (w.gustKt > 0 && gust >= wind.speedKt + 5) {
        wind.gustKt = gust;
        wind.group += QLatin1Char('G') + twoDigits(gust);
    }
    wind.group += QStringLiteral("KT");
    return wind;
}

ReportedVisibility ReportGroups::visibility(double miles, bool taf)
{
    struct Step {
        double miles;
        const char* text;
    };
    static constexpr std::array<Step, 17> kSteps{{{0.25, "1/4"}, {0.5, "1/2"}, {0.75, "3/4"}, {1, "1"}, {1.25, "1 1/4"}, {1.5, "1 1/2"},
        {1.75, "1 3/4"}, {2, "2"}, {2.5, "2 1/2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}, {9, "9"}, {10, "10"}}};
    if (taf && miles > 6) {
        return {6.0, QStringLiteral("P6SM")};
    }
    if (miles < 0.25) {
        return {0.25, QStringLiteral("M1/4SM")};
    }
    Step chosen = kSteps.front();
    for (const Step& step : kSteps) {
        if (step.miles <= miles + 1e-9) {
            chosen = step;
        }
    }
    return {chosen.miles, QString::fromLatin1(chosen.text) + QStringLiteral("SM")};
}

ReportedSky ReportGroups::sky(const SurfaceWeather& w)
{
    ReportedSky sky;
    const auto add = [&](double base, double octas) {
        if (std::isnan(base) || octas < 1) {
            return;
        }
        const int height = reportedHeight(base);
        if (!sky.layers.empty() && (height <= sky.layers.back().altitudeFt || sky.layers.back().coverage == QLatin1String("OVC"))) {
            return; // a layer the one below hides from the observer
        }
        ReportedLayer layer{coverage(octas), height, std::nullopt};
        sky.layers.push_back(layer);
    };
    add(w.cloudBaseFt, w.cloudOctas);
    add(w.upperBaseFt, w.upperOctas);
    for (ReportedLayer& layer : sky.layers) {
        if (layer.coverage == QLatin1String("BKN") || layer.coverage == QLatin1String("OVC")) {
            if (!sky.ceilingFt) {
                sky.ceilingFt = layer.altitudeFt;
                if (w.convective) {
                    layer.cloudType = QStringLiteral("CB");
                }
            }
        }
    }
    if (w.convective && !sky.ceilingFt && !sky.layers.empty()) {
        sky.layers.front().cloudType = QStringLiteral("CB");
    }
    for (const ReportedLayer& layer : sky.layers) {
        sky.groups.append(layer.coverage + QString::number(layer.altitudeFt / 100).rightJustified(3, QLatin1Char('0')) + layer.cloudType.value_or(QString()));
    }
    if (sky.groups.isEmpty()) {
        sky.groups.append(QStringLiteral("CLR"));
    }
    return sky;
}

QStringList ReportGroups::weather(const SurfaceWeather& w)
{
    const double visibilityMiles = w.visibilitySm;
    QStringList groups;
    if (w.precipMmH >= 0.25) {
        const QString intensity = w.precipMmH < 2.5 ? QStringLiteral("-") : w.precipMmH > 7.6 ? QStringLiteral("+") : QString();
        const QString kind = w.convective ? QStringLiteral("TSRA") : w.showers ? QStringLiteral("SHRA") : QStringLiteral("RA");
        groups.append(intensity + kind);
    } else if (w.convective) {
        groups.append(QStringLiteral("TS"));
    }
    const bool humid = w.tempC - w.dewpointC <= 2.5;
    if (visibilityMiles < 0.625 && humid) {
        groups.append(QStringLiteral("FG"));
    } else if (visibilityMiles <= 6 && humid) {
        groups.append(QStringLiteral("BR"));
    } else if (visibilityMiles <= 6 && w.precipMmH < 0.25) {
        groups.append(QStringLiteral("HZ"));
    }
    return groups;
}

QString ReportGroups::flightCategory(std::optional<int> ceilingFt, double visibilityMiles)
{
    const auto rank = [](int category) {
        static const QStringList kNames{QStringLiteral("VFR"), QStringLiteral("MVFR"), QStringLiteral("IFR"), QStringLiteral("LIFR")};
        return kNames.at(category);
    };
    int byCeiling = 0;
    if (ceilingFt) {
        byCeiling = *ceilingFt < 500 ? 3 : *ceilingFt < 1000 ? 2 : *ceilingFt <= 3000 ? 1 : 0;
    }
    const int byVisibility = visibilityMiles < 1 ? 3 : visibilityMiles < 3 ? 2 : visibilityMiles <= 5 ? 1 : 0;
    return rank(std::max(byCeiling, byVisibility));
}

QString ReportGroups::dayTime(const QDateTime& utc)
{
    const QDateTime t = utc.toUTC();
    return twoDigits(t.date().day()) + twoDigits(t.time().hour()) + twoDigits(t.time().minute());
}

QString ReportGroups::dayHour(const QDateTime& utc)
{
    const QDateTime t = utc.toUTC();
    return twoDigits(t.date().day()) + twoDigits(t.time().hour());
}

} // namespace qm::services
