#pragma once

#include "domain/weather/cloud_layer.h"
#include "domain/weather/flight_category.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

// One TAF change group with the conditions in force during it (see resolveTafPeriods).
struct ResolvedTafPeriod {
    // The group's own.
    QDateTime fromTime;
    QDateTime toTime;
    std::optional<QString> changeIndicator;
    std::optional<int> probability;
    // A temporary or probability group laid over the base forecast.
    bool isOverlay = false;
    // The effective conditions.
    std::optional<int> windDirDegrees;
    std::optional<int> windSpeedKt;
    std::optional<int> windGustKt;
    std::optional<double> visibilityMi;
    std::vector<CloudLayer> clouds;
    QStringList weatherPhenomena;
    // From the lowest ceiling and the visibility; nullopt when neither is known.
    std::optional<FlightCategory> flightCategory;

    // The lowest base among broken and overcast layers with a height.
    std::optional<int> ceilingFt() const { return lowestCeilingFt(clouds); }
    // Start inclusive, end exclusive.
    bool contains(const QDateTime& time) const { return time >= fromTime && time < toTime; }

    // The lowest base among the layers that are broken or overcast and have a height (a TAF
    // period's rule; a METAR takes the first one listed).
    static std::optional<int> lowestCeilingFt(const std::vector<CloudLayer>& clouds);
};

} // namespace qm
