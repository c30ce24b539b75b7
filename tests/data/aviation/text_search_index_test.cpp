#include "data/aviation/text_search_index.h"

#include "bench/support/aviation_database_generator.h"
#include "core/database/sql_like.h"
#include "data/aviation/aviation_database_test.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/navaid_local_data_source.h"

#include <QThreadPool>

namespace qm {
namespace {

using test::idsOf;
using test::runTask;

class TextSearchIndexTest : public test::AviationDatabaseTest {};

// A downloaded file whose airport `airport` is named "Field", after `before` airports named
// "Strip" (so that rowids differ between files).
QString airportFile(const test::TempDir& dir, const QString& name, const QString& airport, int before = 0)
{
    const QString path = dir.filePath(name);
    QString sql = QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, "
                                 "latitude REAL, longitude REAL);");
    for (int i = 0; i < before; ++i) {
        sql += QStringLiteral("INSERT INTO airports VALUES ('S%1', NULL, 'Strip', 'Town', 1, 1);").arg(i);
    }
    sql += QStringLiteral("INSERT INTO airports VALUES ('%1', NULL, 'Field', 'Town', 1, 1);").arg(airport);
    test::buildSqliteFile(path, sql);
    return path;
}

// Started without being awaited: its state lives in its parameters.
QCoro::Task<> searchInto(AirportLocalDataSourceImpl* source, QString text, QList<AirportModel>* found)
{
    *found = co_await source->searchAirports(text);
}


// The ids that the plain LIKE search of the table finds, the way the search reads without an index.
QStringList likeSearch(Database& db, const QString& table, const QStringList& columns, const QString& typed)
{
    QStringList conditions;
    for (const QString& column : columns) {
        conditions.append(column + QStringLiteral(" LIKE ?1") + SqlLike::escapeClause());
    }
    QStringList ids;
    for (const Row& row : db.query(QStringLiteral("SELECT id FROM %1 WHERE %2 ORDER BY id LIMIT 50")
                                       .arg(table, conditions.join(QStringLiteral(" OR "))),
             {SqlLike::containsPattern(typed.toUpper())})) {
        ids.append(row.text(QStringLiteral("id")));
    }
    return ids;
}

// The in-memory index answers exactly as LIKE does, on a realistic database and on the awkward
// texts a pilot can type.
TEST_F(TextSearchIndexTest, FindsWhatLikeFinds)
{
    bench::generateAviationDatabase(databasePath(), bench::AviationDataSize::small(), 8);
    {
        auto db = Database::open(databasePath());
        db->executeScript(QStringLiteral(
            "INSERT INTO airports (id, icao_id, name, city, latitude, longitude) VALUES "
            "('ZZ1', NULL, 'Ærø Field', 'Ærøskøbing', 55, 10), ('ZZ2', NULL, 'Rock_Hill 100%', NULL, 35, -81), "
            "('ZZ3', NULL, NULL, 'straße', 48, 11);"
            "INSERT INTO navaids (id, name, type, latitude, longitude) VALUES ('ZZN', 'Under_score', 'VOR', 40, -100);"));
    }
    AirportLocalDataSourceImpl airports(helper());
    NavaidLocalDataSourceImpl navaids(helper());
    FixLocalDataSourceImpl fixes(helper());
    Database* db = runTask(helper().database());

    const QStringList typed = {"k", "ka", "kab", "den", "Field", "air", "1", "0a", "z", "ær", "ÆR", "rø", "ske",
        "_", "%", "100%", "k_", "straße", "STRASSE", "e F", "nothing at all", "Q0"};
    for (const QString& text : typed) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(idsOf(runTask(airports.searchAirports(text))),
            likeSearch(*db, QStringLiteral("airports"),
                {QStringLiteral("id"), QStringLiteral("icao_id"), QStringLiteral("UPPER(name)"), QStringLiteral("UPPER(city)")}, text));
        EXPECT_EQ(idsOf(runTask(navaids.searchNavaids(text))),
            likeSearch(*db, QStringLiteral("navaids"), {QStringLiteral("id"), QStringLiteral("UPPER(name)")}, text));
        EXPECT_EQ(idsOf(runTask(fixes.searchFixes(text))), likeSearch(*db, QStringLiteral("fixes"), {QStringLiteral("id")}, text));
    }
    // Full-Unicode upper-casing of the query: "straße" becomes "STRASSE", which no stored text
    // holds, as with LIKE.
    EXPECT_TRUE(runTask(airports.searchAirports("straße")).isEmpty());
    EXPECT_EQ(idsOf(runTask(airports.searchAirports("rock_"))), (QStringList{"ZZ2"}));
    // An empty query is searched in SQL: the first 50 by id.
    EXPECT_EQ(runTask(airports.searchAirports(QString())).size(), 50);
}

