#include "data/aviation/airport_local_data_source.h"

#include "bench/support/aviation_database_generator.h"
#include "data/aviation/aviation_database_test.h"
#include "domain/common/geodesy.h"

#include <QFile>

#include <algorithm>

namespace qm {
namespace {

using test::idsOf;
using test::runTask;

const QString kAirportsTable = QStringLiteral(
    "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, state TEXT, "
    "latitude REAL, longitude REAL, ownership_type TEXT);");

QString airportRow(const QString& id, const QString& icao, double lat, double lon, const QString& name = QStringLiteral("Field"),
    const QString& city = QStringLiteral("Town"), const QString& ownership = QStringLiteral("PU"))
{
    return QStringLiteral("INSERT INTO airports VALUES ('%1', %2, '%3', '%4', 'CO', %5, %6, %7);")
        .arg(id, icao.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + icao + QLatin1Char('\''), name, city)
        .arg(lat, 0, 'f', 8)
        .arg(lon, 0, 'f', 8)
        .arg(ownership.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + ownership + QLatin1Char('\''));
}


class AirportLocalDataSourceTest : public test::AviationDatabaseTest {};

TEST_F(AirportLocalDataSourceTest, LooksUpByIdOrIcaoUpperCasedButNotTrimmed)
{
    AirportLocalDataSourceImpl source(useDatabase(kAirportsTable + airportRow("APA", "KAPA", 39.57, -104.85) +
                                                  airportRow("1CO5", "", 39.9, -105.1)));
    EXPECT_EQ(runTask(source.getAirportById("kapa"))->id, QStringLiteral("APA"));
    EXPECT_EQ(runTask(source.getAirportById("apa"))->id, QStringLiteral("APA"));
    EXPECT_EQ(runTask(source.getAirportById("1co5"))->id, QStringLiteral("1CO5"));
    EXPECT_FALSE(runTask(source.getAirportById(" KAPA ")).has_value());
    EXPECT_EQ(runTask(source.getAirportByIcao("kapa"))->id, QStringLiteral("APA"));
    EXPECT_FALSE(runTask(source.getAirportByIcao("APA")).has_value());
    // A typed value is data, never SQL.
    EXPECT_FALSE(runTask(source.getAirportById("' OR '1'='1")).has_value());
    EXPECT_EQ(runTask(source.getAirportCount()), 2);
}

TEST_F(AirportLocalDataSourceTest, NearbyGoesBoxThenDistanceThenLimit)
{
    const LatLng centre{40.0, -105.0};
    const double cosLat = std::cos(40.0 * M_PI / 180.0);
    QString sql = kAirportsTable;
    // Five airports 1 to 5 NM north, in scrambled order.
    for (int nm : {3, 1, 5, 2, 4}) {
        sql += airportRow(QStringLiteral("N%1").arg(nm), "", 40.0 + nm / 60.0, -105.0);
    }
    // Just inside the corner of the 10 NM box, yet about 14 NM away.
    sql += airportRow("CORNER", "", 40.0 + 9.9 / 60.0, -105.0 + 9.9 / (60.0 * cosLat));
    AirportLocalDataSourceImpl source(useDatabase(sql));

    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby(centre, 10.0, 3))), (QStringList{"N1", "N2", "N3"}));
    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby(centre, 10.0, 10))), (QStringList{"N1", "N2", "N3", "N4", "N5"}));
    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby(centre, 10.0))), (QStringList{"N1", "N2", "N3", "N4", "N5"}));
    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby(centre, 15.0))), (QStringList{"N1", "N2", "N3", "N4", "N5", "CORNER"}));
    EXPECT_TRUE(runTask(source.getAirportsNearby(centre, 10.0, 0)).isEmpty());
    EXPECT_TRUE(runTask(source.getAirportsNearby(centre, 10.0, -1)).isEmpty());
}

// A table without rowids cannot be read position first; it is read whole and answers alike.
TEST_F(AirportLocalDataSourceTest, NearbyReadsATableWithoutRowids)
{
    QString sql = kAirportsTable;
    sql.replace(QStringLiteral(");"), QStringLiteral(") WITHOUT ROWID;"));
    for (int nm : {3, 1, 2}) {
        sql += airportRow(QStringLiteral("N%1").arg(nm), "", 40.0 + nm / 60.0, -105.0);
    }
    AirportLocalDataSourceImpl source(useDatabase(sql));
    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby({40.0, -105.0}, 10.0, 2))), (QStringList{"N1", "N2"}));
}

