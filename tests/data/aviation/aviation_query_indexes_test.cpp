#include "data/aviation/aviation_query_indexes.h"

#include "bench/support/aviation_database_generator.h"
#include "core/database/sql_like.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/aviation_database_test.h"
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/navaid_local_data_source.h"
#include "data/aviation/nearby_search.h"
#include "data/aviation/route_advisor_local_data_source.h"
#include "data/aviation/row_models.h"
#include "data/aviation/text_search_index.h"
#include "domain/common/geodesy.h"

#include <QJsonDocument>

#include <algorithm>
#include <random>
#include <tuple>

namespace qm {
namespace {

using test::idsOf;
using test::runTask;

// Every field of each record, in order: "same rows, same order, same texts".
template <typename Record>
QStringList recordTexts(const QList<Record>& records)
{
    QStringList texts;
    for (const Record& record : records) {
        texts.append(QString::fromUtf8(QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact)));
    }
    return texts;
}

template <typename Record>
QStringList sortedTexts(const QList<Record>& records)
{
    QStringList texts = recordTexts(records);
    texts.sort();
    return texts;
}

QStringList routeTexts(const QList<SuggestedRoute>& routes)
{
    QStringList lines;
    for (const SuggestedRoute& route : routes) {
        lines.append(route.origin + QLatin1Char('-') + route.destination + QLatin1Char(' ') + route.type +
            QLatin1Char(' ') + route.route + QLatin1Char(' ') + route.rcode.value_or(QString()));
    }
    return lines;
}

// The first 50 rows of `table` with one of `columns` containing the text, by LIKE, as models.
template <typename Model>
QList<Model> likeSearch(Database& db, const QString& table, const QStringList& columns, const QString& typed)
{
    QStringList conditions;
    for (const QString& column : columns) {
        conditions.append(column + QStringLiteral(" LIKE ?1") + SqlLike::escapeClause());
    }
    QList<Model> found;
    for (const Row& row : db.query(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY id LIMIT 50").arg(table, conditions.join(QStringLiteral(" OR "))),
             {SqlLike::containsPattern(typed.toUpper())})) {
        found.append(Model::fromMap(row));
    }
    return found;
}

class AviationQueryIndexesTest : public test::AviationDatabaseTest {
protected:
    // A generated download imported twice: `helper()` keeps the trees and search indexes made
    // after the import; `bare()` is the same file opened read-only with none of them, where every
    // query runs as it did before the indexes existed.
    void SetUp() override
    {
        bench::AviationDataSize size = bench::AviationDataSize::small();
        size.airports = 800;
        size.fixes = 1'000;
        size.navaids = 200;
        size.obstacles = 100;
        size.airspaces = 30;
        m_download = m_downloads.filePath(QStringLiteral("download.db"));
        bench::generateAviationDatabase(m_download, size, 21);
        runTask(helper().importDatabase(m_download));
        runTask(helper().indexesReady());
        m_bare = Database::open(m_download, Database::OpenMode::readOnly);
        // The routes helper: the same file with its trees dropped after the import.
        m_plainHelper = std::make_unique<DatabaseHelper>(m_plainDir.path());
        runTask(m_plainHelper->importDatabase(m_download));
        runTask(m_plainHelper->indexesReady());
        Database* plain = runTask(m_plainHelper->database());
        for (const QString& table : {QStringLiteral("airports"), QStringLiteral("navaids"), QStringLiteral("fixes")}) {
            const QString tree = AviationQueryIndexes::spatialTreeTable(table);
            plain->executeScript(QStringLiteral("DROP TRIGGER %1_insert; DROP TRIGGER %1_update; DROP TRIGGER %1_delete; DROP TABLE %1;").arg(tree));
        }
    }

