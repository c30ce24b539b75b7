#pragma once

#include "domain/aviation/obstacle.h"
#include "platform/map/marker_layer.h"

#include <QRgb>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// How one obstacle symbol looks: the colour of the aircraft's clearance over its top, its size
// (20 below 1000 ft above ground, else 28) and whether it is lit.
struct ObstacleMarkerVisual {
    QRgb color = 0xFFE2E8F0;
    double iconSize = 20;
    bool lighted = false;
    bool operator==(const ObstacleMarkerVisual&) const = default;
};

// The colour of a clearance: critical red, caution amber, clear and unknown light grey.
QRgb obstacleThreatColor(ObstacleThreat threat);

// The obstacles the map shows. With declutter on, those whose top lies 2000 ft or more below a
// trusted aircraft altitude are left out; otherwise all, in their order.
std::vector<Obstacle> visibleObstacles(const std::vector<Obstacle>& obstacles, bool altitudeTrusted, bool declutter,
                                       std::optional<double> aircraftAltitudeFt);

ObstacleMarkerVisual obstacleMarkerVisual(const Obstacle& obstacle, bool altitudeTrusted, std::optional<double> aircraftAltitudeFt);

// A 36 x 36 marker on the obstacle's position drawing its ObstacleMarkerIcon; a tap anywhere in
// the box runs onTap.
MapMarker buildObstacleMarker(const Obstacle& obstacle, bool altitudeTrusted, std::function<void()> onTap,
                              std::optional<double> aircraftAltitudeFt);

} // namespace qm
