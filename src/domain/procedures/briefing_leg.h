#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint_role.h"
#include "domain/procedures/procedure_waypoint.h"

#include <QString>

#include <optional>

namespace qm {

// One leg of an approach briefing, copied from a procedure leg point with its approach role.
struct BriefingLeg {
    std::optional<QString> fixId;
    // Absent when the fix could not be located.
    std::optional<LatLng> position;
    WaypointRole role = WaypointRole::normal;
    std::optional<QString> pathTerm;
    AltitudeDescriptor altitudeDesc = AltitudeDescriptor::none;
    std::optional<int> altitude1;
    std::optional<int> altitude2;
    std::optional<int> speedLimit;
    std::optional<QString> turnDirection;
    std::optional<double> outboundCourse;
    std::optional<double> inboundCourse;
    bool isMissed = false;

    static BriefingLeg fromWaypoint(const ProcedureWaypoint& waypoint, bool isMissed = false);

    // "Track to Fix" for TF and the other ARINC 424 codes (upper-cased); nullopt for others.
    std::optional<QString> pathTermDisplayName() const;
    // "At or above 1,800 ft", "Between 2,000 ft and 3,000 ft", "At FL180"; nullopt without a
    // descriptor or a first altitude.
    std::optional<QString> verboseAltitudeRestriction() const;
    // "+2,500", "-2,000", "2,000-3,000", "FL180"; nullopt without a descriptor or a first altitude.
    std::optional<QString> compactAltitudeLabel() const;
    // "210 kt"; nullopt without a speed limit.
    std::optional<QString> speedDisplay() const;

    // Feet as the leg tiles write them: "2,500 ft", "900 ft"; above 17,999 "FL180".
    static QString formatAltitudeVerbose(int feet);
    // Feet as the map's markers write them: "2,500", "900"; above 17,999 "FL180".
    static QString formatAltitudeCompact(int feet);

    bool operator==(const BriefingLeg&) const = default;
};

} // namespace qm
