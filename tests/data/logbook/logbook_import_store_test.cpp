#include "data/logbook/logbook_import_store.h"

#include "core/database/database.h"
#include "core/database/open_versioned.h"
#include "core/utils/clock.h"
#include "data/logbook/logbook_duplicate_key.h"
#include "data/logbook/logbook_test_rig.h"
#include "data/sync/logbook_store.h"
#include "data/sync/sync_operation.h"
#include "data/sync/user_data_schema.h"
#include "domain/common/lenient_json.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <QRegularExpression>

#include <limits>

namespace qm {
namespace {

QString referenceText(const ImportedFlight& flight, const QString& id, qint64 nowMs)
{
    return QString::fromUtf8(QJsonDocument(LogbookImportStore::row(flight, id, nowMs)).toJson(QJsonDocument::Compact));
}

ImportedFlight everyFieldFlight()
{
    ImportedFlight f;
    f.date = QDate(2024, 3, 5);
    f.aircraftTailNumber = QStringLiteral("N123AB");
    f.aircraftType = QStringLiteral("C172");
    f.departure = QStringLiteral("KPAO");
    f.destination = QStringLiteral("KSQL");
    f.route = QStringLiteral("KPAO SJC KSQL");
    f.totalTime = 1.3;
    f.picTime = 1.3;
    f.sicTime = 0.0;
    f.nightTime = 0.1;
    f.soloTime = 2.0;
    f.crossCountryTime = 1.25;
    f.actualInstrumentTime = 0.7;
    f.simulatedInstrumentTime = 1e20;
    f.dualReceivedTime = 1.0 / 3.0;
    f.landingsDay = 3;
    f.landingsNight = 1;
    f.landingsFullStop = 2;
    f.landingsNightFullStop = 0;
    f.instrumentApproaches = 2;
    f.holds = 1;
    f.remarks = QStringLiteral("Checkride");
    f.isIfr = true;
    f.isCrossCountry = true;
    return f;
}

ImportedFlight zurichFlight()
{
    ImportedFlight f = everyFieldFlight();
    f.aircraftTailNumber = QStringLiteral("hb-ñab");
    f.departure = QStringLiteral("LSZH Zürich");
    return f;
}

// The written text is the text QJsonDocument writes of the same row, character for character,
// whatever the pilot's file held: the stored rows and their sync payloads stay as they were.
TEST(LogbookImportStoreTest, RowTextIsTheCompactJsonOfTheRow)
{
    struct Case {
        const char* what;
        ImportedFlight flight;
    };
    std::vector<Case> cases;
    ImportedFlight bare;
    bare.date = QDate(1999, 12, 31);
    cases.push_back({"only the required fields, empty texts", bare});
    cases.push_back({"every optional field", everyFieldFlight()});
    const auto withRemarks = [](const QString& remarks) {
        ImportedFlight f = everyFieldFlight();
        f.remarks = remarks;
        return f;
    };
    cases.push_back({"quotes and backslashes", withRemarks(QStringLiteral(R"(Said "unable" \ went around / home)"))});
    cases.push_back({"accents, CJK and an emoji", withRemarks(QStringLiteral("Zürich — 東京 ✈ 🛩"))});
    cases.push_back({"control characters", withRemarks(QStringLiteral("line one\nline two\ttab\r\x01\x1f\x7f"))});
    cases.push_back({"a lone surrogate", withRemarks(QString(QChar(0xD83D)) + QStringLiteral("x"))});
    ImportedFlight numbers = everyFieldFlight();
    numbers.totalTime = -0.0;
    numbers.picTime = 123456789.125;
    numbers.sicTime = 5e-324;
    numbers.nightTime = std::numeric_limits<double>::quiet_NaN();
    numbers.soloTime = std::numeric_limits<double>::infinity();
    numbers.landingsDay = std::numeric_limits<int>::min();
    numbers.holds = std::numeric_limits<int>::max();
    cases.push_back({"awkward numbers", numbers});
    // Hours as a logbook holds them, of one decimal or near it, each through several fields.
    const double hours[] = {0.0, 0.1, 0.3, 0.7, 1.0, 1.2, 12.5, 99.9, 100.0, 999.9, 1000.0, 9999.9, 10000.0,
                            10000.1, 123456.7, 1.25, 0.05, 1e-5, 0.1 + 0.2, 2.9999999999999996, 1e5, 4e15, 9007199254740991.0,
                            9007199254740992.0, 9007199254740994.0, -9007199254740992.0, 9.2e18, 1e21, -3.0, -0.5};
    for (const double h : hours) {
        ImportedFlight f = everyFieldFlight();
        f.totalTime = h;
        f.picTime = h;
        f.nightTime = -h;
        f.dualReceivedTime = h / 10;
        cases.push_back({"hours", f});
    }
    ImportedFlight oldDate = everyFieldFlight();
    oldDate.date = QDate(1903, 12, 17);
    oldDate.isIfr = false;
    oldDate.isCrossCountry = false;
    cases.push_back({"a date before 1970, vfr", oldDate});

    for (const Case& c : cases) {
        for (const qint64 now : {qint64(0), qint64(1'767'225'600'123), qint64(-5)}) {
            EXPECT_EQ(LogbookImportStore::rowText(c.flight, QStringLiteral("import_0f6e"), now).toStdString(),
                      referenceText(c.flight, QStringLiteral("import_0f6e"), now).toStdString())
                << c.what << " at " << now;
        }
    }
}

class LogbookImportStoreRigTest : public test::LogbookTestRig {};

// Every row of the logbook, the queue and the revision: what an import that fails must leave.
std::vector<std::vector<SqlValue>> storedAndQueued(Database& store)
{
    std::vector<std::vector<SqlValue>> rows;
    for (const char* sql : {"SELECT * FROM logbook_cache ORDER BY rowid", "SELECT * FROM sync_queue ORDER BY id", "SELECT * FROM logbook_revision"}) {
        for (const Row& row : store.query(QString::fromLatin1(sql))) {
            rows.push_back(row.values());
        }
    }
    return rows;
}

// More flights than one queued batch holds: every new row is stored with its text, owner and
// state, duplicates are left out, and the batches list every stored id once, in order.
TEST_F(LogbookImportStoreRigTest, StoresEveryRowAndQueuesItInBatches)
{
    run(m_cache->database());
    std::unique_ptr<Database> db = Database::open(m_cache->databasePath());
    const QString owner = *m_cache->currentUser();
    const int count = LogbookStore::kBatchSize + 50;
    std::vector<ImportedFlight> flights;
    for (int i = 0; i < count; ++i) {
        ImportedFlight f = everyFieldFlight();
        f.date = QDate(2020, 1, 1).addDays(i);
        f.remarks = QStringLiteral("flight \"%1\"").arg(i);
        flights.push_back(f);
    }
    flights.push_back(flights.front());

    const LogbookImportOutcome outcome = LogbookImportStore::store(*db, owner, 1'700'000'000'000, flights);
    EXPECT_EQ(outcome, (LogbookImportOutcome{1, count}));

    const std::vector<Row> rows = db->query(QStringLiteral("SELECT id, data_json, sync_state, owner_id FROM logbook_cache ORDER BY rowid"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
    QStringList storedIds;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString id = rows[i].text(QStringLiteral("id"));
        EXPECT_TRUE(id.startsWith(QStringLiteral("import_")));
        EXPECT_EQ(rows[i].text(QStringLiteral("data_json")), referenceText(flights[i], id, 1'700'000'000'000)) << i;
        EXPECT_EQ(rows[i].text(QStringLiteral("sync_state")), QStringLiteral("pending"));
        EXPECT_EQ(rows[i].text(QStringLiteral("owner_id")), owner);
        storedIds.append(id);
    }
    QStringList queuedIds;
    const std::vector<Row> batches = db->query(QStringLiteral("SELECT entity_type, operation, data_json FROM sync_queue ORDER BY id"));
    ASSERT_EQ(batches.size(), 2u);
    for (const Row& batch : batches) {
        EXPECT_EQ(batch.text(QStringLiteral("entity_type")), sync_entity::logbookBatch);
        EXPECT_EQ(batch.text(QStringLiteral("operation")), sync_op::import);
        const QJsonObject data = QJsonDocument::fromJson(batch.text(QStringLiteral("data_json")).toUtf8()).object();
        // Character for character the text QJsonDocument writes.
        EXPECT_EQ(batch.text(QStringLiteral("data_json")), QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
        for (const QJsonValue& id : data.value(QStringLiteral("ids")).toArray()) {
            queuedIds.append(id.toString());
        }
    }
    EXPECT_EQ(queuedIds, storedIds);
    // Each id a version 4 UUID, handed out in ascending order and never twice.
    const QRegularExpression uuid(QStringLiteral("^import_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (qsizetype i = 0; i < storedIds.size(); ++i) {
        EXPECT_TRUE(uuid.match(storedIds[i]).hasMatch()) << storedIds[i].toStdString();
        if (i > 0) {
            EXPECT_LT(storedIds[i - 1], storedIds[i]);
        }
    }

    // The same file again finds every flight stored.
    EXPECT_EQ(LogbookImportStore::store(*db, owner, 1'700'000'000'000, flights), (LogbookImportOutcome{count + 1, 0}));
}

// Rows whose ids JSON must escape or may write as they are: each row and the queued batch are
// stored with the texts QJsonDocument writes.
TEST_F(LogbookImportStoreRigTest, QueuedBatchesOfAnyIdsAreTheCompactJsonOfTheirIds)
{
    const QStringList idSets[] = {
        {QStringLiteral("import_a-1"), QStringLiteral("import_B_2"), QStringLiteral("local_3")},
        {QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("Zürich"), QStringLiteral("tab\there"), QStringLiteral("\u2028"), QStringLiteral("x/y"), QStringLiteral("@[`{:/")},
    };
    qint64 now = 1'700'000'000'000;
    for (const QStringList& ids : idSets) {
        std::vector<LogbookStore::ImportedRow> rows;
        for (const QString& id : ids) {
            rows.push_back({id, QByteArrayLiteral("{}")});
        }
        Database& store = db();
        LogbookStore::insertImportedRows(store, QStringLiteral("user_a"), rows, ++now, LogbookStore::ImportedIds::mayBeStored);
        const auto batch = store.queryOne(QStringLiteral("SELECT data_json FROM sync_queue WHERE entity_id = ?"), {QStringLiteral("batch_%1_0").arg(now)});
        ASSERT_TRUE(batch);
        const QJsonObject expected{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
        EXPECT_EQ(batch->text(QStringLiteral("data_json")), QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact))) << ids.join(u' ').toStdString();
    }
}

// The duplicate key of a stored text as reading the whole text with QJsonDocument gives it.
QString referenceStoredKey(const QString& json, qint64 nowMs)
{
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    const auto dateMs = lenient_json::readEpochMs(object.value(QStringLiteral("date"))).ms;
    const QDate date = dateMs ? FlightDate::fromEpochMs(*dateMs) : FlightDate::today(ManualClock(nowMs));
    const auto text = [&object](const char* key) { return lenient_json::asText(object.value(QLatin1StringView(key))).value_or(QString()); };
    return LogbookDuplicateKey::of(date, text("aircraftTailNumber"), text("departure"), text("destination"),
                                               lenient_json::asReal(object.value(QStringLiteral("totalTime"))).value_or(0.0));
}

// Stored texts in every form the duplicate scan may meet, those read in place and those left to
// QJsonDocument: each gives the key the whole text gives; only the owner's rows count, and none
// waiting for deletion.
TEST_F(LogbookImportStoreRigTest, StoredKeysAreTheKeysOfTheWholeTexts)
{
    const qint64 now = 1'767'225'600'000;
    const QString written = LogbookImportStore::rowText(everyFieldFlight(), QStringLiteral("import_1"), now);
    const QStringList texts{
        written,
        referenceText(everyFieldFlight(), QStringLiteral("import_2"), now),
        QStringLiteral(R"({"date":1709596800000,"aircraftTailNumber":"n9x","departure":"KPAO","destination":"KSQL","totalTime":1.25})"),
        QStringLiteral(R"({"date":"1709596800000","aircraftTailNumber":42,"departure":"KPAO","destination":"KSQL","totalTime":"0.15"})"),
        QStringLiteral(R"({"date":1709640000000,"aircraftTailNumber":"N1","totalTime":1e1})"),
        // Midnights before 1970, at the end of year 9999 and far beyond any calendar's range.
        QStringLiteral(R"({"date":-86400000,"aircraftTailNumber":"N2"})"),
        QStringLiteral(R"({"date":-2082844800000,"aircraftTailNumber":"N3"})"),
        QStringLiteral(R"({"date":253402214400000,"aircraftTailNumber":"N4"})"),
        QStringLiteral(R"({"date":86399913600000,"aircraftTailNumber":"N5"})"),
        QStringLiteral(R"({"date":864000000000000000,"aircraftTailNumber":"N6"})"),
        QStringLiteral(R"({"date":-864000000000000000,"aircraftTailNumber":"N7"})"),
        QStringLiteral(R"({ "date" : 1709596800000, "aircraftTailNumber" : "N\u0031", "departure":"Zürich", "totalTime": 2.05 })"),
        QStringLiteral(R"({"aircraftTailNumber":"N1","aircraftTailNumber":"N2","totalTime":0.35})"),
        QStringLiteral(R"({"aircraftTailNumber":["N1"],"departure":{"icao":"KPAO"},"totalTime":true})"),
        QStringLiteral(R"({"date":-0,"aircraftTailNumber":"n1","totalTime":-0})"),
        QStringLiteral(R"({"date":1709596800000,"aircraftTailNumber":"N8","departure":"","totalTime":2})"),
        QStringLiteral(R"({"date":1709596800000,"aircraftTailNumber":"N9","totalTime":1234567890123456})"),
        QStringLiteral(R"({"date":1709596800000,"aircraftTailNumber":"N10","totalTime":0.25})"),
        QStringLiteral(R"({"date":1709596800001,"aircraftTailNumber":"N11"})"),
        QStringLiteral(R"({"date":86400000000000,"aircraftTailNumber":"N12"})"),
        QStringLiteral(R"({"date":1709596800000,"aircraftTailNumber":null,"departure":true,"destination":7,"totalTime":null})"),
        QStringLiteral(R"({"date":1709596800000.0,"aircraftTailNumber":"N13","totalTime":"1.3"})"),
        QString::fromUtf8(LogbookImportStore::rowText(zurichFlight(), QStringLiteral("import_3"), now)),
        QStringLiteral(R"({"date":1709596800000,"totalTime":0.45)"),
        QStringLiteral("[1,2]"),
        QString(),
    };
    Database& store = db();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        store.execute(QStringLiteral("INSERT INTO logbook_cache (id, data_json, sync_state, updated_at, owner_id) VALUES (?, ?, 'synced', 0, ?)"),
                      {QStringLiteral("s%1").arg(i), texts[i], QStringLiteral("user_a")});
    }
    store.execute(QStringLiteral("INSERT INTO logbook_cache (id, data_json, sync_state, updated_at, owner_id) VALUES ('gone', ?, 'pending_delete', 0, 'user_a')"),
                  {QStringLiteral(R"({"aircraftTailNumber":"GONE"})")});
    store.execute(QStringLiteral("INSERT INTO logbook_cache (id, data_json, sync_state, updated_at, owner_id) VALUES ('other', ?, 'synced', 0, 'user_b')"),
                  {QStringLiteral(R"({"aircraftTailNumber":"OTHER"})")});

    QSet<QString> expected;
    for (const QString& text : texts) {
        expected.insert(referenceStoredKey(text, now));
    }
    EXPECT_EQ(LogbookImportStore::storedKeys(store, QStringLiteral("user_a"), now), expected);
}

// The imported texts are stored as the texts they spell, UTF-8 bytes in a file of UTF-8 texts as
// the system makes them and also in a file of another encoding.
TEST(LogbookImportStoreTest, ImportedTextsAreStoredAsTextsInAFileOfAnyEncoding)
{
    const QString text = QStringLiteral(R"({"id":"import_1","remarks":"Zürich — 東京 ✈ 🛩 \"gusty\""})");
    for (const char* encoding : {"UTF-8", "UTF-16le"}) {
        SCOPED_TRACE(encoding);
        test::TempDir dir;
        const QString path = dir.filePath(QStringLiteral("user_data.db"));
        Database::open(path)->executeScript(QStringLiteral("PRAGMA encoding = '%1'; CREATE TABLE made (x)").arg(QLatin1StringView(encoding)));
        std::unique_ptr<Database> db = openVersioned(path, UserDataSchema::versioned());
        ASSERT_EQ(db->queryOne(QStringLiteral("PRAGMA encoding"))->text(QStringLiteral("encoding")), QLatin1StringView(encoding));
        LogbookStore::insertImportedRows(*db, QStringLiteral("user_a"), {{QStringLiteral("import_1"), text.toUtf8()}}, 9,
                                         LogbookStore::ImportedIds::fresh);
        const auto row = db->queryOne(QStringLiteral("SELECT typeof(data_json) AS kind, data_json, client_id FROM logbook_cache"));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(QStringLiteral("kind")), QStringLiteral("text"));
        EXPECT_EQ(row->text(QStringLiteral("data_json")), text);
        EXPECT_EQ(row->text(QStringLiteral("client_id")), QStringLiteral("import_1"));
    }
}

// The logbook's revision moves once for the whole import, while any other trigger of the table
// still runs for every imported row; the import's connection runs its triggers again after it.
TEST_F(LogbookImportStoreRigTest, OtherTriggersOfTheTableRunForEveryImportedRow)
{
    const auto revision = [this] { return db().queryOne(QStringLiteral("SELECT value FROM logbook_revision"))->integer(QStringLiteral("value")); };
    const auto flights = [](int year) {
        return std::vector<ImportedFlight>{importedFlight(QDate(year, 1, 1)), importedFlight(QDate(year, 1, 2)), importedFlight(QDate(year, 1, 3))};
    };
    db();
    std::unique_ptr<Database> worker = Database::open(m_cache->databasePath());
    for (const bool otherTrigger : {false, true}) {
        SCOPED_TRACE(otherTrigger);
        if (otherTrigger) {
            db().executeScript(QStringLiteral("CREATE TABLE imported_seen (id TEXT);"
                                              "CREATE TRIGGER logbook_cache_seen AFTER INSERT ON logbook_cache "
                                              "BEGIN INSERT INTO imported_seen VALUES (new.id); END;"));
        }
        const qint64 before = revision();
        EXPECT_EQ(LogbookImportStore::store(*worker, *m_cache->currentUser(), 1'700'000'000'000, flights(otherTrigger ? 2011 : 2010)),
                  (LogbookImportOutcome{0, 3}));
        EXPECT_EQ(revision(), before + 1);
        if (otherTrigger) {
            EXPECT_EQ(db().queryOne(QStringLiteral("SELECT count(*) AS n FROM imported_seen"))->integer(QStringLiteral("n")), 3);
        }
        worker->execute(QStringLiteral("UPDATE logbook_cache SET synced_at = 1 WHERE rowid = (SELECT max(rowid) FROM logbook_cache)"));
        EXPECT_EQ(revision(), before + 2);
    }
}

// A store that fails part way (here the queue refuses its second batch) leaves every row, queued
// change and the logbook's revision as they were before it: what was stored is kept, nothing of
// the import is.
TEST_F(LogbookImportStoreRigTest, AFailurePartWayKeepsWhatWasStoredAndStoresNothing)
{
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2024, 3, 5)), serverEntry(QStringLiteral("s2"), QDate(2024, 3, 6))}));
    Database& store = db();
    store.execute(QStringLiteral("INSERT INTO sync_queue (entity_type, entity_id, operation, data_json, created_at, owner_id) "
                                 "VALUES ('logbook', 's2', 'delete', '{}', 5, 'user_a')"));
    const auto dump = [&store] { return storedAndQueued(store); };
    const auto before = dump();
    store.execute(QStringLiteral("CREATE TRIGGER refuse_second_batch BEFORE INSERT ON sync_queue WHEN NEW.entity_type = 'logbook_batch' "
                                 "AND (SELECT count(*) FROM sync_queue WHERE entity_type = 'logbook_batch') >= 1 "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    std::vector<ImportedFlight> flights;
    for (int i = 0; i < LogbookStore::kBatchSize + 1; ++i) {
        flights.push_back(importedFlight(QDate(2010, 1, 1).addDays(i)));
    }
    // One the store already has, one the file repeats.
    flights.push_back(importedFlight(QDate(2024, 3, 5)));
    flights.push_back(flights.front());

    std::unique_ptr<Database> worker = Database::open(m_cache->databasePath());
    EXPECT_THROW(LogbookImportStore::store(*worker, *m_cache->currentUser(), 1'700'000'000'000, flights), DatabaseError);
    EXPECT_FALSE(worker->inTransaction());
    EXPECT_EQ(dump(), before);

    // With room again, the same file stores all but the two repeats.
    store.execute(QStringLiteral("DROP TRIGGER refuse_second_batch"));
    EXPECT_EQ(LogbookImportStore::store(*worker, *m_cache->currentUser(), 1'700'000'000'000, flights),
              (LogbookImportOutcome{2, LogbookStore::kBatchSize + 1}));
}

// A row refused in the middle of a statement of many rows (its fresh id is stored already) fails
// the whole import: none of the rows before it, in that statement or an earlier one, is stored,
// and nothing is queued.
TEST_F(LogbookImportStoreRigTest, ARowRefusedPartWayThroughItsStatementStoresNothing)
{
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2024, 3, 5))}));
    Database& store = db();
    const auto dump = [&store] { return storedAndQueued(store); };
    const auto before = dump();
    for (const int refused : {0, 150, 249}) {
        SCOPED_TRACE(refused);
        std::vector<LogbookStore::ImportedRow> rows;
        for (int i = 0; i < 250; ++i) {
            rows.push_back({i == refused ? QStringLiteral("s1") : QStringLiteral("import_%1").arg(i, 3, 10, QLatin1Char('0')),
                            QByteArrayLiteral(R"({"n":1})")});
        }
        std::unique_ptr<Database> worker = Database::open(m_cache->databasePath());
        EXPECT_THROW(LogbookStore::insertImportedRows(*worker, *m_cache->currentUser(), rows, 9, LogbookStore::ImportedIds::fresh), DatabaseError);
        EXPECT_FALSE(worker->inTransaction());
        EXPECT_EQ(dump(), before);
    }
}

} // namespace
} // namespace qm
