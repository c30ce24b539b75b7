/*
 * Checks the cache's promises at its database boundary: upgrades keep old rows, server lists do
 * not overwrite unsynced edits, and a record is written together with its queued operation or not
 * at all. Most cases change data through the cache, then compare its filtered getters with the raw
 * table rows, because a deleted or foreign row can be stored yet hidden. Raw SQL sets up states
 * the cache's own calls would not give directly, such as a corrupt route or a queue that refuses
 * inserts. Small builders produce the server records, and the fixture's manual clock makes the
 * timestamps exact.
 */
#include "data/sync/user_data_cache.h"
#include "data/sync/user_data_schema.h"

#include "support/log_capture.h"
#include "support/sqlite_fixture.h"
#include "user_data_schema_fixture.h"
#include "sync_test_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>
#include <functional>
#include <map>

namespace qm {
namespace {

using test::SyncTestFixture;

// Takes the list by value, so the caller's copy keeps its order. Used where a test cares which
// records are present and not how the getter orders them.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class UserDataCacheTest : public SyncTestFixture {};

// Each case builds an old file on disk, opens it through a new cache and checks the log, the
// schema and then the rows. The expected migrations are the steps above the stamped version: a
// file at 4 must log 5, 6 and 7 and nothing earlier.
TEST_F(UserDataCacheTest, OlderFilesUpgradeToSevenKeepingTheirRows)
{
    const QString v2 = QStringLiteral("UserDataCache: Migrated to version 2 (added weight_balance_cache)");
    const QString v3 = QStringLiteral("UserDataCache: Migrated to version 3 (added logbook_cache)");
    const QString v4 = QStringLiteral("UserDataCache: Migrated to version 4 (added fuel_price_corrections_cache)");
    const QString v5 = QStringLiteral("UserDataCache: Migrated to version 5 (added scratchpads_cache)");
    const QString v6 = QStringLiteral("UserDataCache: Migrated to version 6 (added user_waypoints_cache)");
    const QString v7 = QStringLiteral("UserDataCache: Migrated to version 7 (logbook revision bumped once per import)");
    // The extra SQL is appended to the version 1 schema, so it holds just what later versions
    // added. The version 3 case has the fuel table but not its airport index, which means the step
    // to 4 must accept an existing table, keep its row and still create the index.
    const struct {
        int version;
        QString extraSql;
        QStringList migrations;
    } cases[] = {
        {1, {}, {v2, v3, v4, v5, v6, v7}},
        // A version-3 file that already holds the fuel table.
        {3,
         QStringLiteral("CREATE TABLE weight_balance_cache (id TEXT PRIMARY KEY, convex_id TEXT, data_json TEXT NOT NULL, sync_state TEXT NOT NULL "
                        "DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);"
                        "CREATE TABLE logbook_cache (id TEXT PRIMARY KEY, convex_id TEXT, client_id TEXT, data_json TEXT NOT NULL, sync_state "
                        "TEXT NOT NULL DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);"
                        "CREATE TABLE fuel_price_corrections_cache (client_id TEXT PRIMARY KEY, airport_id TEXT NOT NULL, fbo_name TEXT NOT NULL, "
                        "fuel_type TEXT NOT NULL, service_type TEXT NOT NULL, price REAL, unavailable INTEGER NOT NULL DEFAULT 0, status TEXT NOT "
                        "NULL, created_at_ms INTEGER NOT NULL, fetched_at_ms INTEGER);"
                        "INSERT INTO fuel_price_corrections_cache VALUES ('r1', 'KSQL', 'Sky', '100LL', 'self', 6.5, 0, 'pending_local', 1, NULL);"
                        "CREATE INDEX idx_weight_balance_sync_state ON weight_balance_cache(sync_state);"
                        "CREATE INDEX idx_logbook_sync_state ON logbook_cache(sync_state);"),
         {v4, v5, v6, v7}},
        {4,
         QStringLiteral("CREATE TABLE weight_balance_cache (id TEXT PRIMARY KEY, convex_id TEXT, data_json TEXT NOT NULL, sync_state TEXT NOT NULL "
                        "DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);"
                        "CREATE TABLE logbook_cache (id TEXT PRIMARY KEY, convex_id TEXT, client_id TEXT, data_json TEXT NOT NULL, sync_state "
                        "TEXT NOT NULL DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);"
                        "CREATE TABLE fuel_price_corrections_cache (client_id TEXT PRIMARY KEY, airport_id TEXT NOT NULL, fbo_name TEXT NOT NULL, "
                        "fuel_type TEXT NOT NULL, service_type TEXT NOT NULL, price REAL, unavailable INTEGER NOT NULL DEFAULT 0, status TEXT NOT "
                        "NULL, created_at_ms INTEGER NOT NULL, fetched_at_ms INTEGER);"
                        "CREATE INDEX idx_weight_balance_sync_state ON weight_balance_cache(sync_state);"
                        "CREATE INDEX idx_logbook_sync_state ON logbook_cache(sync_state);"
                        "CREATE INDEX idx_fuel_corrections_airport ON fuel_price_corrections_cache(airport_id);"),
         {v5, v6, v7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // A separate folder for each case keeps these files away from the fixture's own cache. It
        // is declared before the cache, so the cache is destroyed first and the folder after it.
        test::TempDir dir;
        // The user_version stamp goes last in the script and tells the cache where to start
        // migrating. With empty extra SQL the file is plain version 1.
        test::buildSqliteFile(dir.filePath(QStringLiteral("user_data.db")),
                              QString::fromUtf8(test::kUserDataVersion1Sql) + c.extraSql + QStringLiteral("PRAGMA user_version = %1;").arg(c.version));
        UserDataCache cache(dir.path(), m_clock);
        // Capturing starts after the cache is constructed but before database() is called, so the
        // migration lines are expected from that first open and not from the constructor.
        test::LogCapture logs;
        Database* database = run(cache.database());
        QStringList migrations;
        for (const QString& line : logs.lines()) {
            if (line.contains(QStringLiteral("Migrated to version"))) {
                migrations.append(line);
            }
        }
        EXPECT_EQ(migrations, c.migrations);
        EXPECT_EQ(database->userVersion(), 7);
        // Rewritten with the pages of a file made now.
        EXPECT_EQ(database->queryOne(QStringLiteral("PRAGMA page_size"))->integer(QStringLiteral("page_size")), UserDataSchema::kPageSize);
        for (const QString& table : test::kUserDataTables) {
            if (table != QStringLiteral("current_route_cache")) { // made by its first save
                EXPECT_TRUE(database->tableExists(table)) << table.toStdString();
            }
        }
        // Indexes have no direct effect on query results, so a missing one would go unnoticed
        // unless the schema table itself is asked.
        for (const QString& index : test::kUserDataIndexes) {
            EXPECT_TRUE(database->queryOne(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"), {index})) << index.toStdString();
        }
        // Every row is still there, and the first pilot to sign in sees it as theirs.
        EXPECT_EQ(database->queryOne(QStringLiteral("SELECT data_json FROM preferences_cache"))->text(QStringLiteral("data_json")), QStringLiteral(R"({"units":"nm"})"));
        EXPECT_EQ(database->queryOne(QStringLiteral("SELECT data_json FROM scratchpad_cache"))->text(QStringLiteral("data_json")), QStringLiteral(R"({"text":"ATIS K"})"));
        EXPECT_EQ(database->query(QStringLiteral("SELECT * FROM checklists_cache")).size(), 1u);
        // The checks above read through SQL and need no pilot. The getters below work for the
        // signed-in user, so this call has to come before them.
        cache.setCurrentUser(QStringLiteral("user_a"));
        const auto aircraft = run(cache.getCachedAircraft());
        ASSERT_EQ(aircraft.size(), 1u);
        EXPECT_EQ(aircraft[0].tailNumber, QStringLiteral("N123AB"));
        EXPECT_EQ(run(cache.getCachedFlightPlanById(QStringLiteral("local_p1")))->name, QStringLiteral("Home"));
        // The operation queued in the old file must survive as well, or the local plan would stay
        // on the device without ever being sent.
        const auto queued = run(cache.getPendingSyncOperations());
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].entityId, QStringLiteral("local_p1"));
        if (c.version == 3) {
            // The row was stored under "KSQL" and is asked for as "ksql", so this also covers the
            // lookup ignoring case. Its table had no owner column, yet the pilot who signed in
            // sees it.
            EXPECT_EQ(run(cache.getCorrectionsForAirport(QStringLiteral("ksql"))).size(), 1u);
        }
    }
}

// One kind of typed record through the cache's operations for it, by id and a shown name.
struct RecordKind {
    const char* name;
    // Passed to markEntitySynced, so it must name the same kind of record that save writes.
    QString entityType;
    QString table;
    // Completes the log line "Cached 3 ...", so it has to match the cache's wording, which differs
    // from the table name.
    QString noun;
    // The label goes into whichever field shown reads back: the name of a plan or profile, the
    // tail number of an aircraft.
    std::function<QCoro::Task<void>(QString id, QString label, QString operation)> save;
    std::function<QCoro::Task<void>(std::vector<std::pair<QString, QString>> list)> cacheList;
    std::function<QCoro::Task<void>(QString id)> remove;
    // Reads through the cache's getters and not the raw table, so records hidden by a pending
    // deletion are left out.
    std::function<QStringList()> shown;
};

// Records made by `make` from (id, shown name) pairs.
template <typename Make>
auto listOf(const std::vector<std::pair<QString, QString>>& list, Make make)
{
    // The element type comes from what make would return. Inside decltype the call is not
    // evaluated, so no record is built here.
    std::vector<decltype(make(QString(), QString()))> records;
    for (const auto& [id, label] : list) {
        records.push_back(make(id, label));
    }
    return records;
}

// The same script runs for three kinds of record. Before the server list arrives there is one
// synced record, one created offline, one edited offline and one deleted offline; the list then
// names the last two plus a new one, p1.
TEST_F(UserDataCacheTest, CachingAServerListKeepsLocalChangesThatAreStillQueued)
{
    const auto aircraft = [](const QString& id, const QString& label) {
        Aircraft a;
        a.id = id;
        a.tailNumber = label;
        return a;
    };
    const auto profile = [](const QString& id, const QString& label) {
        WeightBalanceProfile p;
        p.id = id;
        // The aircraft id equals the profile id, because profiles are looked up by aircraft and
        // the check below asks with the record ids.
        p.aircraftId = id;
        p.name = label;
        return p;
    };
    const auto flightPlan = [](const QString& id, const QString& label) {
        FlightPlan p;
        p.id = id;
        p.name = label;
        return p;
    };
    // The lambdas capture the builders and the fixture by reference, so the table is valid only
    // inside this test body.
    const RecordKind kinds[] = {
        {"flight plans", sync_entity::flightPlan, QStringLiteral("flight_plans_cache"), QStringLiteral("flight plans"),
         [&](QString id, QString label, QString op) { return m_cache->saveFlightPlanWithQueuedOp(flightPlan(id, label), op, {}); },
         [&](std::vector<std::pair<QString, QString>> list) { return m_cache->cacheFlightPlans(listOf(list, flightPlan)); },
         [&](QString id) { return m_cache->deleteFlightPlanWithQueuedOp(id); },
         [&] {
             QStringList names;
             for (const FlightPlan& p : run(m_cache->getCachedFlightPlans())) {
                 names.append(p.name);
             }
             return names;
         }},
        {"aircraft", sync_entity::aircraft, QStringLiteral("aircraft_cache"), QStringLiteral("aircraft"),
         [&](QString id, QString label, QString op) { return m_cache->saveAircraftWithQueuedOp(aircraft(id, label), op, {}); },
         [&](std::vector<std::pair<QString, QString>> list) { return m_cache->cacheAircraft(listOf(list, aircraft)); },
         [&](QString id) { return m_cache->deleteAircraftWithQueuedOp(id); },
         [&] {
             QStringList names;
             for (const Aircraft& a : run(m_cache->getCachedAircraft())) {
                 names.append(a.tailNumber);
             }
             return names;
         }},
        {"w&b", sync_entity::weightBalance, QStringLiteral("weight_balance_cache"), QStringLiteral("W&B profiles"),
         [&](QString id, QString label, QString op) { return m_cache->saveWeightBalanceWithQueuedOp(profile(id, label), op, {}); },
         [&](std::vector<std::pair<QString, QString>> list) { return m_cache->cacheWeightBalance(listOf(list, profile)); },
         [&](QString id) { return m_cache->deleteWeightBalanceWithQueuedOp(id); },
         [&] {
             QStringList names;
             // No getter for the whole list is used here, so each id the script touches is asked
             // for in turn. An id without a visible profile gives an empty result and adds
             // nothing.
             for (const QString id : {"p1", "p_edit", "local_new", "p_gone", "p_old"}) {
                 if (const auto p = run(m_cache->getCachedWeightBalanceByAircraftId(id))) {
                     names.append(p->name);
                 }
             }
             return names;
         }},
    };
    for (const RecordKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        run(kind.save(QStringLiteral("p_old"), QStringLiteral("Old"), sync_op::update));
        // back() is the operation just queued. front() would be wrong from the second kind on,
        // because the earlier kinds leave their operations in the queue.
        run(m_cache->removeSyncOperation(queue().back().id)); // its update has been answered
        // With its operation gone and its state set to synced, p_old has no local change left to
        // protect, which is why the list may drop it.
        run(m_cache->markEntitySynced(kind.entityType, QStringLiteral("p_old"), 0));
        run(kind.save(QStringLiteral("local_new"), QStringLiteral("New"), sync_op::create));
        run(kind.save(QStringLiteral("p_edit"), QStringLiteral("Edited offline"), sync_op::update));
        // Saved first so that there is a row to delete. The deletion is still queued when the
        // server, not yet told of it, lists the record again.
        run(kind.save(QStringLiteral("p_gone"), QStringLiteral("Gone"), sync_op::update));
        run(kind.remove(QStringLiteral("p_gone")));
        test::LogCapture logs;
        run(kind.cacheList({{QStringLiteral("p1"), QStringLiteral("One")}, {QStringLiteral("p_edit"), QStringLiteral("Server copy")},
                            {QStringLiteral("p_gone"), QStringLiteral("Gone")}}));
        // The count is the length of the list, 3, even though p_edit and p_gone do not take the
        // server's copy.
        EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Cached 3 ") + kind.noun));
        // The unlisted synced record is gone, the pending local one stays, the offline edit is
        // not overwritten, and the deleted one does not come back.
        EXPECT_EQ(sorted(kind.shown()), (QStringList{"Edited offline", "New", "One"}));
        const auto stored = rows(kind.table);
        // Looked up by id because the raw table also holds the pending rows, whose position is not
        // part of the rule.
        const auto listed = std::find_if(stored.begin(), stored.end(), [](const Row& r) { return r.text(QStringLiteral("id")) == QStringLiteral("p1"); });
        ASSERT_NE(listed, stored.end());
        EXPECT_EQ(listed->optText(QStringLiteral("convex_id")), QStringLiteral("p1"));
        EXPECT_EQ(listed->optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
        // The manual clock has not moved since the list was cached, so the stamp can be compared
        // exactly.
        EXPECT_EQ(listed->optInteger(QStringLiteral("synced_at")), m_clock.nowMs());
        const auto local = std::find_if(stored.begin(), stored.end(), [](const Row& r) { return r.text(QStringLiteral("id")) == QStringLiteral("local_new"); });
        ASSERT_NE(local, stored.end());
        // A record the server has not yet seen has no server id. Caching a list must not invent
        // one for it.
        EXPECT_TRUE(local->isNull(QStringLiteral("convex_id")));
    }
}

// Two profiles share aircraft a1, and the lookup must return the one stored first. An aircraft
// without a profile gives an empty result.
TEST_F(UserDataCacheTest, WeightAndBalanceProfilesAreFoundByAircraftInTableOrder)
{
    WeightBalanceProfile local;
    local.id = QStringLiteral("local_wb1");
    local.aircraftId = QStringLiteral("a1");
    local.name = QStringLiteral("Pending");
    // Copied before the id and name are changed, so both profiles keep the same aircraft.
    WeightBalanceProfile server = local;
    server.id = QStringLiteral("wb2");
    server.name = QStringLiteral("Second");
    run(m_cache->saveWeightBalanceLocal(local));
    run(m_cache->saveWeightBalanceLocal(server));
    const auto stored = rows(QStringLiteral("weight_balance_cache"));
    // rows() sorts by rowid, so index 0 is the first profile saved. Its "local_" id leaves
    // convex_id null, while "wb2" below is taken as the server id even though that row is pending
    // too.
    EXPECT_TRUE(stored[0].isNull(QStringLiteral("convex_id")));
    EXPECT_EQ(stored[1].optText(QStringLiteral("convex_id")), QStringLiteral("wb2"));
    EXPECT_EQ(stored[1].optText(QStringLiteral("sync_state")), QStringLiteral("pending"));
    EXPECT_EQ(run(m_cache->getCachedWeightBalanceByAircraftId(QStringLiteral("a1")))->name, QStringLiteral("Pending"));
    EXPECT_FALSE(run(m_cache->getCachedWeightBalanceByAircraftId(QStringLiteral("a2"))));
}

// Repeated saves of one pad or waypoint must not pile up operations. The queue holds one operation
// for each record, the latest, and the content stays in the record's own row.
TEST_F(UserDataCacheTest, PadsAndWaypointsKeepOneQueuedOperationEach)
{
    m_clock.setNowMs(1000);
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral(R"({"name":"A"})")));
    // Gives the pad its server id while it keeps its local key. The later saves must not lose that
    // link, or the pad could no longer be matched to its server record.
    run(m_cache->markScratchpadSynced(QStringLiteral("srv_pad"), QStringLiteral("local_pad")));
    m_clock.setNowMs(2000);
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral(R"({"name":"B"})")));
    m_clock.setNowMs(3000);
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral(R"({"name":"C"})")));
    auto ops = queue();
    // The saves at 2000 and 3000 leave one operation stamped 3000, not two. The stamp moves
    // forward with each save.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("upsert"));
    EXPECT_EQ(ops[0].createdAt, 3000);
    // The operation carries no payload, so the content has to be read from the cache row, which
    // holds the latest save, "C".
    EXPECT_FALSE(ops[0].dataJson);
    const auto pad = run(m_cache->getScratchpadRow(QStringLiteral("local_pad")));
    EXPECT_EQ(pad->optText(QStringLiteral("convex_id")), QStringLiteral("srv_pad"));
    EXPECT_EQ(pad->optText(QStringLiteral("sync_state")), QStringLiteral("pending"));
    // A local save clears the time of the last sync, although the pad was marked synced at 1000.
    EXPECT_TRUE(pad->isNull(QStringLiteral("synced_at")));

    run(m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_wp"), QStringLiteral(R"({"name":"HOME"})")));
    run(m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_wp2"), QStringLiteral(R"({"name":"CABIN"})")));
    // Deleting replaces the queued upsert and puts the new operation at the end, so local_wp now
    // follows local_wp2. The clock reads 3000 for all three calls, so the time stamp alone cannot
    // explain that order.
    run(m_cache->tombstoneUserWaypoint(QStringLiteral("local_wp")));
    ops = run(m_cache->getPendingOperationsForType(sync_entity::userWaypoints));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].entityId, QStringLiteral("local_wp2"));
    EXPECT_EQ(ops[1].entityId, QStringLiteral("local_wp"));
    EXPECT_EQ(ops[1].operation, QStringLiteral("delete"));
    // The list leaves out the deleted waypoint, but the lookup by id below still finds it. The row
    // has to remain until the server has been told.
    const auto visible = run(m_cache->getUserWaypointRows());
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].text(QStringLiteral("id")), QStringLiteral("local_wp2"));
    EXPECT_EQ(run(m_cache->getUserWaypointRow(QStringLiteral("local_wp")))->optText(QStringLiteral("sync_state")), QStringLiteral("pending_delete"));
}

