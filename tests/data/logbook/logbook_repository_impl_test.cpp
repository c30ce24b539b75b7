/*
 * Runs the logbook repository against a scripted fake backend and a cache database reached by
 * plain SQL, and checks the duplicate key on its own. A typical test seeds m_cache, goes offline
 * or scripts the backend's answers, makes a repository, runs one call to its end, then compares
 * the outcome with the cached rows and the sync queue. The setup has to come first, as making a
 * repository already runs the boot sweep over the rows and the queue. Tests that force a failure
 * plant an SQLite trigger or a bad answer, then check what is left in place.
 */
#include "data/logbook/logbook_repository_impl.h"

#include "data/logbook/logbook_duplicate_key.h"
#include "data/logbook/logbook_test_rig.h"
#include "domain/common/decimal_format.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;

// Adds nothing to the rig; GoogleTest names a suite after its fixture class, so a type of its own
// keeps these tests apart from the others built on the same rig.
class LogbookRepositoryTest : public test::LogbookTestRig {};

TEST_F(LogbookRepositoryTest, OfflineReadsTheCacheWithoutAskingTheBackend)
{
    // Seeded before going offline, so the one entry read back can have come only from the cache.
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2025, 1, 2))}));
    goOffline();
    auto repository = makeRepository();
    const auto entries = run(repository->getEntries());
    ASSERT_TRUE(entries.isSuccess());
    ASSERT_EQ(entries.value().size(), 1u);
    EXPECT_EQ(m_backend.count(LogbookRepositoryImpl::kListFunction), 0);
    // The question is put to the class, not to this repository; a read served from the cache must
    // leave the answer false.
    EXPECT_FALSE(LogbookRepositoryImpl::refreshedThisSession());
}

TEST_F(LogbookRepositoryTest, NobodySignedInIsSaidInPlainWords)
{
    goOffline();
    // With no user there is no owner whose rows could be read. The call must fail with a message,
    // since an empty list would look like a logbook without flights.
    m_cache->setCurrentUser(std::nullopt);
    auto repository = makeRepository();
    const auto entries = run(repository->getEntries());
    ASSERT_FALSE(entries.isSuccess());
    EXPECT_EQ(entries.failure().message(),
              QStringLiteral("Failed to load logbook entries: nobody is signed in. Sign in again to see your logbook."));
}

// A refusal keeps the cache as it was; a list replaces it and marks the session refreshed.
TEST_F(LogbookRepositoryTest, ANullListIsRefusedAndTheCacheKept)
{
    test::LogCapture log;
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2025, 1, 2))}));
    // Answers are handed out in the order given: the first getEntries meets a JSON null, the
    // second a list of two entries.
    m_backend.script(LogbookRepositoryImpl::kListFunction, {Answer::success(QJsonValue()),
                                                             Answer::success(QJsonArray{serverEntry(QStringLiteral("s2"), QDate(2025, 2, 3)),
                                                                                        serverEntry(QStringLiteral("s3"), QDate(2025, 2, 4))})});
    auto repository = makeRepository();
    const auto first = run(repository->getEntries());
    // A refused refresh is still a successful read: the caller gets the cached s1, and only the
    // log tells of the refusal.
    ASSERT_TRUE(first.isSuccess());
    ASSERT_EQ(first.value().size(), 1u);
    EXPECT_TRUE(log.contains(QStringLiteral("Server refresh failed, using local view: logbook:list returned null — refusing to overwrite the local logbook cache")))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(LogbookRepositoryImpl::refreshedThisSession());

    const auto second = run(repository->getEntries());
    ASSERT_TRUE(second.isSuccess());
    // The two are s2 and s3. Merging the list into the cache, instead of replacing it, would give
    // three with s1.
    EXPECT_EQ(second.value().size(), 2u);
    EXPECT_TRUE(LogbookRepositoryImpl::refreshedThisSession());
}

