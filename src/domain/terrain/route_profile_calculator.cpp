#include "domain/terrain/route_profile_calculator.h"

#include "domain/navigation/navigation_calculations.h"
#include "domain/navigation/route_corridor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qm {
namespace {

double nonNegative(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

struct Segment {
    LatLng start;
    LatLng end;
    double startNm;
    double lengthNm;
    // Holds every point within the corridor of the leg: a point outside it is not abeam the leg
    // within the corridor, so the exact (costly) test can skip the leg without changing the answer.
    LatLngBounds corridorBox;
};

bool profileBoxHolds(const LatLngBounds& box, LatLng position)
{
    if (!(position.latitude >= box.south && position.latitude <= box.north)) {
        return false;
    }
    // A box across the date line runs east of 180.
    return (position.longitude >= box.west && position.longitude <= box.east)
        || (position.longitude + 360.0 >= box.west && position.longitude + 360.0 <= box.east);
}

// Distance along the route of the nearest point abeam one of its segments, or none when the
// obstacle is abeam no segment or farther than the corridor from every one.
std::optional<double> alongRouteDistance(const std::vector<Segment>& segments, LatLng position, double halfWidthNm)
{
    std::optional<double> bestCrossTrack;
    double bestAlong = 0;
    for (const Segment& s : segments) {
        if (!(s.lengthNm > 0) || !profileBoxHolds(s.corridorBox, position)) {
            continue;
        }
        const double along = NavigationCalculations::calculateAlongTrackDistanceNm(position, s.start, s.end);
        if (!(along >= 0 && along <= s.lengthNm)) {
            continue;
        }
        const double crossTrack = std::abs(NavigationCalculations::calculateCrossTrackDistanceNm(position, s.start, s.end));
        // Strictly smaller, so the earlier segment keeps a tie.
        if (std::isfinite(crossTrack) && (!bestCrossTrack || crossTrack < *bestCrossTrack)) {
            bestCrossTrack = crossTrack;
            bestAlong = s.startNm + along;
        }
    }
    if (!bestCrossTrack || *bestCrossTrack > halfWidthNm) {
        return std::nullopt;
    }
    return bestAlong;
}

} // namespace

double RouteProfileCalculator::plannedAltitude(int arrivalElevationFt, int cruiseAltitudeFt, int departureElevationFt, double topOfClimbNm,
                                               double topOfDescentNm, double totalDistanceNm, double distanceNm)
{
    const double x = std::clamp(distanceNm, 0.0, std::max(totalDistanceNm, 0.0));
    const double cruise = cruiseAltitudeFt;
    if (topOfClimbNm > 0 && x <= topOfClimbNm) {
        return departureElevationFt + (cruise - departureElevationFt) * x / topOfClimbNm;
    }
    if (topOfDescentNm < totalDistanceNm && x >= topOfDescentNm) {
        return cruise + (arrivalElevationFt - cruise) * (x - topOfDescentNm) / (totalDistanceNm - topOfDescentNm);
    }
    return cruise;
}

RouteProfile RouteProfileCalculator::build(const Input& input)
{
    RouteProfile profile;
    profile.cruiseAltitudeFt = input.cruiseAltitudeFt;
    profile.departureElevationFt = input.departureElevationFt;
    profile.arrivalElevationFt = input.arrivalElevationFt;
    profile.clearanceFt = input.clearanceFt;
    profile.terrainComplete = input.terrainComplete;
    if (input.routePoints.size() < 2) {
        return profile;
    }

    // A width that is not a number bounds nothing below: every leg's box is then the globe.
    const double boxWidthNm = std::isnan(input.corridorHalfWidthNm) ? std::numeric_limits<double>::infinity() : input.corridorHalfWidthNm;
    const std::vector<LatLngBounds> corridorBoxes = RouteCorridor(input.routePoints, boxWidthNm).legBoxes();
    std::vector<Segment> segments;
    segments.reserve(input.routePoints.size() - 1);
    double total = 0;
    for (std::size_t i = 0; i + 1 < input.routePoints.size(); ++i) {
        const LatLng a = input.routePoints[i];
        const LatLng b = input.routePoints[i + 1];
        const double length = nonNegative(NavigationCalculations::calculateDistanceNm(a, b));
        segments.push_back({a, b, total, length, corridorBoxes[i]});
        total += length;
    }
    profile.totalDistanceNm = total;

    double climb = nonNegative(input.climbDistanceNm);
    double descent = nonNegative(input.descentDistanceNm);
    if (climb + descent > total) {
        const double scale = total / (climb + descent);
        climb *= scale;
        descent *= scale;
    }
    profile.topOfClimbNm = climb;
    profile.topOfDescentNm = total - descent;

    const auto conflicts = [&profile](double height, double distance) {
        const double planned = profile.plannedAltitudeAt(distance);
        // Ground and obstacles on the climb or descent that are no higher than the field at that
        // end are where the aircraft takes off or lands, not a hazard.
        return height >= planned - profile.clearanceFt
            && (distance > profile.topOfClimbNm || height > profile.departureElevationFt)
            && (distance < profile.topOfDescentNm || height > profile.arrivalElevationFt);
    };

    for (const Obstacle& obstacle : input.obstacles) {
        const std::optional<double> along = alongRouteDistance(segments, obstacle.location, input.corridorHalfWidthNm);
        if (!along) {
            continue;
        }
        profile.obstacles.push_back(ProfileObstacle{
            .id = obstacle.id,
            .location = obstacle.location,
            .alongTrackNm = *along,
            .amslHeightFt = obstacle.amslHeight,
            .conflict = conflicts(obstacle.amslHeight, *along),
        });
    }

    profile.samples.reserve(input.terrain.size());
    for (const TerrainElevation& sample : input.terrain) {
        profile.samples.push_back({sample.distanceNm, sample.elevationFt, conflicts(sample.elevationFt, sample.distanceNm)});
    }
    return profile;
}

} // namespace qm