// Reading without the table gives an empty result, and saving creates the table again. Saving,
// clearing and failing to load each leave a log line, which is checked as well.
TEST_F(UserDataCacheTest, TheCurrentRouteIsSavedEvenWhereItsTableIsMissing)
{
    db().execute(QStringLiteral("DROP TABLE current_route_cache"));
    EXPECT_FALSE(run(m_cache->getCachedCurrentRoute()));
    test::LogCapture logs;
    run(m_cache->saveCurrentRoute(object(R"({"name":"KSQL-KTRK","waypoints":[]})")));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Saved current route")));
    EXPECT_EQ(run(m_cache->getCachedCurrentRoute())->value(QStringLiteral("name")).toString(), QStringLiteral("KSQL-KTRK"));
    run(m_cache->clearCurrentRoute());
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Cleared current route")));
    EXPECT_FALSE(run(m_cache->getCachedCurrentRoute()));

    // Errors are logged, never passed on.
    db().execute(QStringLiteral("INSERT INTO current_route_cache (id, data_json, updated_at, owner_id) VALUES ('current_route', 'not json', 1, 'user_a')"));
    // The row was inserted under user_a so that the signed-in pilot's lookup reaches it and fails
    // on the text "not json". The caller gets an empty result, the same as for no route.
    EXPECT_FALSE(run(m_cache->getCachedCurrentRoute()));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Error loading current route: ")));
}

