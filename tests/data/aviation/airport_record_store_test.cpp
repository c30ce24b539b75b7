#include "data/aviation/airport_record_store.h"

#include "bench/support/aviation_database_generator.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/aviation_database_test.h"
#include "core/database/sql_like.h"
#include "data/aviation/nearby_search.h"
#include "data/aviation/row_models.h"
#include "data/aviation/text_search_index.h"
#include "domain/common/geodesy.h"

#include <QJsonDocument>

namespace qm {
namespace {

using test::idsOf;
using test::runTask;

const QString kStoredAirportsTable = QStringLiteral(
    "CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL, elevation INTEGER);");

// Every field of each record, in order, or the error's text.
template <typename Query>
QStringList answerOf(Query&& query)
{
    try {
        QStringList texts;
        for (const AirportModel& airport : query()) {
            texts.append(QString::fromUtf8(QJsonDocument(airport.toJson()).toJson(QJsonDocument::Compact)));
        }
        return texts;
    } catch (const std::exception& e) {
        return {QStringLiteral("error: ") + QString::fromUtf8(e.what())};
    }
}

// The answer of the query on the file.
QStringList fileAnswer(Database& db, LatLng centre, double radiusNm, std::optional<int> limit = std::nullopt)
{
    return answerOf([&] {
        return NearbySearch::find<AirportModel>(db, QStringLiteral("airports"), centre, radiusNm, limit,
            [centre](LatLng position) { return Geodesy::distanceNm(position, centre); });
    });
}

QStringList sourceAnswer(AirportLocalDataSourceImpl& source, LatLng centre, double radiusNm, std::optional<int> limit = std::nullopt)
{
    return answerOf([&] { return runTask(source.getAirportsNearby(centre, radiusNm, limit)); });
}

class AirportRecordStoreTest : public test::AviationDatabaseTest {};

// What a request for the connection found the moment it was given the connection.
struct FoundOnArrival {
    bool arrived = false;
    bool records = false;
    bool searchIndex = false;
};

// Coroutines started without being awaited take their state as parameters.
QCoro::Task<> noteOnArrival(DatabaseHelper* helper, FoundOnArrival* found)
{
    Database* db = co_await helper->database();
    found->arrived = true;
    found->records = helper->airportRecords(*db) != nullptr;
    const auto index = helper->searchIndex(TextSearchIndex::derivedKey(QStringLiteral("airports"),
        {QStringLiteral("id"), QStringLiteral("icao_id"), QStringLiteral("name"), QStringLiteral("city")}));
    found->searchIndex = index && *index;
}

// An install ends with the new file's records and search indexes in place: the caller that
// announces the new data once the import returns, and a query that waited for the import, are
// answered from memory at once rather than by the file while the records are still being read.
TEST_F(AirportRecordStoreTest, AnImportReturnsWithTheRecordsInPlace)
{
    test::TempDir downloads;
    const QString first = downloads.filePath(QStringLiteral("first.db"));
    const QString second = downloads.filePath(QStringLiteral("second.db"));
    bench::generateAviationDatabase(first, bench::AviationDataSize::small(), 41);
    bench::generateAviationDatabase(second, bench::AviationDataSize::small(), 42);
    runTask(helper().importDatabase(first));
    for (const QString& file : {first, second}) {
        QCoro::Task<> importing = helper().importDatabase(file);
        FoundOnArrival waiting;
        QCoro::Task<> asking = noteOnArrival(&helper(), &waiting);
        runTask(std::move(importing));
        ASSERT_TRUE(test::waitUntil([&] { return waiting.arrived; }));
        EXPECT_TRUE(waiting.records);
        EXPECT_TRUE(waiting.searchIndex);
        FoundOnArrival after;
        runTask(noteOnArrival(&helper(), &after));
        EXPECT_TRUE(after.records) << file.toStdString();
        EXPECT_TRUE(after.searchIndex) << file.toStdString();
        runTask(std::move(asking));
    }
}

// A table whose every row a record cannot be read from gets no records, and the nearby query then
// answers from the file with its rows and its errors, as it did before there were records. Rows
// whose position is not a number are in no answer, held or not.
TEST_F(AirportRecordStoreTest, ATableTheRecordsCannotReadWholeAnswersFromTheFile)
{
    const struct {
        const char* name;
        QString sql;
        bool held;
    } cases[] = {
        {"positions that are not numbers",
            kStoredAirportsTable +
                "INSERT INTO airports VALUES ('APA', 'Centennial', 39.57, -104.85, 5885), ('TXT', 'Text', 'north', -104.8, 1), "
                "('NUL', 'Null', NULL, -104.8, 1), ('BLB', 'Blob', 39.6, x'01', 1), ('INT', 'Whole degrees', 40, -105, 2);",
            true},
        {"an airport without an id far from the query",
            kStoredAirportsTable + "INSERT INTO airports VALUES ('APA', 'Centennial', 39.57, -104.85, 5885), (NULL, 'Nameless', -30.0, 20.0, 1);",
            false},
        {"an elevation that is not a number",
            kStoredAirportsTable + "INSERT INTO airports VALUES ('APA', 'Centennial', 39.57, -104.85, 'high');", false},
        {"no longitude",
            "CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT, latitude REAL); INSERT INTO airports VALUES ('APA', 'C', 39.57);",
            false},
        {"no rowids",
            "CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL) WITHOUT ROWID;"
            "INSERT INTO airports VALUES ('APA', 'Centennial', 39.57, -104.85);",
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_helper.reset();
        DatabaseHelper& helper = useDatabase(c.sql);
        runTask(helper.indexesReady());
        Database* db = runTask(helper.database());
        EXPECT_EQ(helper.airportRecords(*db) != nullptr, c.held);
        AirportLocalDataSourceImpl source(helper);
        for (const double radius : {5.0, 60.0, 6000.0}) {
            const LatLng centre{39.6, -104.9};
            EXPECT_EQ(sourceAnswer(source, centre, radius), fileAnswer(*db, centre, radius));
            EXPECT_EQ(sourceAnswer(source, centre, radius, 1), fileAnswer(*db, centre, radius, 1));
        }
    }
}

// The records are the table's only while the connection has not written it: a write of the
// connection (an added, moved or removed airport) reaches the next query through the file; an
// import brings the new file's records.
TEST_F(AirportRecordStoreTest, WritesAndImportsLeaveNoStaleRecord)
{
    test::TempDir downloads;
    const QString first = downloads.filePath(QStringLiteral("first.db"));
    const QString second = downloads.filePath(QStringLiteral("second.db"));
    bench::generateAviationDatabase(first, bench::AviationDataSize::small(), 31);
    bench::generateAviationDatabase(second, bench::AviationDataSize::small(), 32);
    runTask(helper().importDatabase(first));
    runTask(helper().indexesReady());
    Database* db = runTask(helper().database());
    ASSERT_TRUE(helper().airportRecords(*db));
    AirportLocalDataSourceImpl source(helper());
    const std::optional<Row> some = db->queryOne(QStringLiteral("SELECT id, latitude, longitude FROM airports ORDER BY id LIMIT 1"));
    ASSERT_TRUE(some);
    const LatLng centre{some->real(QStringLiteral("latitude")), some->real(QStringLiteral("longitude"))};
    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby(centre, 200.0, 1))), QStringList{some->text(QStringLiteral("id"))});

