#include "data/sync/user_data_cache.h"
#include "core/database/database.h"
#include "data/sync/logbook_store.h"
#include "data/sync/sync_service.h"
#include "domain/logbook/flight_date.h"

#include "support/log_capture.h"
#include "sync_test_fixture.h"

#include <gtest/gtest.h>

#include <QHash>

#include <QJsonArray>

#include <functional>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::SyncTestFixture;

LogbookEntry entry(const QString& id, QDate date, qint64 createdAtMs = 0)
{
    LogbookEntry e;
    e.id = id;
    e.date = date;
    e.aircraftTailNumber = QStringLiteral("N123AB");
    e.departure = QStringLiteral("KSQL");
    e.destination = QStringLiteral("KTRK");
    e.totalTime = 1.5;
    e.createdAt = QDateTime::fromMSecsSinceEpoch(createdAtMs, Qt::UTC);
    e.updatedAt = e.createdAt;
    return e;
}

// The backend's copy of an entry, with the local id it was created under.
QJsonObject serverEntry(const QString& id, const QString& clientId, const QString& remarks = QString())
{
    QJsonObject json = entry(id, QDate(2024, 5, 1)).toJson();
    json.remove(QStringLiteral("id"));
    json.insert(QStringLiteral("_id"), id);
    if (!clientId.isEmpty()) {
        json.insert(QStringLiteral("clientId"), clientId);
    }
    if (!remarks.isEmpty()) {
        json.insert(QStringLiteral("remarks"), remarks);
    }
    return json;
}

class LogbookSyncTest : public SyncTestFixture {
protected:
    void save(const LogbookEntry& e, const QString& operation = sync_op::create)
    {
        QJsonObject args = e.toJson();
        args.remove(QStringLiteral("id"));
        if (operation == sync_op::create) {
            args.insert(QStringLiteral("clientId"), e.id);
        }
        run(m_cache->saveLogbookEntryWithQueuedOp(args, e.id, e, operation));
    }

    QStringList shownIds()
    {
        QStringList ids;
        for (const LogbookEntry& e : run(m_cache->getMergedLogbookEntries())) {
            ids.append(e.id);
        }
        return ids;
    }
};

TEST_F(LogbookSyncTest, ACreatedEntryIsReKeyedToTheBackendIdKeepingItsLocalId)
{
    m_backend.script(QStringLiteral("logbook:create"), {Answer::success(QStringLiteral("S"))});
    save(entry(QStringLiteral("local_L"), QDate(2024, 3, 5)));
    const auto pending = rows(QStringLiteral("logbook_cache"))[0];
    EXPECT_TRUE(pending.isNull(QStringLiteral("convex_id")));
    EXPECT_EQ(pending.optText(QStringLiteral("client_id")), QStringLiteral("local_L"));
    test::LogCapture logs;
    syncAndWait();
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("logbook:create"))[0].value(QStringLiteral("clientId")).toString(), QStringLiteral("local_L"));
    const auto stored = rows(QStringLiteral("logbook_cache"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text(QStringLiteral("id")), QStringLiteral("S"));
    EXPECT_EQ(stored[0].optText(QStringLiteral("convex_id")), QStringLiteral("S"));
    EXPECT_EQ(stored[0].optText(QStringLiteral("client_id")), QStringLiteral("local_L"));
    EXPECT_EQ(stored[0].optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_EQ(object(stored[0].text(QStringLiteral("data_json"))).value(QStringLiteral("id")).toString(), QStringLiteral("S"));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Logbook entry local_L synced as S")));
    EXPECT_TRUE(queue().empty());

    // Edits go out as updates of S.
    LogbookEntry edited = entry(QStringLiteral("S"), QDate(2024, 3, 5));
    edited.remarks = QStringLiteral("gusty");
    save(edited, sync_op::update);
    EXPECT_EQ(rows(QStringLiteral("logbook_cache"))[0].optText(QStringLiteral("client_id")), QStringLiteral("local_L")); // kept
    syncAndWait();
    const auto update = m_backend.callsTo(QStringLiteral("logbook:update"));
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].value(QStringLiteral("id")).toString(), QStringLiteral("S"));
    EXPECT_EQ(update[0].value(QStringLiteral("remarks")).toString(), QStringLiteral("gusty"));
    EXPECT_EQ(rows(QStringLiteral("logbook_cache"))[0].optText(QStringLiteral("sync_state")), QStringLiteral("synced"));

    // An answer without an id keeps the create queued with its error.
    m_backend.script(QStringLiteral("logbook:create"), {Answer::success()});
    save(entry(QStringLiteral("local_M"), QDate(2024, 3, 6)));
    syncAndWait();
    EXPECT_EQ(queue()[0].lastError, QStringLiteral("logbook:create returned no id (got: )"));
}