// Builds a price record in the server's form. Airport, FBO and service are fixed, so two records
// compete only when their fuel is the same, and the status and time decide the outcome.
QJsonObject correction(const QString& id, const QString& status, qint64 createdAt, const QString& fuel = QStringLiteral("100LL"))
{
    return QJsonObject{{"id", id},          {"airportId", "KSQL"}, {"fboName", "Sky"}, {"fuelType", fuel}, {"serviceType", "self"},
                       {"price", 6.25},     {"kind", "price"},     {"status", status}, {"createdAt", createdAt}};
}

// An accepted price replaces a report with the same airport, FBO, fuel and service only if the
// report is older. With acceptance at 200, "early" (100) goes, "late" (300) stays, and "jet" (100)
// stays because its fuel differs.
TEST_F(UserDataCacheTest, AcceptedFuelPricesSupersedeEarlierReportsOnly)
{
    // Reports carry the airport in lower case, while the server records say "KSQL". Both must end
    // up under the same airport for the comparison to work.
    const auto report = [](const QString& id, qint64 at, const QString& fuel) {
        return UserDataCache::FuelCorrectionReport{QStringLiteral("ksql"), id, at, QStringLiteral("Sky"), fuel, 6.1, QStringLiteral("self"), false};
    };
    run(m_cache->insertPendingCorrection(report(QStringLiteral("early"), 100, QStringLiteral("100LL"))));
    run(m_cache->insertPendingCorrection(report(QStringLiteral("late"), 300, QStringLiteral("100LL"))));
    run(m_cache->insertPendingCorrection(report(QStringLiteral("jet"), 100, QStringLiteral("JetA"))));
    run(m_cache->markFuelCorrectionSubmitted(QStringLiteral("early")));
    run(m_cache->upsertAcceptedCorrections({correction(QStringLiteral("acc1"), QStringLiteral("accepted"), 200)}));
    QStringList ids;
    for (const Row& row : run(m_cache->getCorrectionsForAirport(QStringLiteral("ksql")))) {
        ids.append(row.text(QStringLiteral("client_id")));
    }
    EXPECT_EQ(sorted(ids), (QStringList{"acc1", "jet", "late"}));

    // A withdrawn acceptance removes the accepted row of its four keys, not the pilot's reports.
    run(m_cache->upsertAcceptedCorrections({correction(QStringLiteral("acc1"), QStringLiteral("reverted"), 200)}));
    // The list is reused, so the ids of the first check have to be cleared or they would be
    // counted again.
    ids.clear();
    for (const Row& row : run(m_cache->getAllCorrections())) {
        ids.append(row.text(QStringLiteral("client_id")));
    }
    EXPECT_EQ(sorted(ids), (QStringList{"jet", "late"}));

    // Replacing an airport's accepted prices keeps only the accepted records of the list; a
    // malformed record is skipped, not fatal.
    QJsonObject broken = correction(QStringLiteral("bad"), QStringLiteral("accepted"), 50);
    // Without fboName one of the four keys is missing, so the record cannot be placed.
    broken.remove(QStringLiteral("fboName"));
    // Of the three records only acc2 is stored. It was accepted at 50, before the pilot's JetA
    // report at 100, so it does not replace that report.
    run(m_cache->replaceAcceptedForAirport(QStringLiteral("ksql"), {correction(QStringLiteral("acc2"), QStringLiteral("accepted"), 50, QStringLiteral("JetA")),
                                                                     correction(QStringLiteral("acc3"), QStringLiteral("reverted"), 50), broken}));
    const auto rowsNow = run(m_cache->getCorrectionsForAirport(QStringLiteral("KSQL")));
    ASSERT_EQ(rowsNow.size(), 3u);
    EXPECT_EQ(rowsNow[2].text(QStringLiteral("client_id")), QStringLiteral("acc2"));
    // The server builder uses 6.25 and the pilot's reports 6.1, so the value shows which source
    // the row came from.
    EXPECT_EQ(rowsNow[2].real(QStringLiteral("price")), 6.25);
    EXPECT_EQ(rowsNow[2].optText(QStringLiteral("status")), QStringLiteral("accepted"));

    run(m_cache->markFuelCorrectionRejected(QStringLiteral("late")));
    // A rejected report is removed, which takes "late" away and leaves "jet" and acc2.
    EXPECT_EQ(run(m_cache->getAllCorrections()).size(), 2u);
    run(m_cache->purgeCorrectionsUpTo(60));
    EXPECT_EQ(rows(QStringLiteral("fuel_price_corrections_cache")).size(), 1u); // the pilot's pending "jet" report
}

