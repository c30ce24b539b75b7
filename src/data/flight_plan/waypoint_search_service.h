#pragma once

#include "core/utils/lat_lng.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "domain/aviation/waypoint_search_result.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

class AirportLocalDataSource;
class DatabaseHelper;
class FixLocalDataSource;
class NavaidLocalDataSource;

// The aviation-database query objects a waypoint search reads.
struct WaypointSearchSources {
    std::shared_ptr<AirportLocalDataSource> airports;
    std::shared_ptr<NavaidLocalDataSource> navaids;
    std::shared_ptr<FixLocalDataSource> fixes;

    // The airport, navaid and fix data sources over the aviation database.
    static WaypointSearchSources over(DatabaseHelper& helper);
};

// What one typed identifier or coordinate is, which points match a partial text (ranked), and
// which points lie near a position: over the aviation database and the pilot's user waypoints.
// It keeps nothing between calls, so every call reads the current database and user waypoints;
// callers make one where they need it.
//
// Failures of the aviation database reach the caller (the task throws); a failing user-waypoint
// store only leaves the user waypoints out.
class WaypointSearchService {
public:
    static constexpr int kMaxSearchResults = 50;
    static constexpr double kNearbyRadiusNm = 25.0;

    // Without a user-waypoint store the answers hold airports, navaids, fixes and coordinates only.
    explicit WaypointSearchService(WaypointSearchSources sources, std::optional<UserWaypointsRepository> userWaypoints = std::nullopt);

    // A service over the aviation database's data sources and the pilot's user waypoints.
    static std::shared_ptr<WaypointSearchService> over(DatabaseHelper& helper, UserWaypointsRepository userWaypoints);

    // The one point the text names, trimmed and upper-cased: a coordinate, else a user waypoint,
    // an airport (identifier or ICAO identifier), a navaid, a fix, in that order; none when
    // nothing matches. Never sets a distance.
    QCoro::Task<std::optional<WaypointSearchResult>> resolveIdentifier(QString text);
    // What resolveIdentifier answers for each text, in order, with the pilot's user waypoints
    // read once for all of them: a route string of twenty tokens is one read of the list, not
    // twenty scans of it.
    QCoro::Task<QList<std::optional<WaypointSearchResult>>> resolveIdentifiers(QStringList texts);

    // At most 50 points whose identifier, name (or note, or city) contains the trimmed,
    // upper-cased query: exact identifier first, then identifiers that start with it, then the
    // rest; within each, nearest first when a reference is given, else by identifier. An empty
    // query answers an empty list; coordinates are not recognised here.
    QCoro::Task<QList<WaypointSearchResult>> searchWaypoints(QString query, std::optional<LatLng> nearLocation = std::nullopt);

    // At most `limit` airports, navaids and fixes within 25 NM of the centre, nearest first.
    QCoro::Task<QList<WaypointSearchResult>> getWaypointsNearby(LatLng centre, int limit);

    // A position typed as "N37.30W122.15" (degrees, then minutes after the optional point) or
    // "37.5/-122.3" / "37.5,-122.3" (decimal degrees); none for anything else, for positions out
    // of range and for minutes of 60 or more.
    static std::optional<LatLng> parseCoordinate(const QString& text);

    // The order of a search's hits for the trimmed, upper-cased query (see searchWaypoints).
    static void rank(QList<WaypointSearchResult>& results, const QString& query);

private:
    // An airport (identifier or ICAO identifier), a navaid or a fix of the upper-cased text.
    QCoro::Task<std::optional<WaypointSearchResult>> resolveInDatabase(QString wanted);
    QCoro::Task<QList<WaypointSearchResult>> searchUserWaypoints(QString query, std::optional<LatLng> nearLocation);

    WaypointSearchSources m_sources;
    std::optional<UserWaypointsRepository> m_userWaypoints;
};

} // namespace qm
