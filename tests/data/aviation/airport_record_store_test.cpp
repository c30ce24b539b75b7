#include "data/aviation/airport_record_store.h"

#include "bench/support/aviation_database_generator.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/aviation_database_test.h"
#include "data/aviation/nearby_search.h"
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

} // namespace
} // namespace qm
