#pragma once

#include "core/utils/lat_lng.h"

#include <QString>

#include <vector>

namespace qm {

// Terrain elevation at a distance along the route.
struct TerrainProfileSample {
    double distanceNm = 0;
    int elevationFt = 0;
    // Within the clearance of the planned altitude.
    bool conflict = false;

    bool operator==(const TerrainProfileSample&) const = default;
};

// An obstacle near the route, placed at its distance along it.
struct ProfileObstacle {
    QString id;
    LatLng location;
    double alongTrackNm = 0;
    // Height of the top above mean sea level.
    int amslHeightFt = 0;
    bool conflict = false;

    bool operator==(const ProfileObstacle&) const = default;
};

// The vertical profile of a route: planned altitude (climb from the departure elevation, cruise,
// descent to the arrival elevation), terrain along the route and obstacles near it, each marked
// when it comes within the clearance of the planned altitude. Distances are great-circle NM from
// the route's start; heights feet MSL.
struct RouteProfile {
    double totalDistanceNm = 0;
    int cruiseAltitudeFt = 0;
    int departureElevationFt = 0;
    int arrivalElevationFt = 0;
    double topOfClimbNm = 0;
    double topOfDescentNm = 0;
    int clearanceFt = 1000;
    // In the order given, only those near the route.
    std::vector<ProfileObstacle> obstacles;
    std::vector<TerrainProfileSample> samples;
    // An elevation was found for every sample point.
    bool terrainComplete = false;

    // The planned altitude at a distance along the route (clamped to the route), feet.
    double plannedAltitudeAt(double distanceNm) const;
    int obstacleCount() const { return static_cast<int>(obstacles.size()); }
    int conflictCount() const;
    bool terrainConflict() const;

    bool operator==(const RouteProfile&) const = default;
};

} // namespace qm