TEST_F(TextSearchIndexTest, TableWithoutRowidsIsSearchedInSql)
{
    AirportLocalDataSourceImpl airports(useDatabase(QStringLiteral(
        "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, latitude REAL, longitude REAL) "
        "WITHOUT ROWID;"
        "INSERT INTO airports VALUES ('APA', 'KAPA', 'Centennial', 'Denver', 39.57, -104.85), "
        "('BJC', 'KBJC', 'Rocky Mountain', 'Broomfield', 39.9, -105.1);")));
    EXPECT_EQ(idsOf(runTask(airports.searchAirports("cent"))), (QStringList{"APA"}));
    EXPECT_EQ(idsOf(runTask(airports.searchAirports("k"))), (QStringList{"APA", "BJC"}));
}

TEST_F(TextSearchIndexTest, ANewConnectionGetsAFreshIndex)
{
    test::TempDir downloads;
    AirportLocalDataSourceImpl airports(helper());
    runTask(helper().importDatabase(airportFile(downloads, "a.db", "AAA")));
    EXPECT_EQ(idsOf(runTask(airports.searchAirports("field"))), (QStringList{"AAA"}));
    runTask(helper().importDatabase(airportFile(downloads, "b.db", "BBB")));
    EXPECT_EQ(idsOf(runTask(airports.searchAirports("field"))), (QStringList{"BBB"}));
}

// A caller that keeps the event loop busy between searches still gets the index once its build
// has finished, instead of searching in SQL until the loop delivers the build's end.
TEST_F(TextSearchIndexTest, AFinishedIndexIsUsedBeforeTheEventLoopRuns)
{
    test::TempDir downloads;
    runTask(helper().importDatabase(airportFile(downloads, "a.db", "AAA")));
    // The build runs on the pool; no event is processed while waiting for it.
    QThreadPool::globalInstance()->waitForDone();
    const QString key = TextSearchIndex::derivedKey(QStringLiteral("airports"), TextSearchIndex::searchedTables().front().columns);
    const auto index = helper().searchIndex(key);
    ASSERT_TRUE(index.has_value());
    ASSERT_TRUE(*index);
    EXPECT_EQ((*index)->rowCount(), 1);
}

TEST_F(TextSearchIndexTest, ASearchOverlappingAnImportAnswersFromTheNewFile)
{
    test::TempDir downloads;
    AirportLocalDataSourceImpl airports(helper());
    runTask(helper().importDatabase(airportFile(downloads, "a.db", "AAA")));
    // The search builds its index on a worker while the import copies the next file.
    QList<AirportModel> found;
    auto search = searchInto(&airports, QStringLiteral("field"), &found);
    runTask(helper().importDatabase(airportFile(downloads, "b.db", "BBB", 3)));
    runTask(std::move(search));
    // Whether the overlapping search ran before or after the swap depends on the worker's timing;
    // either way it answers from one whole file, and every search after the import sees the new one.
    EXPECT_TRUE(idsOf(found) == QStringList{"BBB"} || idsOf(found) == QStringList{"AAA"}) << idsOf(found).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(idsOf(runTask(airports.searchAirports("field"))), (QStringList{"BBB"}));
}

} // namespace
} // namespace qm
