#pragma once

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

namespace TrafficCategories {

// The report's category byte for this value.
int code(TrafficCategory category);
// The text shown to the pilot ("Unknown", "Light", …).
QString label(TrafficCategory category);
// The value for a report's category byte; codes without a value of their own give noInfo.
TrafficCategory fromCode(int code);
// "TrafficCategory." followed by the value's name.
QString toString(TrafficCategory category);

} // namespace TrafficCategories

} // namespace qm
