/*
 * Builds search hits for airports, navaids, fixes, coordinates and user waypoints, and turns a hit
 * into a route point or a line of display text. The factories pair a type with its matching
 * record, or with std::monostate when there is none. toWaypoint goes by the type alone, while
 * subtitle goes by the type first and then needs the record for its detail.
 */
#include "domain/aviation/waypoint_search_result.h"

namespace qm {

WaypointSearchResult::WaypointSearchResult(QString identifier, QString name, LatLng location, WaypointSearchResultType type,
                                           std::optional<double> distanceNm, Record record)
    : m_identifier(std::move(identifier))
    , m_name(std::move(name))
    , m_location(location)
    , m_type(type)
    , m_distanceNm(distanceNm)
    , m_record(std::move(record))
{
}

WaypointSearchResult WaypointSearchResult::forAirport(QString identifier, QString name, Airport airport, std::optional<double> distanceNm)
{
    // The position is copied out first, because the return statement moves the airport into the
    // record.
    const LatLng location = airport.location;
    return {std::move(identifier), std::move(name), location, WaypointSearchResultType::airport, distanceNm, std::move(airport)};
}

WaypointSearchResult WaypointSearchResult::forNavaid(QString identifier, QString name, Navaid navaid, std::optional<double> distanceNm)
{
    const LatLng location = navaid.location;
    return {std::move(identifier), std::move(name), location, WaypointSearchResultType::navaid, distanceNm, std::move(navaid)};
}

WaypointSearchResult WaypointSearchResult::forFix(QString identifier, QString name, Fix fix, std::optional<double> distanceNm)
{
    const LatLng location = fix.location;
    return {std::move(identifier), std::move(name), location, WaypointSearchResultType::fix, distanceNm, std::move(fix)};
}

WaypointSearchResult WaypointSearchResult::withoutRecord(QString identifier, QString name, LatLng location,
                                                         WaypointSearchResultType type, std::optional<double> distanceNm)
{
    // With std::monostate stored, airport(), navaid() and fix() return null, so subtitle falls
    // back to a generic word such as "Airport".
    return {std::move(identifier), std::move(name), location, type, distanceNm, std::monostate{}};
}

Waypoint WaypointSearchResult::toWaypoint() const
{
    // Stays fix if m_type holds a value that no case names.
    WaypointType type = WaypointType::fix;
    switch (m_type) {
    case WaypointSearchResultType::airport: type = WaypointType::airport; break;
    case WaypointSearchResultType::navaid: type = WaypointType::navaid; break;
    case WaypointSearchResultType::coordinate: type = WaypointType::coordinate; break;
    case WaypointSearchResultType::fix:
    case WaypointSearchResultType::user: type = WaypointType::fix; break;
    }
    // The name, distance and record are not carried over to the route point.
    Waypoint waypoint;
    waypoint.type = type;
    waypoint.identifier = m_identifier;
    waypoint.location = m_location;
    return waypoint;
}

QString WaypointSearchResult::subtitle() const
{
    switch (m_type) {
    case WaypointSearchResultType::airport:
        // The type alone does not prove a record is present: withoutRecord can make an airport hit
        // that has none.
        if (const Airport* a = airport()) {
            return a->city + QLatin1String(", ") + a->state;
        }
        return QStringLiteral("Airport");
    case WaypointSearchResultType::navaid:
        if (const Navaid* n = navaid()) {
            QString text = enumName(n->type).toUpper();
            if (n->frequency) {
                // Two fixed decimals keep trailing zeros, so 116.8 reads "116.80"; a navaid
                // without a frequency shows its type alone.
                text += QLatin1Char(' ') + QString::number(*n->frequency, 'f', 2);
            }
            return text;
        }
        return QStringLiteral("Navaid");
    case WaypointSearchResultType::fix:
        if (const Fix* f = fix()) {
            return enumLabel(f->category);
        }
        return QStringLiteral("Fix");
    case WaypointSearchResultType::coordinate: return QStringLiteral("Coordinate");
    case WaypointSearchResultType::user: return QStringLiteral("Your waypoint");
    }
    // Reached only when m_type holds none of the enumerators, since each case above returns.
    return QStringLiteral("Unknown");
}

} // namespace qm