TEST_F(LogbookSyncTest, AnEntrySavedAgainDuringItsCreateIsNotCreatedTwice)
{
    m_backend.handle(QStringLiteral("logbook:create"), [&](const QJsonObject&) {
        LogbookEntry again = entry(QStringLiteral("local_L"), QDate(2024, 3, 5));
        again.remarks = QStringLiteral("second save");
        save(again); // the repository still sees a local id and queues another create
        return Answer::success(QStringLiteral("S"));
    });
    save(entry(QStringLiteral("local_L"), QDate(2024, 3, 5)));
    syncAndWait();
    // The answer re-keyed the row and turned the second create into an update of S; the row
    // stays pending until that update is answered.
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].operation, QStringLiteral("update"));
    EXPECT_EQ(queue()[0].entityId, QStringLiteral("S"));
    EXPECT_EQ(rows(QStringLiteral("logbook_cache"))[0].optText(QStringLiteral("sync_state")), QStringLiteral("pending"));
    syncAndWait();
    EXPECT_EQ(m_backend.count(QStringLiteral("logbook:create")), 1);
    const auto updates = m_backend.callsTo(QStringLiteral("logbook:update"));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].value(QStringLiteral("id")).toString(), QStringLiteral("S"));
    EXPECT_FALSE(updates[0].contains(QStringLiteral("clientId")));
    EXPECT_EQ(updates[0].value(QStringLiteral("remarks")).toString(), QStringLiteral("second save"));
    const auto stored = rows(QStringLiteral("logbook_cache"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text(QStringLiteral("id")), QStringLiteral("S"));
    EXPECT_EQ(stored[0].optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_TRUE(queue().empty());
}

TEST_F(LogbookSyncTest, AThousandImportsGoOutInBatchesOfFourHundred)
{
    std::vector<QJsonObject> imported;
    for (int i = 0; i < 1000; ++i) {
        QJsonObject json = entry(QStringLiteral("local_%1").arg(i), QDate(2023, 1, 1).addDays(i % 365)).toJson();
        if (i == 0) {
            json.insert(QStringLiteral("route"), QStringLiteral("KSQL V25 KTRK"));
            json.insert(QStringLiteral("nightTime"), 0.4);
            json.remove(QStringLiteral("aircraftType"));
        }
        imported.push_back(json);
    }
    m_clock.setNowMs(1'700'000'123'000);
    run(m_cache->importLogbookEntriesWithQueuedOps(imported));
    const auto batches = queue();
    ASSERT_EQ(batches.size(), 3u);
    const int expectedSizes[] = {400, 400, 200};
    const QString expectedIds[] = {QStringLiteral("batch_1700000123000_0"), QStringLiteral("batch_1700000123000_400"),
                                   QStringLiteral("batch_1700000123000_800")};
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(batches[b].entityType, QStringLiteral("logbook_batch"));
        EXPECT_EQ(batches[b].entityId, expectedIds[b]);
        EXPECT_EQ(batches[b].operation, QStringLiteral("import"));
        EXPECT_EQ(batches[b].data().value(QStringLiteral("ids")).toArray().size(), expectedSizes[b]);
    }
    // The backend answers each batch with the ids it gave.
    m_backend.handle(QStringLiteral("logbook:importBatch"), [](const QJsonObject& args) {
        QJsonArray results;
        for (const QJsonValue& e : args.value(QStringLiteral("entries")).toArray()) {
            const QString clientId = e.toObject().value(QStringLiteral("clientId")).toString();
            results.append(QJsonObject{{"clientId", clientId}, {"id", QStringLiteral("srv_") + clientId.mid(6)}});
        }
        return Answer::success(QJsonObject{{"results", results}});
    });
    run(m_cache->deleteLogbookEntryLocal(QStringLiteral("local_999"))); // only local: its row goes
    test::LogCapture logs; // a line per entry
    syncAndWait();
    EXPECT_EQ(logs.count(QStringLiteral("UserDataCache: Logbook entry local_")), 999);
    const auto calls = m_backend.callsTo(QStringLiteral("logbook:importBatch"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].value(QStringLiteral("entries")).toArray().size(), 400);
    EXPECT_EQ(calls[1].value(QStringLiteral("entries")).toArray().size(), 400);
    EXPECT_EQ(calls[2].value(QStringLiteral("entries")).toArray().size(), 199);
    const QJsonObject first = calls[0].value(QStringLiteral("entries")).toArray()[0].toObject();
    EXPECT_EQ(first, (QJsonObject{{"clientId", "local_0"},
                                  {"date", FlightDate::toEpochMs(QDate(2023, 1, 1))},
                                  {"aircraftTailNumber", "N123AB"},
                                  {"aircraftType", ""},
                                  {"departure", "KSQL"},
                                  {"destination", "KTRK"},
                                  {"route", "KSQL V25 KTRK"},
                                  {"totalTime", 1.5},
                                  {"nightTime", 0.4},
                                  {"landingsDay", 0},
                                  {"landingsNight", 0},
                                  {"landingsFullStop", 0},
                                  {"landingsNightFullStop", 0},
                                  {"instrumentApproaches", 0},
                                  {"holds", 0},
                                  {"flightRules", "vfr"},
                                  {"isCrossCountry", false}}));
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("logbook:removeByClientId")), (std::vector<QJsonObject>{QJsonObject{{"clientId", "local_999"}}}));
    EXPECT_TRUE(queue().empty());
    const auto synced = run(m_cache->getLogbookRowsBySyncStates({QStringLiteral("synced")}));
    EXPECT_EQ(synced.size(), 999u);
    EXPECT_TRUE(run(m_cache->getLogbookRowsBySyncStates({QStringLiteral("pending")})).empty());
    EXPECT_EQ(run(m_cache->getCachedLogbookEntryById(QStringLiteral("srv_5")))->id, QStringLiteral("srv_5"));
}