TEST_F(AirportLocalDataSourceTest, NearbyDoesNotWrapTheAntimeridian)
{
    AirportLocalDataSourceImpl source(
        useDatabase(kAirportsTable + airportRow("EAST", "", 0.0, 179.99) + airportRow("WEST", "", 0.0, -179.95)));
    EXPECT_EQ(idsOf(runTask(source.getAirportsNearby({0.0, 179.95}, 10.0))), (QStringList{"EAST"}));
}

TEST_F(AirportLocalDataSourceTest, NearbyMatchesAFullScanOnARealisticDatabase)
{
    bench::generateAviationDatabase(databasePath(), bench::AviationDataSize::small(), 3);
    AirportLocalDataSourceImpl source(helper());
    Database* db = runTask(helper().database());
    const auto all = db->query(QStringLiteral("SELECT id, latitude, longitude FROM airports"));
    int found = 0;
    for (const LatLng& centre : bench::generateQueryPoints(12, 5)) {
        std::vector<std::pair<double, QString>> expected;
        for (const Row& row : all) {
            const double nm = Geodesy::distanceNm(centre, {row.real("latitude"), row.real("longitude")});
            if (nm <= 120.0) {
                expected.emplace_back(nm, row.text("id"));
            }
        }
        std::sort(expected.begin(), expected.end());
        QStringList expectedIds;
        for (const auto& [nm, id] : expected) {
            expectedIds.append(id);
        }
        EXPECT_EQ(idsOf(runTask(source.getAirportsNearby(centre, 120.0))), expectedIds);
        found += expectedIds.size();
    }
    EXPECT_GT(found, 30);
}

TEST_F(AirportLocalDataSourceTest, SearchMatchesAnyColumnInAnyCaseUpToFifty)
{
    QString sql = kAirportsTable + airportRow("ZZA", "KZZA", 39, -105, "Centennial", "Englewood") +
        airportRow("BJC", "KBJC", 39.9, -105.1, "Rocky Mountain Metropolitan", "Broomfield") +
        airportRow("CEN", "", 39, -104, "Plains", "Limon") + airportRow("XEN", "", 39, -104, "Xenia Field", "Xenia") +
        airportRow("50_", "", 39, -104, "Under_score", "Pct%Town");
    for (int i = 0; i < 60; ++i) {
        sql += airportRow(QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0')), "", 40, -100, "Quiet Strip", "Quill");
    }
    AirportLocalDataSourceImpl source(useDatabase(sql));
    EXPECT_EQ(idsOf(runTask(source.searchAirports("cen"))), (QStringList{"CEN", "ZZA"}));
    EXPECT_EQ(idsOf(runTask(source.searchAirports("bjc"))), (QStringList{"BJC"}));
    EXPECT_EQ(idsOf(runTask(source.searchAirports("broom"))), (QStringList{"BJC"}));
    const QStringList quiet = idsOf(runTask(source.searchAirports("qui")));
    ASSERT_EQ(quiet.size(), 50);
    EXPECT_EQ(quiet.first(), QStringLiteral("Q00"));
    EXPECT_EQ(quiet.last(), QStringLiteral("Q49"));
    // "%" and "_" typed by the pilot match only themselves.
    EXPECT_EQ(idsOf(runTask(source.searchAirports("%"))), (QStringList{"50_"}));
    EXPECT_EQ(idsOf(runTask(source.searchAirports("_"))), (QStringList{"50_"}));
    EXPECT_TRUE(runTask(source.searchAirports("C%N")).isEmpty());
    EXPECT_TRUE(runTask(source.searchAirports("nothing like it")).isEmpty());
}

TEST_F(AirportLocalDataSourceTest, IcaoAirportsInBoundsSkipThoseWithoutIcao)
{
    AirportLocalDataSourceImpl source(useDatabase(kAirportsTable + airportRow("APA", "KAPA", 39.5, -104.8) +
                                                  airportRow("EMPTY", "", 39.6, -104.7) +
                                                  "INSERT INTO airports VALUES ('BLANK', '', 'F', 'T', 'CO', 39.6, -104.7, NULL);" +
                                                  airportRow("DEN", "KDEN", 39.86, -104.67) +
                                                  airportRow("FAR", "KFAR", 46.9, -96.8)));
    QStringList ids = idsOf(runTask(source.getIcaoAirportsInBounds({.south = 39.5, .west = -105.0, .north = 40.0, .east = -104.67})));
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"APA", "DEN"})); // both bounds included
}