    test::TempDir m_downloads;
    test::TempDir m_plainDir;
    QString m_download;
    std::unique_ptr<Database> m_bare;
    std::unique_ptr<DatabaseHelper> m_plainHelper;
};

// The trees give exactly the answers of the plain queries: 200 random points with random radii
// and limits, view boxes and (for 50 of them) route look-ups, in two halves so that each test
// stays inside the time limit on a loaded machine.
class AviationQueryIndexesPointsTest : public AviationQueryIndexesTest {
protected:
    void comparePoints(std::size_t begin, std::size_t end);
    void compareSearches(qsizetype begin, qsizetype end);
};

TEST_F(AviationQueryIndexesPointsTest, IndexedAndPlainQueriesAnswerAlikeFirstHalf) { comparePoints(0, 100); }
TEST_F(AviationQueryIndexesPointsTest, IndexedAndPlainQueriesAnswerAlikeSecondHalf) { comparePoints(100, 200); }

void AviationQueryIndexesPointsTest::comparePoints(std::size_t begin, std::size_t end)
{
    Database* db = runTask(helper().database());
    ASSERT_TRUE(helper().airportRecords(*db)) << "the airports held in memory answer the nearby queries";
    for (const QString& table : {QStringLiteral("airports"), QStringLiteral("navaids"), QStringLiteral("fixes")}) {
        ASSERT_TRUE(db->tableExists(AviationQueryIndexes::spatialTreeTable(table))) << table.toStdString();
        ASSERT_FALSE(m_bare->tableExists(AviationQueryIndexes::spatialTreeTable(table)));
    }
    AirportLocalDataSourceImpl airports(helper());
    NavaidLocalDataSourceImpl navaids(helper());
    FixLocalDataSourceImpl fixes(helper());
    RouteAdvisorLocalDataSourceImpl routes(helper());
    RouteAdvisorLocalDataSourceImpl plainRoutes(*m_plainHelper);

    std::mt19937 random(5);
    const std::vector<LatLng> points = bench::generateQueryPoints(200, 11);
    const std::vector<Row> routeEnds = m_bare->query(
        QStringLiteral("SELECT id, latitude, longitude FROM airports WHERE icao_id IS NOT NULL ORDER BY id LIMIT 200"));
    int nonEmpty = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The same random radii and boxes for every point, whichever half runs.
        const double radiusDraw = std::uniform_real_distribution<double>(10.0, 100.0)(random);
        const double halfHeightDraw = std::uniform_real_distribution<double>(0.2, 2.0)(random);
        if (i < begin || i >= end) {
            continue;
        }
        const LatLng p = points[i];
        const double radius = radiusDraw;
        const std::optional<int> limit = i % 3 == 0 ? std::optional<int>() : std::optional<int>(static_cast<int>(i % 40));
        SCOPED_TRACE(QStringLiteral("%1, %2 within %3 NM").arg(p.latitude).arg(p.longitude).arg(radius).toStdString());

        const QList<AirportModel> nearAirports = runTask(airports.getAirportsNearby(p, radius, limit));
        EXPECT_EQ(recordTexts(nearAirports),
            recordTexts(NearbySearch::find<AirportModel>(*m_bare, QStringLiteral("airports"), p, radius, limit,
                [p](LatLng position) { return Geodesy::distanceNm(position, p); })));
        // Read whole, measured, sorted and cut apart from the query: its reading of positions first
        // keeps the same records. Distances are whole metres, so ties go by latitude, then longitude.
        QList<AirportModel> boxAirports;
        for (const Row& row : NearbySearch::rowsInBox(*m_bare, QStringLiteral("airports"), p, radius)) {
            const AirportModel airport = AirportModel::fromMap(row);
            if (Geodesy::distanceNm(airport.location, p) <= radius) {
                boxAirports.append(airport);
            }
        }
        std::stable_sort(boxAirports.begin(), boxAirports.end(), [p](const AirportModel& a, const AirportModel& b) {
            return std::tuple(Geodesy::distanceNm(a.location, p), a.location.latitude, a.location.longitude) <
                std::tuple(Geodesy::distanceNm(b.location, p), b.location.latitude, b.location.longitude);
        });
        if (limit) {
            boxAirports = boxAirports.mid(0, std::max(0, *limit));
        }
        EXPECT_EQ(recordTexts(nearAirports), recordTexts(boxAirports));
        nonEmpty += nearAirports.isEmpty() ? 0 : 1;
        EXPECT_EQ(recordTexts(runTask(navaids.getNavaidsNearby(p, limit.value_or(1000), radius))),
            recordTexts(NearbySearch::find<NavaidModel>(*m_bare, QStringLiteral("navaids"), p, radius, limit.value_or(1000),
                [p](LatLng position) { return Geodesy::distanceNm(p, position); })));
        EXPECT_EQ(recordTexts(runTask(fixes.getFixesNearby(p, limit.value_or(1000), radius))),
            recordTexts(NearbySearch::find<FixModel>(*m_bare, QStringLiteral("fixes"), p, radius, limit.value_or(1000),
                [p](LatLng position) { return Geodesy::distanceNm(position, p); })));

        const double halfHeight = halfHeightDraw;
        const LatLngBounds view{.south = p.latitude - halfHeight, .west = p.longitude - 2 * halfHeight,
            .north = p.latitude + halfHeight, .east = p.longitude + 2 * halfHeight};
        EXPECT_EQ(sortedTexts(runTask(airports.getIcaoAirportsInBounds(view))),
            sortedTexts(RowModels::of<AirportModel>(NearbySearch::rowsInBounds(
                *m_bare, QStringLiteral("airports"), view, QStringLiteral("icao_id IS NOT NULL AND icao_id != ''")))));

        if (i % 4 != 0) {
            continue;
        }
        // Every fourth point also asks for routes between two airports (the tree narrows the
        // airports near each end).
        const Row& from = routeEnds[i % routeEnds.size()];
        const Row& to = routeEnds[(i * 7 + 3) % routeEnds.size()];
        const LatLng fromPosition{from.real(QStringLiteral("latitude")), from.real(QStringLiteral("longitude"))};
        const LatLng toPosition{to.real(QStringLiteral("latitude")), to.real(QStringLiteral("longitude"))};
        EXPECT_EQ(routeTexts(runTask(routes.getSuggestedRoutes(from.text(QStringLiteral("id")), to.text(QStringLiteral("id")), fromPosition, toPosition))),
            routeTexts(runTask(plainRoutes.getSuggestedRoutes(from.text(QStringLiteral("id")), to.text(QStringLiteral("id")), fromPosition, toPosition))));
    }
    EXPECT_GT(nonEmpty, 40) << "the points must find airports for the comparison to mean something";
}

