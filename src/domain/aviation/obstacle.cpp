#include "domain/aviation/obstacle.h"

#include "core/database/row.h"

#include <cmath>

namespace qm {

Obstacle Obstacle::fromMap(const Row& row)
{
    return Obstacle{
        .id = row.optText(QStringLiteral("id")).value_or(QString()),
        .location = {row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude"))},
        .aglHeight = row.optIntFromNumber(QStringLiteral("agl_height")).value_or(0),
        .amslHeight = row.optIntFromNumber(QStringLiteral("amsl_height")).value_or(0),
        .obstacleType = row.optText(QStringLiteral("obstacle_type")).value_or(QString()),
        .lighting = row.optText(QStringLiteral("lighting")).value_or(QString()),
    };
}

ObstacleThreat classifyObstacleThreat(const Obstacle& obstacle, std::optional<double> altitudeFt, bool altitudeReliable)
{
    // An altitude that is not a finite number is no altitude: calling the obstacle clear from it
    // would be a false all-clear.
    if (!altitudeReliable || !altitudeFt || !std::isfinite(*altitudeFt)) {
        return ObstacleThreat::unknown;
    }
    const double margin = *altitudeFt - obstacle.amslHeight;
    if (margin < 100) {
        return ObstacleThreat::critical;
    }
    if (margin < 1000) {
        return ObstacleThreat::caution;
    }
    return ObstacleThreat::clear;
}

} // namespace qm
