#pragma once

#include "core/utils/lat_lng.h"
#include "domain/common/enum_names.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

enum class WaypointType { airport, navaid, fix, coordinate };

template <>
struct EnumNames<WaypointType> {
    static constexpr std::string_view type = "WaypointType";
    static constexpr std::array<std::string_view, 4> members = {"airport", "navaid", "fix", "coordinate"};
    static constexpr std::array<std::string_view, 4> labels = {"Airport", "Navaid", "Fix", "Coordinate"};
};

// The member whose JSON text equals the lower-cased text; coordinate when none does.
WaypointType waypointTypeFromString(const QString& text);

// A point of a route. Altitudes in feet, speeds in knots.
struct Waypoint {
    WaypointType type = WaypointType::coordinate;
    // Airport, navaid or fix identifier, a user waypoint's name, or for coordinate points the
    // text the route editor made for them. May be empty.
    QString identifier;
    LatLng location;
    // The altitude the pilot assigned to this point.
    std::optional<int> altitude;
    // Set on points inserted from an instrument procedure, so they can be removed together.
    std::optional<QString> procedureId;
    std::optional<int> altitudeRestriction;
    // The procedure leg's altitude descriptor code ("@", "A", "B", "C").
    std::optional<QString> altitudeDesc;
    std::optional<int> speedRestriction;

    // Absent optional fields are left out, never written as null.
    QJsonObject toJson() const;
    // Lenient, key by key: numbers may come as text. Throws JsonFormatError when "lat" or "lon"
    // holds text that is not a number.
    static Waypoint fromJson(const QJsonObject& json);

    // "39.86, -104.67" for coordinate points; the identifier for the others.
    QString displayName() const;
    // A copy with the given altitude; nullopt keeps the current one.
    Waypoint copyWith(std::optional<int> newAltitude) const;

    bool operator==(const Waypoint&) const = default;
};

} // namespace qm
