#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

// Emitter category of a traffic target, numbered as the GDL 90 traffic report's category byte.
enum class TrafficCategory {
    noInfo,
    light,
    small,
    large,
    highVortex,
    heavy,
    highlyManeuverable,
    rotorcraft,
    glider,
    lighterThanAir,
    parachutist,
    ultralight,
    uav,
    spaceVehicle,
    surfaceEmergency,
    surfaceService,
    pointObstacle,
    clusterObstacle,
    lineObstacle,
};

// The label is the text shown to the pilot ("Unknown", "Light", …).
template <>
struct EnumNames<TrafficCategory> {
    static constexpr std::string_view type = "TrafficCategory";
    static constexpr std::array<std::string_view, 19> members = {"noInfo", "light", "small", "large", "highVortex",
        "heavy", "highlyManeuverable", "rotorcraft", "glider", "lighterThanAir", "parachutist", "ultralight", "uav",
        "spaceVehicle", "surfaceEmergency", "surfaceService", "pointObstacle", "clusterObstacle", "lineObstacle"};
    static constexpr std::array<std::string_view, 19> labels = {"Unknown", "Light", "Small", "Large", "High Vortex",
        "Heavy", "Highly Maneuverable", "Rotorcraft", "Glider", "Lighter Than Air", "Parachutist", "Ultralight", "UAV",
        "Space Vehicle", "Surface Emergency", "Surface Service", "Point Obstacle", "Cluster Obstacle", "Line Obstacle"};
};

namespace TrafficCategories {

// The report's category byte for this value.
int code(TrafficCategory category);
// The value for a report's category byte; codes without a value of their own give noInfo.
TrafficCategory fromCode(int code);

} // namespace TrafficCategories

} // namespace qm
