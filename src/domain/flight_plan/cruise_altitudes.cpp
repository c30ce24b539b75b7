/*
 * Works out hemispheric cruising altitudes from a route's legs and reads magnetic variation to
 * turn true courses into magnetic ones. meanCourse reduces the legs to one course,
 * hemisphereForCourse sorts it into east or west, and cruiseAltitudes lists the levels. A missing
 * course passes through as an empty optional and widens the list.
 */
#include "domain/flight_plan/cruise_altitudes.h"

#include "domain/navigation/wind_calculations.h"

#include <cmath>
#include <numbers>

namespace qm {

std::optional<double> meanCourse(const std::vector<CourseLeg>& legs)
{
    // Legs are summed as vectors because plain averaging fails across north: 350 and 10 would
    // average to 180, while their vectors point to 0.
    double x = 0;
    double y = 0;
    double total = 0;
    for (const CourseLeg& leg : legs) {
        const double rad = leg.courseDeg * std::numbers::pi / 180.0;
        x += std::cos(rad) * leg.weight;
        y += std::sin(rad) * leg.weight;
        total += leg.weight;
    }
    // The total is tested first, so nothing divides by zero. Equal legs at 90 and 270 cancel out
    // and give none.
    if (!(total > 0) || std::hypot(x, y) / total < 0.2) {
        return std::nullopt;
    }
    return WindCalculations::normalize(std::atan2(y, x) * 180.0 / std::numbers::pi);
}

std::optional<CruiseHemisphere> hemisphereForCourse(std::optional<double> courseDeg)
{
    if (!courseDeg) {
        return std::nullopt;
    }
    return WindCalculations::normalize(*courseDeg) < 180.0 ? CruiseHemisphere::east : CruiseHemisphere::west;
}

std::vector<int> cruiseAltitudes(std::optional<double> courseDeg, bool isIfr)
{
    const auto hemisphere = hemisphereForCourse(courseDeg);
    std::vector<int> altitudes;
    for (int n = 3; n <= 17; ++n) {
        const bool odd = n % 2 == 1;
        // An empty hemisphere equals neither side, so both tests pass and every level is kept.
        const bool include = odd ? hemisphere != CruiseHemisphere::west : hemisphere != CruiseHemisphere::east;
        if (include) {
            altitudes.push_back(n * 1000 + (isIfr ? 0 : 500));
        }
    }
    return altitudes;
}

std::optional<double> magneticVariationEast(const QString& text)
{
    QString number = text.trimmed().toUpper();
    double sign = 1.0;
    if (number.endsWith(QLatin1Char('E')) || number.endsWith(QLatin1Char('W'))) {
        sign = number.endsWith(QLatin1Char('W')) ? -1.0 : 1.0;
        number.chop(1);
        if (number.startsWith(QLatin1Char('-')) || number.startsWith(QLatin1Char('+'))) {
            return std::nullopt; // a sign and a side contradict each other or say it twice
        }
    } else if (number.endsWith(QChar(0x00B0))) {
        // This form carries its own sign, so sign stays 1 and "-8.3°" gives -8.3.
        number.chop(1);
    } else {
        return std::nullopt;
    }
    bool ok = false;
    const double degrees = number.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(degrees) || std::abs(degrees) > 180.0) {
        return std::nullopt;
    }
    return sign * degrees;
}

double magneticCourse(double trueCourseDeg, double variationEastDeg)
{
    // The difference can fall below zero: course 5 with variation 10 gives -5, which becomes 355.
    return WindCalculations::normalize(trueCourseDeg - variationEastDeg);
}

} // namespace qm