// One calendar date, the upper-cased tail and the hours with one decimal make the key.
TEST_F(LogbookRepositoryTest, ImportSkipsStoredAndRepeatedFlights)
{
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2024, 3, 5), QStringLiteral("n123ab"))}));
    goOffline();
    auto repository = makeRepository();
    // The first flight differs from s1 in the case of its tail and is given 1.54 hours, which the
    // key writes as 1.5, so it counts as stored already. The second is new and the third repeats
    // the second.
    const auto outcome = run(repository->importFlights({importedFlight(QDate(2024, 3, 5), QStringLiteral("N123AB"), 1.54),
                                                        importedFlight(QDate(2024, 3, 6)), importedFlight(QDate(2024, 3, 6))}));
    ASSERT_TRUE(outcome.isSuccess()) << outcome.failure().message().toStdString();
    // The first number counts the flights skipped, here one already stored and one repeated in the
    // file; the second counts those stored.
    EXPECT_EQ(outcome.value(), (LogbookImportOutcome{2, 1}));
    const auto entries = run(repository->getEntries()).value();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(LogbookDuplicateKey::of(QDate(2024, 3, 5), QStringLiteral("n123ab"), QStringLiteral("KPAO"), QStringLiteral("KSQL"), 1.54),
              QStringLiteral("2024-3-5|N123AB|KPAO|KSQL|1.5"));
    // An import queues its new rows as a batch that lists their ids, not as one operation per
    // flight, so a single new flight still makes one batch.
    int batches = 0;
    for (const SyncOperation& op : queue()) {
        batches += op.entityType == QStringLiteral("logbook_batch") ? 1 : 0;
    }
    EXPECT_EQ(batches, 1);
}

// The key as the text of each part: the tail upper-cased, the hours rounded to one decimal as
// DecimalFormat writes them (an exact binary tie away from zero, no minus on zero), whichever
// way the parts are given.
TEST(LogbookDuplicateKeyTest, KeysSpellEachPartAsItsText)
{
    // 0.25 is exact in binary, a true tie, and becomes 0.3. The doubles nearest 0.35 and 1.45 lie
    // just below the tie and become 0.3 and 1.4. -0.04 rounds to zero and must read 0.0, and
    // 2.9999999999999996 carries over to 3.0.
    const double hours[] = {0.0, -0.0, 0.1, 1.3, 1.54, 0.25, 0.35, 1.45, 2.9999999999999996, 0.1 + 0.2, -0.04, -1.3,
                            99999.9, 100000.1, 1e6, 1e21, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    // An empty tail still keeps its place between two bars, and a bar inside a tail is written as
    // it is, without escaping.
    const char* const tails[] = {"N123AB", "n9x", "", "d-eabc|x"};
    for (const double h : hours) {
        for (const char* tail : tails) {
            const QString expected = QStringLiteral("%1-%2-%3|%4|%5|%6|%7")
                                         .arg(-44)
                                         .arg(12)
                                         .arg(31)
                                         .arg(QString::fromLatin1(tail).toUpper(), QStringLiteral("KPAO"), QStringLiteral("k s q l"),
                                              DecimalFormat::oneDecimal(h));
            // A negative year keeps its minus, so the key starts with -44-12-31.
            const QDate date(-44, 12, 31);
            EXPECT_EQ(LogbookDuplicateKey::of(date, QString::fromLatin1(tail), QStringLiteral("KPAO"), QStringLiteral("k s q l"), h),
                      expected)
                << tail << " " << h;
            // The same parts given as Latin-1 views must spell the same key as the QString call
            // above; otherwise a flight would fail to match itself whenever the two sides come in
            // different forms.
            EXPECT_EQ(LogbookDuplicateKey::of(date, QLatin1StringView(tail), QLatin1StringView("KPAO"), QLatin1StringView("k s q l"), h),
                      expected)
                << tail << " " << h;
        }
    }
    // Beyond ASCII the tail is upper-cased as Qt does it.
    EXPECT_EQ(LogbookDuplicateKey::of(QDate(2024, 3, 5), QStringLiteral("ñ-straße"), QStringLiteral("Zürich"), QString(), 1.0),
              QStringLiteral("2024-3-5|Ñ-STRASSE|Zürich||1.0"));
    // Byte F1 is ñ in Latin-1. The literal is split because a hex escape takes every hex digit
    // that follows, and the letter a would become part of it.
    EXPECT_EQ(LogbookDuplicateKey::of(QDate(2024, 3, 5), QLatin1StringView("\xf1" "a"), QLatin1StringView("B"), QLatin1StringView("C"), 1.0),
              QStringLiteral("2024-3-5|ÑA|B|C|1.0"));
}

// The cache starts empty, so the second flight can match only the first one of the same import: a
// key has to count as known as soon as its flight is taken.
TEST_F(LogbookRepositoryTest, AFlightTwiceInOneFileIsStoredOnce)
{
    goOffline();
    auto repository = makeRepository();
    const auto outcome = run(repository->importFlights({importedFlight(QDate(2024, 3, 6)), importedFlight(QDate(2024, 3, 6))}));
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.value(), (LogbookImportOutcome{1, 1}));
}