TEST_F(AirportLocalDataSourceTest, LocationsRunInBatchesAndListBothIdentifiers)
{
    EXPECT_EQ(AirportLocalDataSourceImpl::batches(QStringList(1201, QStringLiteral("X")), 500).size(), 3);
    QList<qsizetype> sizes;
    for (const QStringList& batch : AirportLocalDataSourceImpl::batches(QStringList(1201, QStringLiteral("X")), 500)) {
        sizes.append(batch.size());
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{500, 500, 201}));

    // 1,201 identifiers, of which every 100th is an airport: the ones in the last batch are found
    // as well as those in the first.
    QString sql = kAirportsTable;
    QSet<QString> ids;
    for (int i = 0; i < 1201; ++i) {
        const QString id = QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
        ids.insert(id.toLower());
        if (i % 100 == 0) {
            sql += airportRow(id, i == 1200 ? QStringLiteral("KA12") : QString(), 30.0 + i / 100.0, -100.0);
        }
    }
    AirportLocalDataSourceImpl source(useDatabase(sql));
    const QHash<QString, LatLng> locations = runTask(source.getAirportLocations(ids));
    EXPECT_EQ(locations.size(), 14); // 13 airports, the last also under its ICAO id
    EXPECT_EQ(locations.value(QStringLiteral("A1200")), (LatLng{42.0, -100.0}));
    EXPECT_EQ(locations.value(QStringLiteral("KA12")), (LatLng{42.0, -100.0}));
    EXPECT_FALSE(locations.contains(QStringLiteral("a1200"))); // keys are the stored values
}

TEST(AirportLocationsTest, EmptySetOpensNothing)
{
    test::TempDir dir;
    DatabaseHelper helper(dir.path());
    AirportLocalDataSourceImpl source(helper);
    EXPECT_TRUE(test::runTask(source.getAirportLocations({})).isEmpty());
    EXPECT_FALSE(QFile::exists(helper.databasePath()));
}

const QString kFrequencies = QStringLiteral(
    "CREATE TABLE frequencies (id INTEGER PRIMARY KEY, airport_id TEXT, frequency_type TEXT, frequency REAL, "
    "frequency_name TEXT);");

TEST_F(AirportLocalDataSourceTest, PerAirportListsAreOrdered)
{
    AirportLocalDataSourceImpl source(useDatabase(
        kAirportsTable + airportRow("APA", "KAPA", 39.57, -104.85) + kFrequencies +
        "INSERT INTO frequencies VALUES (1, 'APA', 'TWR', 118.9, NULL), (2, 'APA', 'GND', 121.8, NULL), "
        "(3, 'APA', 'TWR', 118.5, NULL), (4, 'DEN', 'TWR', 119.0, NULL);"
        "CREATE TABLE runways (id INTEGER PRIMARY KEY, airport_id TEXT, runway_id TEXT, length INTEGER);"
        "INSERT INTO runways VALUES (1, 'APA', '10/28', 4800), (2, 'APA', '17L/35R', 10000), (3, 'APA', '17R/35L', 7001);"));
    QStringList frequencies;
    for (const FrequencyModel& f : runTask(source.getFrequenciesForAirport("apa"))) {
        frequencies.append(f.formattedFrequency());
    }
    EXPECT_EQ(frequencies, (QStringList{"121.800", "118.500", "118.900"}));
    QStringList runways;
    for (const RunwayModel& r : runTask(source.getRunwaysForAirport("apa"))) {
        runways.append(r.designation);
    }
    EXPECT_EQ(runways, (QStringList{"17L/35R", "17R/35L", "10/28"}));
    EXPECT_TRUE(runTask(source.getRunwaysForAirport("XXX")).isEmpty());
}