// The search index answers exactly as LIKE does: 200 typed texts on each searched table.
TEST_F(AviationQueryIndexesPointsTest, IndexedAndPlainSearchesAnswerAlikeFirstHalf) { compareSearches(0, 100); }
TEST_F(AviationQueryIndexesPointsTest, IndexedAndPlainSearchesAnswerAlikeSecondHalf) { compareSearches(100, 200); }

void AviationQueryIndexesPointsTest::compareSearches(qsizetype begin, qsizetype end)
{
    ASSERT_TRUE(helper().derived<TextSearchIndex>(TextSearchIndex::derivedKey(QStringLiteral("airports"),
        TextSearchIndex::searchedTables().front().columns)).value_or(nullptr));
    AirportLocalDataSourceImpl airports(helper());
    NavaidLocalDataSourceImpl navaids(helper());
    FixLocalDataSourceImpl fixes(helper());
    // Typed identifiers and names: prefixes of real ones, common letters, and random text.
    QStringList typed = {"k", "a", "e", "1", "ka", "kab", "air", "port", "ie", "z", "%", "_", "xq"};
    for (const Row& row : m_bare->query(QStringLiteral("SELECT id, icao_id, name FROM airports ORDER BY id LIMIT 120"))) {
        const QString id = row.optText(QStringLiteral("icao_id")).value_or(row.text(QStringLiteral("id")));
        typed.append(id.left(1 + typed.size() % 4).toLower());
        typed.append(row.text(QStringLiteral("name")).mid(typed.size() % 5, 3));
    }
    typed = typed.mid(begin, end - begin);
    for (const QString& text : typed) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(recordTexts(runTask(airports.searchAirports(text))),
            recordTexts(likeSearch<AirportModel>(*m_bare, QStringLiteral("airports"),
                {QStringLiteral("id"), QStringLiteral("icao_id"), QStringLiteral("UPPER(name)"), QStringLiteral("UPPER(city)")}, text)));
        EXPECT_EQ(recordTexts(runTask(navaids.searchNavaids(text))),
            recordTexts(likeSearch<NavaidModel>(*m_bare, QStringLiteral("navaids"), {QStringLiteral("id"), QStringLiteral("UPPER(name)")}, text)));
        EXPECT_EQ(recordTexts(runTask(fixes.searchFixes(text))),
            recordTexts(likeSearch<FixModel>(*m_bare, QStringLiteral("fixes"), {QStringLiteral("id")}, text)));
    }
}