// The duplicate scan reads only the key's fields of each stored entry; it must read them as the
// full entry read does, whatever form an older client or the backend stored them in.
TEST_F(LogbookRepositoryTest, ImportKnowsStoredFlightsInEveryStoredForm)
{
    QJsonObject hoursAsText = serverEntry(QStringLiteral("s1"), QDate(2024, 4, 1));
    // Hours held as text must be read as a number before rounding: 2.25 is an exact tie and gives
    // 2.3 in the key.
    hoursAsText.insert(QStringLiteral("totalTime"), QStringLiteral("2.25"));
    QJsonObject localMoment = serverEntry(QStringLiteral("s2"), QDate(2024, 4, 2));
    // A QDateTime made without a zone is local time, so this is half past six in the evening
    // wherever the test runs, a moment within the day.
    localMoment.insert(QStringLiteral("date"), QDateTime(QDate(2024, 4, 2), QTime(18, 30)).toMSecsSinceEpoch());
    QJsonObject noDate = serverEntry(QStringLiteral("s3"), QDate(2024, 4, 3), QStringLiteral("n77xy"));
    // Without a date the reader falls back on the clock's current day, so the scan and the full
    // read below must agree on what today is.
    noDate.remove(QStringLiteral("date"));
    QJsonObject noHoursNoTail = serverEntry(QStringLiteral("s4"), QDate(2024, 4, 4));
    noHoursNoTail.remove(QStringLiteral("totalTime"));
    noHoursNoTail.remove(QStringLiteral("aircraftTailNumber"));
    QJsonObject dateAsText = serverEntry(QStringLiteral("s5"), QDate(2024, 4, 5));
    dateAsText.insert(QStringLiteral("date"), QString::number(FlightDate::toEpochMs(QDate(2024, 4, 5))));
    const std::vector<QJsonObject> stored{hoursAsText, localMoment, noDate, noHoursNoTail, dateAsText};
    run(m_cache->cacheLogbookEntries(stored));
    goOffline();
    auto repository = makeRepository();
    std::vector<ImportedFlight> again;
    for (const QJsonObject& document : stored) {
        // The flights to import are built from the full read of each stored document, so the test
        // compares the two ways of reading and fixes no fallback value itself.
        const LogbookEntry entry = LogbookEntry::fromJson(document, m_clock);
        ImportedFlight flight;
        flight.date = entry.date;
        flight.aircraftTailNumber = entry.aircraftTailNumber;
        flight.departure = entry.departure;
        flight.destination = entry.destination;
        flight.totalTime = entry.totalTime;
        again.push_back(flight);
    }
    const auto outcome = run(repository->importFlights(again));
    ASSERT_TRUE(outcome.isSuccess()) << outcome.failure().message().toStdString();
    EXPECT_EQ(outcome.value(), (LogbookImportOutcome{5, 0}));
}

TEST_F(LogbookRepositoryTest, AStoreFailingMidImportLeavesNoRow)
{
    goOffline();
    auto repository = makeRepository();
    // The trigger runs before each row and counts those already there: the first row sees 0, the
    // second 1, and the third sees 2 and is refused. RAISE(ABORT) by itself undoes only the
    // current statement; rows from earlier statements go only when the whole transaction is rolled
    // back.
    db().execute(QStringLiteral("CREATE TRIGGER fail_third BEFORE INSERT ON logbook_cache WHEN (SELECT count(*) FROM logbook_cache) >= 2 "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    test::LogCapture log;
    const auto outcome = run(repository->importFlights({importedFlight(QDate(2024, 1, 1)), importedFlight(QDate(2024, 1, 2)),
                                                        importedFlight(QDate(2024, 1, 3))}));
    ASSERT_TRUE(outcome.isFailure());
    EXPECT_TRUE(outcome.failure().message().startsWith(QStringLiteral("Import failed: "))) << outcome.failure().message().toStdString();
    EXPECT_TRUE(rows(QStringLiteral("logbook_cache")).empty());
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("import error: ")));
}

TEST_F(LogbookRepositoryTest, EditingALocalEntryReplacesItsQueuedCreate)
{
    goOffline();
    auto repository = makeRepository();
    const auto id = run(repository->createEntry(fields()));
    ASSERT_TRUE(id.isSuccess());
    ASSERT_TRUE(id.value().startsWith(QStringLiteral("local_")));
    // The create is still waiting, so the backend has no entry yet that an update could name. The
    // edit therefore goes into the create, which keeps its clientId and takes the new departure
    // and hours.
    ASSERT_TRUE(run(repository->updateEntry(id.value(), fields(QStringLiteral("KOAK"), 2.0))).isSuccess());
    const auto ops = logbookQueue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("create"));
    const QJsonObject payload = QJsonDocument::fromJson(ops[0].dataJson->toUtf8()).object();
    EXPECT_EQ(payload.value(QStringLiteral("clientId")).toString(), id.value());
    EXPECT_EQ(payload.value(QStringLiteral("departure")).toString(), QStringLiteral("KOAK"));
    EXPECT_EQ(payload.value(QStringLiteral("totalTime")).toDouble(), 2.0);
    const auto entries = run(repository->getEntries()).value();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].departure, QStringLiteral("KOAK"));
}