TEST_F(LogbookSyncTest, ABatchWhoseEntriesWereAllDeletedSendsNothing)
{
    run(m_cache->importLogbookEntriesWithQueuedOps({entry(QStringLiteral("local_a"), QDate(2024, 1, 1)).toJson()}));
    db().execute(QStringLiteral("UPDATE logbook_cache SET sync_state = 'pending_delete'"));
    syncAndWait();
    EXPECT_TRUE(m_backend.calls().empty());
    EXPECT_TRUE(queue().empty());

    // A null answer fails the batch; results naming no row mark nothing.
    run(m_cache->importLogbookEntriesWithQueuedOps({entry(QStringLiteral("local_b"), QDate(2024, 1, 1)).toJson()}));
    m_backend.script(QStringLiteral("logbook:importBatch"),
                     {Answer::success(), Answer::success(QJsonObject{{"results", QJsonArray{QJsonObject{{"clientId", "local_zzz"}, {"id", "srv_z"}}}}})});
    syncAndWait();
    EXPECT_EQ(queue()[0].lastError, QStringLiteral("logbook:importBatch returned null"));
    syncAndWait();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(run(m_cache->getLogbookRowsBySyncStates({QStringLiteral("pending")})).size(), 1u);
}

TEST_F(LogbookSyncTest, DeletingAnEntryKnownToTheBackendKeepsATombstoneUntilAnswered)
{
    m_backend.script(QStringLiteral("logbook:remove"), {Answer::failure(QStringLiteral("offline")), Answer::success()});
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("S1"), QStringLiteral("local_1")), serverEntry(QStringLiteral("S2"), QString())}));
    save(entry(QStringLiteral("S1"), QDate(2024, 5, 1)), sync_op::update);
    test::LogCapture logs;
    run(m_cache->deleteLogbookEntryLocal(QStringLiteral("S1")));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Deleted logbook entry S1 (delete queued)")));
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 1u); // the queued update went with the delete
    EXPECT_EQ(ops[0].operation, QStringLiteral("delete"));
    syncAndWait();
    // Meanwhile the server list does not bring it back, by its id or by the local id it had.
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("S1"), QStringLiteral("local_1")), serverEntry(QStringLiteral("S2"), QString())}));
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("S2")});
    EXPECT_FALSE(run(m_cache->getCachedLogbookEntryById(QStringLiteral("S1"))));
    EXPECT_EQ(rows(QStringLiteral("logbook_cache")).size(), 2u);
    syncAndWait();
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("logbook:remove")).back(), (QJsonObject{{"id", "S1"}}));
    EXPECT_EQ(rows(QStringLiteral("logbook_cache")).size(), 1u);
    EXPECT_TRUE(queue().empty());
}