// Both ways through the search index, the sorted positions and the scan, give the same rows,
// whether the text is rare or so common that the limit cuts it.
TEST_F(AviationQueryIndexesTest, SortedPositionsAndScanFindTheSameRows)
{
    for (const TextSearchIndex::Searched& searched : TextSearchIndex::searchedTables()) {
        const auto index = TextSearchIndex::build(*m_bare, searched.table, searched.columns);
        for (const char* const raw : {"A", "E", "K", "KA", "AB", "Q", "ZZ", "AIRPORT", "1", "R ", "Ø"}) {
            const QString text = QString::fromUtf8(raw);
            for (const int limit : {1, 50, 100'000}) {
                EXPECT_EQ(index->firstMatches(text, limit), index->firstMatchesByScan(text, limit))
                    << searched.table.toStdString() << " " << text.toStdString() << " " << limit;
            }
        }
    }
}

// Rows written after the tree was made (added, moved, removed) reach the nearby query through
// the tree's triggers, and a tree that lost count of its table's rows is made again.
TEST_F(AviationQueryIndexesTest, TreesFollowTheirTables)
{
    Database* db = runTask(helper().database());
    // The airports held in memory answer until the first write.
    ASSERT_TRUE(helper().airportRecords(*db));
    AirportLocalDataSourceImpl airports(helper());
    const LatLng centre{20.0, -160.0};
    db->execute(QStringLiteral("INSERT INTO airports (id, name, latitude, longitude) VALUES ('QA1', 'Added', 20.1, -160.0), "
                               "('QA2', 'Moved', 10.0, -150.0), ('QA3', 'Removed', 20.0, -160.1)"));
    db->execute(QStringLiteral("UPDATE airports SET latitude = 20.05, longitude = -160.05 WHERE id = 'QA2'"));
    db->execute(QStringLiteral("DELETE FROM airports WHERE id = 'QA3'"));
    EXPECT_EQ(idsOf(runTask(airports.getAirportsNearby(centre, 30.0))), (QStringList{"QA2", "QA1"}));

    // Written by a program that kept no tree: the next preparation remakes it whole.
    db->executeScript(QStringLiteral("DROP TRIGGER airports_rtree_insert"));
    db->execute(QStringLiteral("INSERT INTO airports (id, name, latitude, longitude) VALUES ('QA4', 'Unseen', 20.0, -160.2)"));
    EXPECT_EQ(idsOf(runTask(airports.getAirportsNearby(centre, 30.0))), (QStringList{"QA2", "QA1"})) << "the tree is short";
    AviationQueryIndexes::ensureSpatialTrees(*db);
    EXPECT_EQ(idsOf(runTask(airports.getAirportsNearby(centre, 30.0))), (QStringList{"QA2", "QA1", "QA4"}));
}

// A tree made before trees kept the rows' exact positions answers through the rows themselves
// until the next preparation makes it again with them.
TEST_F(AviationQueryIndexesTest, AnOlderTreeAnswersAlikeAndIsMadeAgain)
{
    Database* db = runTask(helper().database());
    db->executeScript(QStringLiteral(
        "DROP TRIGGER airports_rtree_insert; DROP TRIGGER airports_rtree_update; DROP TRIGGER airports_rtree_delete; "
        "DROP TABLE airports_rtree; CREATE VIRTUAL TABLE airports_rtree USING rtree(id, min_lat, max_lat, min_lon, max_lon); "
        "INSERT INTO airports_rtree SELECT rowid, latitude, latitude, longitude, longitude FROM airports;"));
    AirportLocalDataSourceImpl airports(helper());
    const auto nearbyTexts = [&](LatLng p) {
        return recordTexts(runTask(airports.getAirportsNearby(p, 60.0, 25)));
    };
    const auto bareTexts = [&](LatLng p) {
        return recordTexts(NearbySearch::find<AirportModel>(*m_bare, QStringLiteral("airports"), p, 60.0, 25,
            [p](LatLng position) { return Geodesy::distanceNm(position, p); }));
    };
    const std::vector<LatLng> points = bench::generateQueryPoints(10, 7);
    for (const LatLng p : points) {
        EXPECT_EQ(nearbyTexts(p), bareTexts(p));
    }
    AviationQueryIndexes::ensureSpatialTrees(*db);
    EXPECT_TRUE(db->columnExists(QStringLiteral("airports_rtree"), QStringLiteral("latitude")));
    for (const LatLng p : points) {
        EXPECT_EQ(nearbyTexts(p), bareTexts(p));
    }
}

// A file that cannot be written and has no tree keeps the plain queries; a file with trees still
// answers the plain queries of a version that knows nothing of them, with the same rows.
TEST_F(AviationQueryIndexesTest, FilesWithAndWithoutTreesReadAlike)
{
    AviationQueryIndexes::ensureSpatialTrees(*m_bare);
    EXPECT_FALSE(m_bare->tableExists(AviationQueryIndexes::spatialTreeTable(QStringLiteral("airports"))));

    Database* withTrees = runTask(helper().database());
    for (const LatLng centre : bench::generateQueryPoints(20, 3)) {
        const LatLngBounds box = LatLngBounds::around(centre, 80.0);
        const QString plainSql = QStringLiteral("SELECT * FROM airports WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?");
        const auto ids = [](const std::vector<Row>& rows) {
            QStringList found;
            for (const Row& row : rows) {
                found.append(row.text(QStringLiteral("id")));
            }
            found.sort();
            return found;
        };
        const QStringList expected = ids(m_bare->query(plainSql, NearbySearch::betweenParams(box)));
        EXPECT_EQ(ids(withTrees->query(plainSql, NearbySearch::betweenParams(box))), expected);
        EXPECT_EQ(ids(NearbySearch::rowsInBounds(*m_bare, QStringLiteral("airports"), box)), expected);
        EXPECT_EQ(ids(NearbySearch::rowsInBounds(*withTrees, QStringLiteral("airports"), box)), expected);
    }
}

} // namespace
} // namespace qm
