#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qm {

enum class CruiseHemisphere { east, west };

// A leg's true course and its weight (the leg's length).
struct CourseLeg {
    double courseDeg = 0;
    double weight = 0;
};

// The weighted circular mean course in [0, 360); none when the legs point in too many directions
// (resultant below a fifth of the total weight) or there are none.
std::optional<double> meanCourse(const std::vector<CourseLeg>& legs);
// Courses from 0 up to 180 (exclusive) are east, the rest west.
std::optional<CruiseHemisphere> hemisphereForCourse(std::optional<double> courseDeg);
// The hemispheric cruising altitudes from 3,000 to 17,000 ft (thousands for IFR, plus 500 for
// VFR); both hemispheres when the course is unknown.
std::vector<int> cruiseAltitudes(std::optional<double> courseDeg, bool isIfr);

// A published magnetic variation in degrees east, west negative: "15E", "12W", "12.3°" or
// "-8.3°" (the database's two forms); none for any other text.
std::optional<double> magneticVariationEast(const QString& text);
// The magnetic course of a true course, in [0, 360): variation east is subtracted.
double magneticCourse(double trueCourseDeg, double variationEastDeg);

} // namespace qm