// Absent values are left out of the object and not written as null, so the merge sees a missing
// key. A deletedAt of 0 would still be written, because the test is for a value being present.
QJsonObject waypointRecord(const QString& serverId, const QString& clientId, qint64 updatedAt, std::optional<qint64> deletedAt = std::nullopt)
{
    QJsonObject record{{"_id", serverId}, {"name", "SRV"}, {"updatedAt", updatedAt}};
    if (!clientId.isEmpty()) {
        record.insert(QStringLiteral("clientId"), clientId);
    }
    if (deletedAt) {
        record.insert(QStringLiteral("deletedAt"), *deletedAt);
    }
    return record;
}

// Covers the combinations of local state and server answer. Synced rows follow the server, pending
// rows survive a newer listing or no listing at all, and a pending row gives way only to a
// deletion newer than its own change.
TEST_F(UserDataCacheTest, TheWaypointMergeKeepsLocalChangesAndAppliesDeletions)
{
    // Local rows: name → (state, updated_at).
    const auto insert = [this](const QString& id, const QString& state, qint64 updatedAt) {
        db().execute(QStringLiteral("INSERT INTO user_waypoints_cache (id, convex_id, data_json, sync_state, updated_at, owner_id) "
                                    "VALUES (?, NULL, '{\"name\":\"LOCAL\"}', ?, ?, 'user_a')"),
                     {id, state, updatedAt});
    };
    insert(QStringLiteral("listed_pending"), QStringLiteral("pending"), 10);
    insert(QStringLiteral("listed_synced"), QStringLiteral("synced"), 10);
    insert(QStringLiteral("unlisted_synced"), QStringLiteral("synced"), 10);
    insert(QStringLiteral("unlisted_pending"), QStringLiteral("pending"), 10);
    insert(QStringLiteral("deleted_synced"), QStringLiteral("synced"), 10);
    insert(QStringLiteral("deleted_older_pending"), QStringLiteral("pending"), 10);
    insert(QStringLiteral("deleted_newer_pending"), QStringLiteral("pending"), 500);
    // Differs from every time in the records, so the checks can tell a server stamp from the local
    // clock.
    m_clock.setNowMs(999);
    // Deletions at 20 remove both rows last changed at 10, one synced and one pending. The
    // deletion at 100 is older than the local change at 500, so that row stays. The record with
    // neither id has no key to store it under and is skipped.
    run(m_cache->mergeUserWaypointsFromServer({
        waypointRecord(QStringLiteral("s1"), QStringLiteral("listed_pending"), 50),
        waypointRecord(QStringLiteral("s2"), QStringLiteral("listed_synced"), 50),
        waypointRecord(QStringLiteral("s3"), QString(), 60), // keyed by its server id
        waypointRecord(QStringLiteral("s4"), QStringLiteral("deleted_synced"), 20, 20),
        waypointRecord(QStringLiteral("s5"), QStringLiteral("deleted_older_pending"), 20, 20),
        QJsonObject{{"_id", "s6"}, {"clientId", "deleted_newer_pending"}, {"deletedAt", 100}}, // stamp from deletedAt
        QJsonObject{{"name", "NOKEY"}},
    }));
    // The map sorts by id, so the list built from it has a fixed order and needs no further
    // sorting.
    std::map<QString, Row> byId;
    for (const Row& row : rows(QStringLiteral("user_waypoints_cache"))) {
        byId[row.text(QStringLiteral("id"))] = row;
    }
    QStringList ids;
    for (const auto& [id, row] : byId) {
        ids.append(id);
    }
    EXPECT_EQ(ids, (QStringList{"deleted_newer_pending", "listed_pending", "listed_synced", "s3", "unlisted_pending"}));
    // The server's copy is newer, 50 against 10, but age does not matter for a listed record: a
    // pending edit stays as it is.
    EXPECT_EQ(byId[QStringLiteral("listed_pending")].text(QStringLiteral("data_json")), QStringLiteral(R"({"name":"LOCAL"})"));
    const Row& synced = byId[QStringLiteral("listed_synced")];
    EXPECT_EQ(synced.optText(QStringLiteral("convex_id")), QStringLiteral("s2"));
    // The change time is the server's 50, while synced_at below is the local 999. Mixing them up
    // would compare later deletions against the wrong time.
    EXPECT_EQ(synced.optInteger(QStringLiteral("updated_at")), 50);
    EXPECT_EQ(synced.optInteger(QStringLiteral("synced_at")), 999);
    // The server record is stored with its own "_id". It is parsed before comparing, so the order
    // of keys in the text does not matter.
    EXPECT_EQ(object(synced.text(QStringLiteral("data_json"))).value(QStringLiteral("_id")).toString(), QStringLiteral("s2"));
}