TEST_F(LogbookRepositoryTest, AnUnknownEntryIsNotUpdatedAndNothingQueued)
{
    goOffline();
    auto repository = makeRepository();
    // No row has this id. The call must fail before it queues anything, or the sync would later
    // send a change for an entry that does not exist.
    const auto result = run(repository->updateEntry(QStringLiteral("nope"), fields()));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().message(), QStringLiteral("Logbook entry nope not found locally"));
    EXPECT_TRUE(queue().empty());
}

// An editor opened before its entry synced saves under the local id it knows.
TEST_F(LogbookRepositoryTest, AnEntrySyncedWhileEditedIsFoundByItsLocalId)
{
    goOffline();
    auto repository = makeRepository();
    const QString localId = run(repository->createEntry(fields())).value();
    // As the sync service does once the backend took the create.
    const qint64 createOp = logbookQueue().at(0).id;
    run(m_cache->markLogbookEntrySynced(localId, QStringLiteral("srv1"), createOp));
    // The create has to leave the queue as well, so that the single operation found below is the
    // edit's own.
    run(m_cache->removeSyncOperation(createOp));
    ASSERT_TRUE(run(repository->updateEntry(localId, fields(QStringLiteral("KOAK")))).isSuccess());
    const auto ops = logbookQueue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("update"));
    // The edit was saved under the local id but is queued under the server's, the one the backend
    // knows. The clientId belongs to the create and is absent from the update.
    EXPECT_EQ(ops[0].entityId, QStringLiteral("srv1"));
    EXPECT_FALSE(QJsonDocument::fromJson(ops[0].dataJson->toUtf8()).object().contains(QStringLiteral("clientId")));
}

// Imported rows still listed in a queued batch are not orphans; a pending row with no queued
// operation is queued again.
TEST_F(LogbookRepositoryTest, TheBootSweepSkipsRowsOfQueuedBatches)
{
    goOffline();
    {
        // The inner scope ends the first repository before the second is made, as a restart of the
        // app would.
        auto repository = makeRepository();
        ASSERT_TRUE(run(repository->importFlights({importedFlight(QDate(2024, 1, 1)), importedFlight(QDate(2024, 1, 2))})).isSuccess());
        const QString localId = run(repository->createEntry(fields())).value();
        // Taking away the create's operation leaves its row pending with nothing queued for it,
        // which makes it the one orphan; the two imported rows are still listed in their batch.
        db().execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_id = ?"), {localId});
    }
    // The capture must be in place before the repository is made, because the sweep writes its
    // line during that step.
    test::LogCapture log;
    auto repository = makeRepository();
    const auto ops = logbookQueue();
    // The import's batch is still queued but is not among these operations. A sweep that
    // overlooked the batch would have queued the two imported rows too, giving three.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("create"));
    EXPECT_TRUE(log.contains(QStringLiteral("Boot sweep re-queued 1 orphaned pending row(s)")));
}

TEST_F(LogbookRepositoryTest, ATrackIsTextOrAbsent)
{
    // Four answers for four calls: a text, a number, an object without the field, and a failed
    // call. Only the text counts as a track; the number 5 is not turned into text.
    m_backend.script(LogbookRepositoryImpl::kTrackFunction,
                     {Answer::success(QJsonObject{{QStringLiteral("trackJson"), QStringLiteral("[[1,2,3,4]]")}}),
                      Answer::success(QJsonObject{{QStringLiteral("trackJson"), 5}}), Answer::success(QJsonObject{}),
                      Answer::failure(QStringLiteral("boom"))});
    auto repository = makeRepository();
    EXPECT_EQ(run(repository->getTrack(QStringLiteral("e1"))), QStringLiteral("[[1,2,3,4]]"));
    EXPECT_EQ(run(repository->getTrack(QStringLiteral("e1"))), std::nullopt);
    EXPECT_EQ(run(repository->getTrack(QStringLiteral("e1"))), std::nullopt);
    // A failed call gives the same empty result as a missing track, so a caller cannot tell the
    // two apart. The id is the same throughout, which also shows that the first track is not kept
    // for later calls.
    EXPECT_EQ(run(repository->getTrack(QStringLiteral("e1"))), std::nullopt);
    EXPECT_EQ(m_backend.callsTo(LogbookRepositoryImpl::kTrackFunction).at(0).value(QStringLiteral("id")).toString(), QStringLiteral("e1"));
}

} // namespace
} // namespace qm