TEST_F(LogbookSyncTest, TheMergedListPrefersLocalChangesAndSortsNewestFirst)
{
    save(entry(QStringLiteral("local_new"), QDate(2024, 6, 1), 2000));
    save(entry(QStringLiteral("local_same_day_old"), QDate(2024, 6, 1), 1000));
    LogbookEntry edit = entry(QStringLiteral("S_edit"), QDate(2024, 4, 1), 500);
    edit.remarks = QStringLiteral("local edit");
    save(edit, sync_op::update);
    test::LogCapture logs;
    run(m_cache->cacheLogbookEntries({
        serverEntry(QStringLiteral("S_new"), QStringLiteral("local_new")),  // the pending local row stands for it
        serverEntry(QStringLiteral("S_edit"), QString(), QStringLiteral("server copy")),
        serverEntry(QStringLiteral("S_other"), QString()),
    }));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Cached 3 logbook entries")));
    EXPECT_EQ(shownIds(), (QStringList{"local_new", "local_same_day_old", "S_other", "S_edit"}));
    EXPECT_EQ(run(m_cache->getCachedLogbookEntryById(QStringLiteral("S_edit")))->remarks, QStringLiteral("local edit"));

    // Rows that lost their queued operation can be found for re-queueing.
    EXPECT_EQ(run(m_cache->getLogbookRowsBySyncStates({QStringLiteral("pending"), QStringLiteral("pending_delete")})).size(), 3u);
    EXPECT_EQ(run(m_cache->getPendingOperationsForType(sync_entity::logbook)).size(), 3u);
    EXPECT_TRUE(run(m_cache->getLogbookRowsByIds({})).empty());
    run(m_cache->purgeLogbookEntry(QStringLiteral("local_new")));
    EXPECT_EQ(shownIds(), (QStringList{"local_same_day_old", "S_other", "S_edit"})); // the row and its server copy
}

// The backend's list marks the entries it holds a track for without sending the track; the
// mark outlives the cache, so the logbook still offers the track after a restart.
TEST_F(LogbookSyncTest, AListedTrackMarkIsKeptInTheCache)
{
    QJsonObject withTrack = serverEntry(QStringLiteral("S_track"), QStringLiteral("local_t"));
    withTrack.insert(QStringLiteral("hasTrack"), true);
    QJsonObject carried = serverEntry(QStringLiteral("S_carried"), QString());
    carried.insert(QStringLiteral("trackJson"), QStringLiteral("{\"points\":[]}"));
    run(m_cache->cacheLogbookEntries({withTrack, carried, serverEntry(QStringLiteral("S_plain"), QString())}));
    QHash<QString, LogbookEntry> shown;
    for (const LogbookEntry& e : run(m_cache->getMergedLogbookEntries())) {
        shown.insert(e.id, e);
    }
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown.value(QStringLiteral("S_track")).hasTrack);
    EXPECT_FALSE(shown.value(QStringLiteral("S_track")).trackJson.has_value());
    EXPECT_TRUE(shown.value(QStringLiteral("S_carried")).hasTrack);
    EXPECT_EQ(shown.value(QStringLiteral("S_carried")).trackJson, QStringLiteral("{\"points\":[]}"));
    EXPECT_FALSE(shown.value(QStringLiteral("S_plain")).hasTrack);
    EXPECT_TRUE(run(m_cache->getCachedLogbookEntryById(QStringLiteral("S_track")))->hasTrack);
}