TEST_F(UserDataCacheTest, ThePadMergeStoresEveryListedPadUnlessChangedLocally)
{
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_p"), QStringLiteral(R"({"name":"Mine"})")));
    // Leaves the row waiting for its deletion to be sent. The server still lists the pad, and the
    // merge must not bring it back.
    run(m_cache->tombstoneScratchpad(QStringLiteral("local_p")));
    run(m_cache->mergeScratchpadsFromServer({QJsonObject{{"_id", "s1"}, {"clientId", "local_p"}, {"name", "Server"}, {"deletedAt", 5}},
                                             QJsonObject{{"_id", "s2"}, {"name", "Other"}}}));
    const auto row = run(m_cache->getScratchpadRow(QStringLiteral("local_p")));
    EXPECT_EQ(row->optText(QStringLiteral("sync_state")), QStringLiteral("pending_delete")); // pads carry no deletions
    const auto visible = run(m_cache->getScratchpadRows());
    ASSERT_EQ(visible.size(), 1u);
    // Without a clientId the pad is stored under its server id.
    EXPECT_EQ(visible[0].text(QStringLiteral("id")), QStringLiteral("s2"));
    EXPECT_EQ(visible[0].optInteger(QStringLiteral("updated_at")), m_clock.nowMs()); // no "updatedAt": now
}

