#pragma once

#include "core/utils/lat_lng.h"
#include "domain/common/enum_names.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

class Row;

enum class AltitudeDescriptor { at, atOrAbove, atOrBelow, between, none };

template <>
struct EnumNames<AltitudeDescriptor> {
    static constexpr std::string_view type = "AltitudeDescriptor";
    static constexpr std::array<std::string_view, 5> members = {"at", "atOrAbove", "atOrBelow", "between", "none"};
    static constexpr std::array<std::string_view, 5> labels = {"At", "At or Above", "At or Below", "Between", "None"};
    static constexpr std::array<std::string_view, 5> stored = {"@", "A", "B", "C", ""};
};

// Exact and case-sensitive: "@", "G", "V" at; "+", "A" at or above; "-", "B" at or below;
// "C" between; anything else, null and empty included, none.
AltitudeDescriptor altitudeDescriptorFromString(const std::optional<QString>& text);

// One leg point of a procedure segment. Altitudes in feet, speeds in knots, courses in degrees.
struct ProcedureWaypoint {
    qint64 id = 0;
    // The `id` of the procedure row this point belongs to.
    qint64 procedureDbId = 0;
    int sequence = 0;
    std::optional<QString> fixId;
    std::optional<LatLng> location;
    // The ARINC 424 path terminator (TF, CF, HM, …).
    std::optional<QString> pathTerm;
    std::optional<QString> turnDirection;
    AltitudeDescriptor altitudeDesc = AltitudeDescriptor::none;
    std::optional<int> altitude1;
    std::optional<int> altitude2;
    std::optional<int> speedLimit;
    // The four-character waypoint description code.
    std::optional<QString> waypointDesc;
    std::optional<double> outboundCourse;
    std::optional<double> inboundCourse;

    // Loosely typed columns: texts in their text form, whole numbers and reals through the
    // lenient converters. A latitude, longitude or course holding text that is not a number
    // fails the row with RowTypeError.
    static ProcedureWaypoint fromMap(const Row& row);
    // Optional members only when present; "altitudeDesc" always.
    QJsonObject toJson() const;

    bool operator==(const ProcedureWaypoint&) const = default;
};

} // namespace qm
