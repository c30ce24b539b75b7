/*
 * Solves the wind triangle for a course and picks the runway end with the most headwind. Angles go
 * in and out in degrees and are turned to radians only for the trigonometry; wind direction is
 * where the wind blows from. Speeds may be in any unit as long as one call uses the same for all.
 * The functions share no state; ground speed builds on the correction angle, and the runway choice
 * on the wind components.
 */
#include "domain/navigation/wind_calculations.h"

#include "core/utils/number_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
namespace {
constexpr double kRad = std::numbers::pi / 180.0;

// Adding 180 turns the direction the wind comes from into the one it blows to. Course 0 with wind
// from 270 gives 90: the air drifts to the right.
double relativeAngle(double course, double windDirection)
{
    return WindCalculations::normalize(WindCalculations::normalize(windDirection + 180.0) - course);
}
// An end's heading: the stored one, else read from its id with the letters removed ("27L" is
// 270, "H1" is 10); ids that leave no number from 1 to 36 ("H", "37") give none.
std::optional<int> endHeading(std::optional<int> stored, const QString& endId)
{
    if (stored) {
        return stored;
    }
    QString digits;
    for (const QChar c : endId) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))) {
            digits.append(c);
        }
    }
    const std::optional<qint64> number = NumberText::parseInteger(digits);
    if (number && *number >= 1 && *number <= 36) {
        return static_cast<int>(*number * 10);
    }
    return std::nullopt;
}

} // namespace

double WindCalculations::normalize(double degrees)
{
    double r = std::fmod(degrees, 360.0);
    if (r < 0) {
        r += 360.0;
    }
    // A tiny negative remainder plus 360 can round to exactly 360, which must become 0 to keep the
    // result below 360.
    return r >= 360.0 ? 0.0 : r;
}

double WindCalculations::calculateWindCorrectionAngle(double course, double tas, double windDirection, double windSpeed)
{
    if (windSpeed == 0 || tas == 0) {
        return 0;
    }
    const double r = relativeAngle(course, windDirection) * kRad;
    // A crosswind stronger than the airspeed would push the ratio past 1, where asin gives no
    // number; the clamp limits the correction to 90 degrees.
    const double ratio = std::clamp(windSpeed * std::sin(r) / tas, -1.0, 1.0);
    // The sign turns the nose into the wind, negative being left: course 0, airspeed 100 and wind
    // from 270 at 20 give a ratio of 0.2 and about -11.5 degrees.
    return -std::asin(ratio) / kRad;
}

double WindCalculations::calculateGroundspeed(double course, double tas, double windDirection, double windSpeed)
{
    if (windSpeed == 0) {
        return tas;
    }
    const double r = relativeAngle(course, windDirection) * kRad;
    const double correction = calculateWindCorrectionAngle(course, tas, windDirection, windSpeed) * kRad;
    // With that same wind the speed is 100 * cos(11.5°) + 0, about 98. A headwind stronger than
    // the airspeed gives 0, never a negative speed.
    return std::max(0.0, tas * std::cos(std::abs(correction)) + windSpeed * std::cos(r));
}

HeadwindCrosswind WindCalculations::calculateHeadwindCrosswind(double runwayHeading, double windDirection, double windSpeed)
{
    if (windSpeed == 0) {
        return {};
    }
    const double delta = (windDirection - runwayHeading) * kRad;
    // Crosswind comes first, positive from the right. Runway heading 270 with wind from 300 at 20
    // gives crosswind 10 and headwind about 17.3; a tailwind makes the headwind negative.
    return {windSpeed * std::sin(delta), windSpeed * std::cos(delta)};
}

std::optional<RunwayRecommendation> WindCalculations::recommendRunway(std::span<const Runway> runways, double windDirection, double windSpeed)
{
    if (!std::isfinite(windDirection) || !std::isfinite(windSpeed)) {
        return std::nullopt;
    }
    std::optional<RunwayRecommendation> best;
    const auto consider = [&](const std::optional<QString>& endId, std::optional<int> storedHeading, bool rightTraffic) {
        if (!endId || endId->isEmpty()) {
            return;
        }
        const std::optional<int> heading = endHeading(storedHeading, *endId);
        if (!heading) {
            return;
        }
        const HeadwindCrosswind wind = calculateHeadwindCrosswind(*heading, windDirection, windSpeed);
        // The strict comparison keeps the earlier end on a tie, so in calm wind the first usable
        // end wins. The first candidate is taken even with a tailwind.
        if (!best || wind.headwind > best->headwind) {
            best = RunwayRecommendation{wind.crosswind, *endId, *heading, wind.headwind, rightTraffic};
        }
    };
    for (const Runway& runway : runways) {
        if (runway.closed) {
            continue;
        }
        consider(runway.baseEndId, runway.baseHeading, runway.baseRightTraffic);
        consider(runway.recipEndId, runway.recipHeading, runway.recipRightTraffic);
    }
    return best;
}

} // namespace qm