TEST_F(AirportLocalDataSourceTest, AtcFrequenciesNearbySkipMilitaryAndFarAirports)
{
    // The type column of this file is named `type`.
    const QString sql = kAirportsTable + airportRow("APA", "KAPA", 40.05, -105.0) + airportRow("BKF", "KBKF", 40.1, -105.0, "Buckley", "Aurora", "MA") +
        airportRow("LOW", "", 40.2, -105.0, "Navy Field", "Town", "mn") + airportRow("NUL", "", 40.15, -105.0, "Null Owner", "Town", QString()) +
        airportRow("FAR", "KFAR", 40.0 + 26.0 / 60.0, -105.0) +
        "CREATE TABLE frequencies (id INTEGER PRIMARY KEY, airport_id TEXT, type TEXT, frequency REAL, name TEXT);"
        "INSERT INTO frequencies VALUES (1, 'APA', 'App', 132.35, NULL), (2, 'APA', 'DEPARTURE', 128.25, NULL), "
        "(3, 'APA', 'TWR', 118.9, NULL), (4, 'BKF', 'APP', 124.0, NULL), (5, 'LOW', 'DEP', 125.0, NULL), "
        "(6, 'NUL', 'APPROACH', 270.1, NULL), (7, 'FAR', 'APP', 120.0, NULL);";
    AirportLocalDataSourceImpl source(useDatabase(sql));
    const QList<NearbyAtcFrequency> found = runTask(source.getAtcFrequenciesNearby({40.0, -105.0}, 25.0));
    QStringList seen;
    for (const NearbyAtcFrequency& f : found) {
        seen.append(f.airportDisplayId + QLatin1Char(' ') + f.frequency.formattedFrequency());
    }
    // Ordered by airport distance; APA's two share one distance.
    ASSERT_EQ(seen.size(), 3);
    QStringList nearest = seen.mid(0, 2);
    nearest.sort();
    EXPECT_EQ(nearest, (QStringList{"KAPA 128.250", "KAPA 132.350"}));
    EXPECT_EQ(seen.at(2), QStringLiteral("NUL 270.100")); // no ICAO id: shown by its id
    EXPECT_NEAR(found.at(0).airportDistanceNm, 3.0, 0.05);
    EXPECT_EQ(found.at(2).airportName, QStringLiteral("Null Owner"));
    EXPECT_EQ(found.at(2).location, (LatLng{40.15, -105.0}));
}

TEST_F(AirportLocalDataSourceTest, CenterFrequenciesAreLowAltitudeInTheAirBand)
{
    const QString sql = kAirportsTable + airportRow("NEAR", "", 40.5, -105.0) + airportRow("EDGE", "", 40.0 + 101.0 / 60.0, -105.0) +
        kFrequencies +
        "INSERT INTO frequencies VALUES (1, 'NEAR', 'CENTER', 127.5, 'Denver Center Low'), "
        "(2, 'NEAR', 'center', 118.0, 'DENVER CENTER LOW'), (3, 'NEAR', 'CENTER', 117.9, 'DENVER CENTER LOW'), "
        "(4, 'NEAR', 'CENTER', 137.1, 'DENVER CENTER LOW'), (5, 'NEAR', 'CENTER', 128.0, 'DENVER CENTER HIGH'), "
        "(6, 'NEAR', 'CENTER', 126.0, NULL), (7, 'EDGE', 'CENTER', 125.0, 'DENVER CENTER LOW');";
    AirportLocalDataSourceImpl source(useDatabase(sql));
    QStringList seen;
    for (const NearbyAtcFrequency& f : runTask(source.getCenterFrequenciesNearby({40.0, -105.0}))) {
        seen.append(f.frequency.formattedFrequency());
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"118.000", "127.500"}));
}

TEST_F(AirportLocalDataSourceTest, RowErrorsAndMissingTablesReachTheCaller)
{
    AirportLocalDataSourceImpl source(useDatabase(kAirportsTable + "INSERT INTO airports VALUES ('BAD', NULL, 'F', 'T', 'CO', 'north', 1, NULL);"));
    EXPECT_THROW(runTask(source.getAirportById("BAD")), RowTypeError);
    EXPECT_THROW(runTask(source.getFrequenciesForAirport("BAD")), DatabaseError);
}

} // namespace
} // namespace qm