// Each write touches a record table and the queue. If the two could part, a record might be stored
// that is never sent, so every such write is tried while the queue refuses inserts.
TEST_F(UserDataCacheTest, AFailingQueueInsertRollsBackTheRecordWrite)
{
    WeightBalanceProfile profile;
    profile.id = QStringLiteral("local_wb");
    profile.aircraftId = QStringLiteral("a1");
    // The entry and the profile are captured by reference below, so they must outlive the table of
    // writes.
    LogbookEntry entry;
    entry.id = QStringLiteral("local_l1");
    entry.date = QDate(2024, 3, 5);
    const struct {
        const char* name;
        QString table;
        std::function<QCoro::Task<void>()> write;
    } writes[] = {
        {"pad", QStringLiteral("scratchpads_cache"), [&] { return m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_x"), QStringLiteral("{}")); }},
        {"waypoint", QStringLiteral("user_waypoints_cache"), [&] { return m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_x"), QStringLiteral("{}")); }},
        {"flight plan", QStringLiteral("flight_plans_cache"),
         [&] { return m_cache->saveFlightPlanWithQueuedOp(plan(R"({"id":"local_x"})"), QStringLiteral("create"), {}); }},
        {"aircraft", QStringLiteral("aircraft_cache"), [&] {
             Aircraft aircraft;
             aircraft.id = QStringLiteral("local_x");
             return m_cache->saveAircraftWithQueuedOp(aircraft, QStringLiteral("create"), {});
         }},
        {"w&b", QStringLiteral("weight_balance_cache"), [&] { return m_cache->saveWeightBalanceWithQueuedOp(profile, QStringLiteral("create"), {}); }},
        {"logbook", QStringLiteral("logbook_cache"), [&] { return m_cache->saveLogbookEntryWithQueuedOp({}, entry.id, entry, QStringLiteral("create")); }},
        {"import", QStringLiteral("logbook_cache"),
         [&] { return m_cache->importLogbookEntriesWithQueuedOps({object(R"({"id":"local_i1"})"), object(R"({"id":"local_i2"})")}); }},
        {"fuel", QStringLiteral("fuel_price_corrections_cache"), [&] {
             return m_cache->insertPendingCorrectionWithQueuedOp({QStringLiteral("KSQL"), QStringLiteral("c1"), 1, QStringLiteral("Sky"),
                                                                  QStringLiteral("100LL"), 6.0, QStringLiteral("self"), false},
                                                                 {});
         }},
    };
    // RAISE(ABORT) undoes only the statement that failed, and earlier statements of the
    // transaction remain. An empty record table therefore shows that the cache itself rolled back.
    db().execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const auto error = test::exceptionOf<DatabaseError>(w.write());
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(QStringLiteral("disk full")));
        // The logbook save and the import share a table, so each must leave it empty for the next
        // check to mean anything. For the import this covers both of its entries.
        EXPECT_TRUE(rows(w.table).empty());
    }
    // The tombstones too: the row keeps its state.
    db().execute(QStringLiteral("DROP TRIGGER refuse_queue"));
    // The trigger has to be gone while these rows are prepared, because saving them inserts into
    // the queue too.
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_y"), QStringLiteral("{}")));
    run(m_cache->saveLogbookEntryWithQueuedOp({}, entry.id, entry, QStringLiteral("create")));
    // The pad was saved first, so back() is the logbook entry's create and the pad's upsert stays
    // queued.
    run(m_cache->removeSyncOperation(queue().back().id)); // its create was answered
    // From here on the entry is found under srv_l1. Having reached the server, its deletion must
    // be queued, which is the insert made to fail below.
    run(m_cache->markLogbookEntrySynced(entry.id, QStringLiteral("srv_l1")));
    db().execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_TRUE(test::exceptionOf<DatabaseError>(m_cache->tombstoneScratchpad(QStringLiteral("local_y"))));
    EXPECT_TRUE(test::exceptionOf<DatabaseError>(m_cache->deleteLogbookEntryLocal(QStringLiteral("srv_l1"))));
    EXPECT_EQ(run(m_cache->getScratchpadRow(QStringLiteral("local_y")))->optText(QStringLiteral("sync_state")), QStringLiteral("pending"));
    EXPECT_TRUE(run(m_cache->getCachedLogbookEntryById(QStringLiteral("srv_l1"))));
    // Deleting a pad replaces its queued upsert, so the rollback has to restore that operation as
    // well as the row's state. Neither failed deletion leaves one of its own.
    EXPECT_EQ(queue().size(), 1u); // the pad's upsert
}

// Destroying and rebuilding the cache over the same folder stands in for a restart. Whatever the
// queue held must come back from disk, including the retry count.
TEST_F(UserDataCacheTest, NothingQueuedIsLostWhenTheProcessEndsBetweenPasses)
{
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral(R"({"name":"A"})")));
    run(m_cache->queueSync(sync_entity::fuelPriceCorrection, QStringLiteral("c1"), QStringLiteral("create"), object(R"({"price":6.5})")));
    // Index 1 is the fuel correction, queued after the pad. The failure raises its retry count to
    // 1, which gives the comparison a value that is not the default.
    run(m_cache->markSyncFailed(queue()[1].id, QStringLiteral("timeout")));
    const auto before = queue();
    // The sync service holds a reference to the cache, so it has to go first. The old cache must
    // also be gone before a new one opens the same file.
    m_sync.reset();
    m_cache.reset();
    m_cache = std::make_unique<UserDataCache>(m_dir.path(), m_clock);
    // The signed-in user is set again because this is a new object, and the queue can only be read
    // for a pilot.
    m_cache->setCurrentUser(QStringLiteral("user_a"));
    // Not used by the checks, but the fixture's destructor asks m_sync whether it is still syncing
    // and needs a live object.
    m_sync = std::make_unique<SyncService>(*m_cache, *m_connectivity, *m_convex, m_clock);
    EXPECT_EQ(queue(), before);
    EXPECT_EQ(queue()[1].retryCount, 1);
    EXPECT_EQ(run(m_cache->getScratchpadRow(QStringLiteral("local_pad")))->optText(QStringLiteral("sync_state")), QStringLiteral("pending"));
}

