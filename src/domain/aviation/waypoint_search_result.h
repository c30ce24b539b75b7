#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/airport.h"
#include "domain/aviation/fix.h"
#include "domain/aviation/navaid.h"
#include "domain/aviation/waypoint.h"
#include "domain/common/enum_names.h"

#include <QString>

#include <optional>
#include <variant>

namespace qm {

enum class WaypointSearchResultType { airport, navaid, fix, coordinate, user };

template <>
struct EnumNames<WaypointSearchResultType> {
    static constexpr std::string_view type = "WaypointSearchResultType";
    static constexpr std::array<std::string_view, 5> members = {"airport", "navaid", "fix", "coordinate", "user"};
};

// One hit of a waypoint search. An airport, navaid or fix hit carries the record it was made
// from; coordinate and user-waypoint hits carry none. The factories keep record and type in
// step.
class WaypointSearchResult {
public:
    static WaypointSearchResult forAirport(QString identifier, QString name, Airport airport, std::optional<double> distanceNm = {});
    static WaypointSearchResult forNavaid(QString identifier, QString name, Navaid navaid, std::optional<double> distanceNm = {});
    static WaypointSearchResult forFix(QString identifier, QString name, Fix fix, std::optional<double> distanceNm = {});
    // A coordinate or user-waypoint hit, or a record hit whose record is not at hand.
    static WaypointSearchResult withoutRecord(QString identifier, QString name, LatLng location, WaypointSearchResultType type,
                                              std::optional<double> distanceNm = {});

    const QString& identifier() const { return m_identifier; }
    const QString& name() const { return m_name; }
    LatLng location() const { return m_location; }
    WaypointSearchResultType type() const { return m_type; }
    // Nautical miles from the point the search was made around; absent without a centre.
    std::optional<double> distanceNm() const { return m_distanceNm; }
    const Airport* airport() const { return std::get_if<Airport>(&m_record); }
    const Navaid* navaid() const { return std::get_if<Navaid>(&m_record); }
    const Fix* fix() const { return std::get_if<Fix>(&m_record); }

    // The route point made from this hit; user waypoints become fixes.
    Waypoint toWaypoint() const;
    // The second line under the hit: "Denver, CO", "VORTAC 116.80", "Enroute", "Coordinate",
    // "Your waypoint".
    QString subtitle() const;

private:
    using Record = std::variant<std::monostate, Airport, Navaid, Fix>;
    WaypointSearchResult(QString identifier, QString name, LatLng location, WaypointSearchResultType type,
                         std::optional<double> distanceNm, Record record);

    QString m_identifier;
    QString m_name;
    LatLng m_location;
    WaypointSearchResultType m_type;
    std::optional<double> m_distanceNm;
    Record m_record;
};

} // namespace qm
