#include "data/logbook/logbook_import_store.h"

#include "core/database/database.h"
#include "data/logbook/logbook_test_rig.h"
#include "data/sync/logbook_store.h"
#include "data/sync/sync_operation.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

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
    ImportedFlight oldDate = everyFieldFlight();
    oldDate.date = QDate(1903, 12, 17);
    oldDate.isIfr = false;
    oldDate.isCrossCountry = false;
    cases.push_back({"a date before 1970, vfr", oldDate});

    for (const Case& c : cases) {
        for (const qint64 now : {qint64(0), qint64(1'767'225'600'123), qint64(-5)}) {
            EXPECT_EQ(LogbookImportStore::rowText(c.flight, QStringLiteral("import_0f6e"), now),
                      referenceText(c.flight, QStringLiteral("import_0f6e"), now))
                << c.what << " at " << now;
        }
    }
}

class LogbookImportStoreRigTest : public test::LogbookTestRig {};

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
        for (const QJsonValue& id : QJsonDocument::fromJson(batch.text(QStringLiteral("data_json")).toUtf8()).object().value(QStringLiteral("ids")).toArray()) {
            queuedIds.append(id.toString());
        }
    }
    EXPECT_EQ(queuedIds, storedIds);

    // The same file again finds every flight stored.
    EXPECT_EQ(LogbookImportStore::store(*db, owner, 1'700'000'000'000, flights), (LogbookImportOutcome{count + 1, 0}));
}

} // namespace
} // namespace qm