// Two pilots share one database file. B must neither see nor disturb what A has not yet sent, and
// A must find it unchanged on returning. Accepted fuel prices are the exception, visible to both.
TEST_F(UserDataCacheTest, RecordsBelongToTheSignedInPilot)
{
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_a"), QStringLiteral(R"({"name":"A's pad"})")));
    LogbookEntry entry;
    entry.id = QStringLiteral("local_la");
    entry.date = QDate(2024, 1, 2);
    run(m_cache->saveLogbookEntryWithQueuedOp({}, entry.id, entry, QStringLiteral("create")));
    run(m_cache->saveCurrentRoute(object(R"({"name":"A's route"})")));
    run(m_cache->insertPendingCorrectionWithQueuedOp({QStringLiteral("KSQL"), QStringLiteral("ca"), 1, QStringLiteral("Sky"), QStringLiteral("100LL"),
                                                      6.0, QStringLiteral("self"), false},
                                                     {}));
    // The fuel differs from that of A's report, so the accepted price does not compete with it and
    // both rows exist when B signs in.
    run(m_cache->upsertAcceptedCorrections({correction(QStringLiteral("acc"), QStringLiteral("accepted"), 0, QStringLiteral("JetA"))}));

    m_cache->setCurrentUser(QStringLiteral("user_b"));
    EXPECT_TRUE(run(m_cache->getScratchpadRows()).empty());
    EXPECT_FALSE(run(m_cache->getScratchpadRow(QStringLiteral("local_a"))));
    EXPECT_TRUE(run(m_cache->getMergedLogbookEntries()).empty());
    EXPECT_FALSE(run(m_cache->getCachedCurrentRoute()));
    // The queue is filtered by pilot like the records, so A's operations are not sent under B's
    // sign-in.
    EXPECT_EQ(run(m_cache->getPendingSyncCount()), 0);
    EXPECT_TRUE(queue().empty());
    const auto fuel = run(m_cache->getCorrectionsForAirport(QStringLiteral("KSQL")));
    ASSERT_EQ(fuel.size(), 1u); // accepted prices are everyone's
    EXPECT_EQ(fuel[0].text(QStringLiteral("client_id")), QStringLiteral("acc"));
    // B's own server lists and merges leave A's unsynced rows alone.
    run(m_cache->mergeScratchpadsFromServer({}));
    // For B an empty list means that B has no entries. Applied to the whole table it would touch
    // A's rows.
    run(m_cache->cacheLogbookEntries({}));
    // A's report was created at 1, within the limit of 10, so age is not what saves it: the purge
    // takes the accepted price and leaves the report.
    run(m_cache->purgeCorrectionsUpTo(10));
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_b"), QStringLiteral(R"({"name":"B's pad"})")));
    EXPECT_EQ(run(m_cache->getPendingSyncCount()), 1);

    // With nobody signed in, reads and writes throw. An empty result would look the same as a
    // pilot without records, and a queued operation would have no owner.
    m_cache->setCurrentUser(std::nullopt);
    EXPECT_TRUE(test::exceptionOf<NoSignedInUserError>(m_cache->getScratchpadRows()));
    EXPECT_TRUE(test::exceptionOf<NoSignedInUserError>(m_cache->queueSync(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("create"))));

    m_cache->setCurrentUser(QStringLiteral("user_a"));
    const auto pads = run(m_cache->getScratchpadRows());
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0].text(QStringLiteral("id")), QStringLiteral("local_a"));
    EXPECT_EQ(run(m_cache->getMergedLogbookEntries()).size(), 1u);
    EXPECT_EQ(run(m_cache->getCachedCurrentRoute())->value(QStringLiteral("name")).toString(), QStringLiteral("A's route"));
    // The three are A's pad, logbook entry and fuel report. Saving the current route queues
    // nothing, and B's pad is not counted.
    EXPECT_EQ(run(m_cache->getPendingSyncCount()), 3);
    EXPECT_EQ(run(m_cache->getAllCorrections()).size(), 1u); // the accepted price was purged, A's report kept
}

} // namespace
} // namespace qm