    db->execute(QStringLiteral("INSERT INTO airports (id, name, latitude, longitude) VALUES ('QNEW', 'Added', ?, ?)"),
        {centre.latitude, centre.longitude + 1e-7});
    db->execute(QStringLiteral("UPDATE airports SET latitude = latitude + 5 WHERE id = ?"), {some->text(QStringLiteral("id"))});
    EXPECT_FALSE(helper().airportRecords(*db));
    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby(centre, 200.0, 1))), QStringList{QStringLiteral("QNEW")});
    EXPECT_EQ(sourceAnswer(source, centre, 200.0), fileAnswer(*db, centre, 200.0));

    runTask(helper().importDatabase(second));
    runTask(helper().indexesReady());
    db = runTask(helper().database());
    ASSERT_TRUE(helper().airportRecords(*db));
    auto secondFile = Database::open(second, Database::OpenMode::readOnly);
    for (const LatLng p : bench::generateQueryPoints(20, 3)) {
        EXPECT_EQ(sourceAnswer(source, p, 80.0, 10), fileAnswer(*secondFile, p, 80.0, 10));
    }
}

// The airport search answered from the records gives what the search on the file gives: the
// same airports, fields and order, for common and rare texts, typed wildcards, and a match whose
// position is not a number (which the records do not hold).
TEST_F(AirportRecordStoreTest, TheSearchFromTheRecordsAnswersAsTheFile)
{
    test::TempDir downloads;
    const QString file = downloads.filePath(QStringLiteral("search.db"));
    bench::generateAviationDatabase(file, bench::AviationDataSize::small(), 43);
    {
        auto db = Database::open(file);
        db->execute(QStringLiteral("INSERT INTO airports (id, name, city, latitude, longitude) VALUES ('QNOP', 'Nowhere 100% Field', 'Lost_City', NULL, -100)"));
    }
    runTask(helper().importDatabase(file));
    Database* db = runTask(helper().database());
    ASSERT_TRUE(helper().airportRecords(*db));
    AirportLocalDataSourceImpl source(helper());
    const auto fileSearch = [&](const QString& text) {
        const QString like = QStringLiteral(" LIKE ?1") + SqlLike::escapeClause();
        return RowModels::of<AirportModel>(db->query(
            QStringLiteral("SELECT * FROM airports WHERE id%1 OR icao_id%1 OR UPPER(name)%1 OR UPPER(city)%1 ORDER BY id LIMIT 50").arg(like),
            {SqlLike::containsPattern(text.toUpper())}));
    };
    for (const char* typed : {"K", "ks", "KSF", "1", "a", "field", "int", "QNOP", "nowhere", "100%", "lost_", "%", "_", "zzzzzz"}) {
        const QString text = QString::fromUtf8(typed);
        EXPECT_EQ(answerOf([&] { return runTask(source.searchAirports(text)); }), answerOf([&] { return fileSearch(text); })) << typed;
    }
}

} // namespace
} // namespace qm