// The poll's one-row check: every write to the logbook rows moves the mark, from this connection
// or another; a refresh bringing what is stored moves nothing, and the other pilot's rows are read
// again.
TEST_F(LogbookSyncTest, TheRevisionMarkMovesOnEveryWriteAndNotOnAnEqualRefresh)
{
    const std::vector<QJsonObject> listed = {serverEntry(QStringLiteral("S1"), QString()), serverEntry(QStringLiteral("S2"), QStringLiteral("local_2"))};
    run(m_cache->cacheLogbookEntries(listed));
    std::optional<LogbookSnapshot> first = run(m_cache->getMergedLogbookEntriesIfChanged(std::nullopt));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entries.size(), 2u);
    LogbookRevisionMark mark = first->mark;

    const struct {
        const char* write;
        std::function<void()> apply;
        bool changes;
    } cases[] = {
        {"the same list again", [&] { run(m_cache->cacheLogbookEntries(listed)); }, false},
        {"the same list in another order", [&] { run(m_cache->cacheLogbookEntries({listed[1], listed[0]})); }, false},
        {"a changed remark", [&] { run(m_cache->cacheLogbookEntries({listed[0], serverEntry(QStringLiteral("S2"), QStringLiteral("local_2"), QStringLiteral("new"))})); }, true},
        {"an entry gone from the list", [&] { run(m_cache->cacheLogbookEntries({listed[0]})); }, true},
        {"a local save", [&] { save(entry(QStringLiteral("local_9"), QDate(2024, 7, 1))); }, true},
        {"a local delete", [&] { run(m_cache->deleteLogbookEntryLocal(QStringLiteral("local_9"))); }, true},
        {"an import on a connection of its own",
         [&] {
             std::unique_ptr<Database> db = Database::open(m_cache->databasePath());
             QJsonObject row = entry(QStringLiteral("import_1"), QDate(2024, 8, 1)).toJson();
             LogbookStore::insertImportedRows(*db, QStringLiteral("user_a"), {row}, 0);
         },
         true},
        {"another pilot signing in", [&] { m_cache->setCurrentUser(QStringLiteral("user_b")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        c.apply();
        std::optional<LogbookSnapshot> next = run(m_cache->getMergedLogbookEntriesIfChanged(mark));
        EXPECT_EQ(next.has_value(), c.changes);
        if (next) {
            EXPECT_EQ(next->entries, run(m_cache->getMergedLogbookEntries()));
            mark = next->mark;
        }
    }
}

// A refresh leaves rows equal to the backend's copy as they were stored and rewrites the others.
TEST_F(LogbookSyncTest, AnEqualRefreshLeavesTheStoredRowsAsTheyAre)
{
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("S1"), QString()), serverEntry(QStringLiteral("S2"), QString())}));
    const qint64 firstStore = m_clock.nowMs();
    m_clock.advance(60'000);
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("S1"), QString()), serverEntry(QStringLiteral("S2"), QString(), QStringLiteral("edited"))}));
    const std::vector<Row> rows = run(m_cache->getLogbookRowsByIds({QStringLiteral("S1"), QStringLiteral("S2")}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(QStringLiteral("id")), QStringLiteral("S1"));
    EXPECT_EQ(rows[0].optInteger(QStringLiteral("synced_at")), firstStore);
    EXPECT_EQ(rows[1].optInteger(QStringLiteral("synced_at")), m_clock.nowMs());
    EXPECT_EQ(run(m_cache->getCachedLogbookEntryById(QStringLiteral("S2")))->remarks, QStringLiteral("edited"));
}

} // namespace
} // namespace qm
