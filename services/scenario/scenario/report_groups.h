#pragma once

#include "scenario/weather_model.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm::services {

// The groups METARs and TAFs share, written from the scenario's weather at a point, together
// with the values a decoder reads back from them: what is written is what is decoded.
inline constexpr double kMetresPerFoot = 0.3048;

struct ReportedWind {
    std::optional<int> directionDegrees; // none when variable
    int speedKt = 0;
    std::optional<int> gustKt;
    bool variable = false;
    QString group;
};

struct ReportedLayer {
    QString coverage; // FEW, SCT, BKN, OVC
    int altitudeFt = 0;
    std::optional<QString> cloudType; // CB
};

struct ReportedSky {
    std::vector<ReportedLayer> layers;
    std::optional<int> ceilingFt;
    QStringList groups; // "CLR" for a clear sky
    QJsonArray json() const;
};

struct ReportedVisibility {
    double miles = 10;
    QString group;
};

class ReportGroups {
public:
    static ReportedWind wind(const SurfaceWeather& w);
    // Reportable values, rounded down: 1/4 to 3 in steps, then whole miles to 10.
    static ReportedVisibility visibility(double miles, bool taf);
    static ReportedSky sky(const SurfaceWeather& w);
    // Present weather: precipitation with its intensity, thunderstorms, fog, mist or haze, by the
    // visibility itself rather than its reported step, so METAR and TAF name the same.
    static QStringList weather(const SurfaceWeather& w);
    // VFR, MVFR, IFR or LIFR by the lower of ceiling and visibility.
    static QString flightCategory(std::optional<int> ceilingFt, double visibilityMiles);
    // Day, hour and minute: "191753Z" without the Z.
    static QString dayTime(const QDateTime& utc);
    static QString dayHour(const QDateTime& utc);
};

} // namespace qm::services
