/*
 * Converts aviation values to the chosen units and writes them as text with the unit behind.
 * Conversion comes first and rounding last, so the rounding error stays within the shown unit. The
 * functions keep no state and can be called in any order.
 */
#include "domain/navigation/unit_formatter.h"

#include <cmath>

namespace qm {

// The value must be finite and fit a long long, or std::llround's result is unspecified. 2.5 gives
// 3 and -2.5 gives -3.
long long UnitFormatter::roundHalfAway(double value) { return std::llround(value); }

double UnitFormatter::convertDistance(DistanceUnits units, double nm)
{
    switch (units) {
    case DistanceUnits::nm: return nm;
    case DistanceUnits::sm: return nm * 1.15078;
    case DistanceUnits::km: return nm * 1.852;
    }
    return nm;
}

QString UnitFormatter::unitText(DistanceUnits units)
{
    switch (units) {
    case DistanceUnits::nm: return QStringLiteral("nm");
    case DistanceUnits::sm: return QStringLiteral("mi");
    case DistanceUnits::km: return QStringLiteral("km");
    }
    return {};
}

QString UnitFormatter::unitText(SpeedUnits units)
{
    switch (units) {
    case SpeedUnits::kts: return QStringLiteral("kts");
    case SpeedUnits::mph: return QStringLiteral("mph");
    case SpeedUnits::kmh: return QStringLiteral("km/h");
    }
    return {};
}

QString UnitFormatter::unitText(AltitudeUnits units) { return units == AltitudeUnits::m ? QStringLiteral("m") : QStringLiteral("ft"); }

QString UnitFormatter::distance(DistanceUnits units, double nm, std::optional<int> decimals)
{
    const double value = convertDistance(units, nm);
    // The choice looks at the converted value before rounding: 5 NM is 9.26 km, shown as "9.3 km";
    // 8 NM is 14.816 km, shown as "15 km"; 9.96 NM still gets its decimal and reads "10.0 nm".
    const int places = decimals.value_or(value < 10 ? 1 : 0);
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', places), unitText(units));
}

QString UnitFormatter::speed(SpeedUnits units, double knots)
{
    double value = knots;
    if (units == SpeedUnits::mph) {
        value = knots * 1.15078;
    } else if (units == SpeedUnits::kmh) {
        value = knots * 1.852;
    }
    return QStringLiteral("%1 %2").arg(roundHalfAway(value)).arg(unitText(units));
}

QString UnitFormatter::altitude(AltitudeUnits units, double feet)
{
    const double value = units == AltitudeUnits::m ? feet * 0.3048 : feet;
    return QStringLiteral("%1 %2").arg(roundHalfAway(value)).arg(unitText(units));
}

QString UnitFormatter::altitudeCompact(int feet, AltitudeUnits units)
{
    // Only feet are shortened: 12500 gives 12.5, rounded to "13K ft", while 9999 stays "9999 ft".
    // Metres take the full form at any height.
    if (units == AltitudeUnits::ft && feet > 9999) {
        return QStringLiteral("%1K ft").arg(roundHalfAway(feet / 1000.0));
    }
    return altitude(units, feet);
}

QString UnitFormatter::temperature(TemperatureUnits units, double celsius)
{
    if (units == TemperatureUnits::f) {
        // Rounding the Celsius value first would shift the result: 0.6 °C is 33.08 °F, shown as
        // 33, but 1 °C would give 34.
        return QStringLiteral("%1°F").arg(roundHalfAway(celsius * 9.0 / 5.0 + 32.0));
    }
    return QStringLiteral("%1°C").arg(roundHalfAway(celsius));
}

} // namespace qm
