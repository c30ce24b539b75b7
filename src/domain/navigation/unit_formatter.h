#pragma once

#include "domain/navigation/units.h"

#include <QString>

#include <optional>

namespace qm {

// Writes values in the units the pilot chose. Inputs are nautical miles, knots, feet and degrees
// Celsius.
class UnitFormatter {
public:
    // Default decimals: 1 when the converted value is below 10, else 0.
    static QString distance(DistanceUnits units, double nauticalMiles, std::optional<int> decimals = std::nullopt);
    static QString speed(SpeedUnits units, double knots);
    static QString altitude(AltitudeUnits units, double feet);
    static QString altitudeFromInt(int feet, AltitudeUnits units) { return altitude(units, feet); }
    // Feet above 9999 as rounded thousands ("13K ft").
    static QString altitudeCompact(int feet, AltitudeUnits units);
    static QString temperature(TemperatureUnits units, double celsius);

    static double convertDistance(DistanceUnits units, double nauticalMiles);
    static QString unitText(DistanceUnits units);
    static QString unitText(SpeedUnits units);
    static QString unitText(AltitudeUnits units);

    // Nearest integer, halves away from zero.
    static long long roundHalfAway(double value);
};

} // namespace qm
