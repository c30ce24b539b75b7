#pragma once

#include "domain/aviation/runway.h"

#include <QString>

#include <optional>
#include <span>

namespace qm {

// A surface wind split along and across a runway. Positive headwind blows against the runway
// direction; positive crosswind comes from the right.
struct HeadwindCrosswind {
    double crosswind = 0;
    double headwind = 0;
    bool operator==(const HeadwindCrosswind&) const = default;
};

// The runway end with the most headwind, with that end's wind components (knots) and its
// heading (degrees) and traffic side.
struct RunwayRecommendation {
    double crosswind = 0;
    QString endId;
    int heading = 0;
    double headwind = 0;
    bool rightTraffic = false;
    bool operator==(const RunwayRecommendation&) const = default;
};

// The wind triangle. Angles in degrees true, wind direction is where it blows from, speeds knots.
class WindCalculations {
public:
    // Positive: the heading lies right of the course.
    static double calculateWindCorrectionAngle(double trueCourse, double trueAirspeed, double windDirection, double windSpeed);
    // Never below 0.
    static double calculateGroundspeed(double trueCourse, double trueAirspeed, double windDirection, double windSpeed);
    static HeadwindCrosswind calculateHeadwindCrosswind(double runwayHeading, double windDirection, double windSpeed);
    // Of the open runways' ends that have an id and a heading (stored, or read from the id: "27L"
    // gives 270), the one with the greatest headwind; the first of equals wins. None when no end
    // counts, or when the wind is not a finite number (no figure is better than a made-up one).
    static std::optional<RunwayRecommendation> recommendRunway(std::span<const Runway> runways, double windDirection, double windSpeed);

    // x modulo 360, in [0, 360).
    static double normalize(double degrees);
};

} // namespace qm
