#pragma once

#include "data/aviation/database_helper.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "data/sync/sync_test_fixture.h"
#include "support/sqlite_fixture.h"

#include <QDir>

#include <memory>

namespace qm::test {

// A small aviation database around San Francisco Bay (and 45 points near 45N 100W for the
// nearby limit), the pilot's user waypoints in a real user-data cache, and a search service over
// both.
class WaypointSearchFixture : public SyncTestFixture {
protected:
    // 45 N 100 W: fifteen airports, navaids and fixes within a few miles.
    static constexpr LatLng kCrowdedCentre{45.0, -100.0};
    // Near San Francisco International.
    static constexpr LatLng kNearSfo{37.62, -122.38};

    WaypointSearchFixture()
    {
        buildSqliteFile(QDir(m_aviationDir.path()).filePath(QStringLiteral("quillmarsh.db")), schema());
        m_helper = std::make_unique<DatabaseHelper>(m_aviationDir.path());
        UserWaypointsRepository::forgetLastRefresh();
    }

    UserWaypointsRepository userWaypoints() { return UserWaypointsRepository({*m_convex, *m_cache, *m_sync}, m_clock); }
    std::shared_ptr<WaypointSearchService> service() { return WaypointSearchService::over(*m_helper, userWaypoints()); }
    void addUserWaypoint(const QString& name, std::optional<QString> note, double lat, double lon)
    {
        ASSERT_TRUE(run(userWaypoints().create(name, std::move(note), lat, lon)).isSuccess());
    }
    // The user-data cache loses its waypoint table: every read of it fails.
    void breakUserWaypointStore() { db().execute(QStringLiteral("DROP TABLE user_waypoints_cache")); }

    static QString schema()
    {
        return QStringLiteral(
            "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, state TEXT, latitude REAL, longitude REAL);"
            "CREATE TABLE navaids (id TEXT, name TEXT, type TEXT, latitude REAL, longitude REAL, frequency REAL);"
            "CREATE TABLE fixes (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL);"
            "INSERT INTO airports VALUES"
            " ('SFO', 'KSFO', 'San Francisco Intl', 'San Francisco', 'CA', 37.6190, -122.3748),"
            " ('OAK', 'KOAK', 'Metropolitan Oakland Intl', 'Oakland', 'CA', 37.7213, -122.2208),"
            " ('SAC', 'KSAC', 'Sacramento Executive', 'Sacramento', 'CA', 38.5125, -121.4935),"
            " ('O27', NULL, 'Oakdale', 'Oakdale', 'CA', 37.7563, -120.8000);"
            "INSERT INTO navaids VALUES"
            " ('OAK', 'Oakland', 'VORTAC', 37.7259, -122.2236, 116.8),"
            " ('SAU', 'Sausalito', 'VORTAC', 37.8550, -122.5227, 116.2),"
            " ('SFO', 'San Francisco', 'VOR/DME', 37.6195, -122.3738, 115.8);"
            "INSERT INTO fixes VALUES"
            " ('OAKLE', 'OAKLE', 37.7000, -122.3000), ('OAKEY', 'OAKEY', 38.9000, -121.0000),"
            " ('BOAKS', NULL, 37.6500, -122.4000), ('SAU', 'SAU', 37.8500, -122.5200), ('ARCHI', 'ARCHI', 37.4900, -121.8700);"
            // Sixty fixes "ZZ001" … "ZZ060" far from everything, for the 50-result cut.
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
            " INSERT INTO fixes SELECT printf('ZZ%03d', i), NULL, 10 + i * 0.01, 10 FROM n;"
            // Fifteen of each kind within 25 NM of 45N 100W, spread so that the kinds interleave.
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15)"
            " INSERT INTO airports SELECT printf('A%02d', i), NULL, 'Field', 'Prairie', 'SD', 45 + i * 0.020, -100 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15)"
            " INSERT INTO navaids SELECT printf('N%02d', i), 'Beacon', 'NDB', 45 - i * 0.021, -100, 350 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15)"
            " INSERT INTO fixes SELECT printf('F%02d', i), NULL, 45, -100 + i * 0.031 FROM n;");
    }

    TempDir m_aviationDir;
    std::unique_ptr<DatabaseHelper> m_helper;
};

} // namespace qm::test
