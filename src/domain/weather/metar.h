#pragma once

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/weather/cloud_layer.h"
#include "domain/weather/flight_category.h"
#include "domain/common/lenient_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace qm {

// One surface observation of one station, with the values every METAR display derives from it.
// Build it with designated initialisers (Metar{.stationId = ..., ...}), from the weather API's JSON,
// or from a "metars_cache" row.
struct Metar {
    QString stationId;
    QString rawText;
    // UTC.
    QDateTime observationTime;
    std::optional<double> tempC;
    std::optional<double> dewpointC;
    std::optional<int> windDirDegrees;
    std::optional<int> windSpeedKt;
    std::optional<int> windGustKt;
    bool windVariable = false;
    std::optional<double> visibilityMi;
    std::optional<double> altimeterInHg;
    std::optional<double> seaLevelPressureMb;
    // As reported by the source; kept for storage. Displays use calculatedFlightCategory().
    FlightCategory flightCategory = FlightCategory::vfr;
    std::vector<CloudLayer> clouds;
    QStringList weatherPhenomena;
    LatLng location;
    std::optional<double> elevationM;
    std::optional<QString> remarks;

    // The item format of the weather API's METAR answers. Missing keys take their defaults (an
    // absent or empty "observationTime" is the clock's current time); numbers sent as text are
    // accepted. Throws JsonFormatError for an "observationTime" that is not ISO-8601, for
    // "clouds" or "weatherPhenomena" that is not an array, and for a cloud that is not an object.
    static Metar fromJson(const QJsonObject& json, const Clock& clock);
    QJsonObject toJson() const;

    // A "metars_cache" row. Throws RowTypeError naming the column for a value of the wrong kind
    // or a text that is not a time or not JSON.
    static Metar fromMap(const Row& row);
    // The "metars_cache" columns, with cached_at written from cachedAt on the local clock.
    Row toMap(const QDateTime& cachedAt) const;

    // Height of the first layer, as listed, that is broken or overcast and has a height.
    std::optional<int> ceilingFt() const;
    // From ceilingFt() and visibilityMi; VFR when neither is known. The reported category plays
    // no part.
    FlightCategory calculatedFlightCategory() const;
    // "Calm", or direction (or "VRB") "@" speed and "G" gust: 270@15G25.
    QString windDescription() const;

    // Time since the observation; negative for a time in the future.
    std::chrono::milliseconds age(const Clock& clock) const;
    // More than 60 whole minutes old.
    bool isStale(const Clock& clock) const;
    // "1453Z (12 min ago)", "0953Z (5 hrs ago)", "1453Z (just now)".
    QString ageDescription(const Clock& clock) const;
    // Hour and minute of the observation and "Z": 0753Z.
    QString observationTimeZulu() const;

    bool hasWeather() const { return !weatherPhenomena.isEmpty(); }
    // A present-weather group containing TS, CB or TCU, or a CB or TCU cloud.
    bool hasConvection() const;

    bool operator==(const Metar&) const = default;
};

} // namespace qm
