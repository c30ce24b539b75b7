/*
 * Checks lookups by id, text searches and nearby searches of the navaid and fix data sources. The
 * first test runs on a few hand-written rows chosen for letter case, null names and wildcard
 * characters. The second fills a generated database and compares each nearby answer with a plain
 * scan that measures the distance to every row of the table.
 */
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/navaid_local_data_source.h"

#include "bench/support/aviation_database_generator.h"
#include "data/aviation/aviation_database_test.h"
#include "domain/common/geodesy.h"

#include <algorithm>

namespace qm {
namespace {

using test::idsOf;
using test::runTask;


class NavaidFixLocalDataSourceTest : public test::AviationDatabaseTest {};

const QString kSchema = QStringLiteral(
    "CREATE TABLE airports (id TEXT PRIMARY KEY, latitude REAL, longitude REAL);"
    "CREATE TABLE navaids (id TEXT, name TEXT, type TEXT, latitude REAL, longitude REAL);"
    "CREATE TABLE fixes (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL);");

TEST_F(NavaidFixLocalDataSourceTest, LookUpAndSearch)
{
    // The last navaid holds both SQL LIKE wildcards as ordinary characters, _ in its id and % in
    // its name, for the two searches below that ask for them.
    auto& helper = useDatabase(kSchema +
        "INSERT INTO navaids VALUES ('DEN', 'Denver', 'VORTAC', 39.81, -104.66), ('BJC', 'Jeffco', 'VOR/DME', 39.91, -105.14),"
        " ('FQF', 'Falcon', 'VORTAC', 39.69, -104.62), ('X_Y', 'Odd%Name', 'NDB', 39, -104);"
        "INSERT INTO fixes VALUES ('DENNY', NULL, 39.7, -104.9), ('ADENN', 'ADENN', 39.6, -104.8), ('BRAVO', 'BRAVO', 39.5, -104.7);");
    NavaidLocalDataSourceImpl navaids(helper);
    FixLocalDataSourceImpl fixes(helper);

    // Ids match whatever their case, so den finds DEN, but the lookup ignores names: DENVER finds
    // nothing.
    EXPECT_EQ(runTask(navaids.getNavaidById("den"))->name, QStringLiteral("Denver"));
    EXPECT_FALSE(runTask(navaids.getNavaidById("DENVER")).has_value());
    EXPECT_EQ(idsOf(runTask(navaids.searchNavaids("den"))), (QStringList{"DEN"}));
    EXPECT_EQ(idsOf(runTask(navaids.searchNavaids("f"))), (QStringList{"BJC", "FQF"})); // Jeffco, Falcon
    // Taken as a wildcard, _ would match all four navaids; only X_Y holds the character itself.
    EXPECT_EQ(idsOf(runTask(navaids.searchNavaids("_"))), (QStringList{"X_Y"}));
    EXPECT_EQ(idsOf(runTask(navaids.searchNavaids("%"))), (QStringList{"X_Y"}));

    EXPECT_EQ(runTask(fixes.getFixById("denny"))->name, QStringLiteral("DENNY")); // named after its id
    // The text may stand anywhere in the id, and ADENN comes first although DENNY was inserted
    // before it.
    EXPECT_EQ(idsOf(runTask(fixes.searchFixes("den"))), (QStringList{"ADENN", "DENNY"}));
    EXPECT_TRUE(runTask(fixes.searchFixes("_")).isEmpty());
}

// Nearby navaids and fixes against a full scan of a generated database, with a limit.
TEST_F(NavaidFixLocalDataSourceTest, NearbyMatchesAFullScanOnARealisticDatabase)
{
    bench::generateAviationDatabase(databasePath(), bench::AviationDataSize::small(), 4);
    NavaidLocalDataSourceImpl navaids(helper());
    FixLocalDataSourceImpl fixes(helper());
    Database* db = runTask(helper().database());

    // Takes the radius before the limit, while the sources' nearby calls below take the limit
    // first; int and double convert silently, so a swap would still compile.
    const auto nearestIds = [&](const QString& table, LatLng centre, double radiusNm, int limit) {
        std::vector<std::pair<double, QString>> inRange;
        for (const Row& row : db->query(QStringLiteral("SELECT id, latitude, longitude FROM ") + table)) {
            const double nm = Geodesy::distanceNm(centre, {row.real("latitude"), row.real("longitude")});
            if (nm <= radiusNm) {
                inRange.emplace_back(nm, row.text("id"));
            }
        }
        // Pairs sort by distance and then by id, so rows at equal distances come in id order, and
        // the sources must break ties the same way.
        std::sort(inRange.begin(), inRange.end());
        QStringList ids;
        for (int i = 0; i < std::min<int>(limit, static_cast<int>(inRange.size())); ++i) {
            ids.append(inRange[static_cast<std::size_t>(i)].second);
        }
        return ids;
    };
    int found = 0;
    for (const LatLng& centre : bench::generateQueryPoints(5, 9)) {
        const QStringList expectedNavaids = nearestIds(QStringLiteral("navaids"), centre, 150.0, 5);
        const QStringList expectedFixes = nearestIds(QStringLiteral("fixes"), centre, 80.0, 8);
        EXPECT_EQ(idsOf(runTask(navaids.getNavaidsNearby(centre, 5, 150.0))), expectedNavaids);
        EXPECT_EQ(idsOf(runTask(fixes.getFixesNearby(centre, 8, 80.0))), expectedFixes);
        found += expectedNavaids.size() + expectedFixes.size();
    }
    // Two empty lists compare equal, so the ids are counted too. One centre adds at most 5 + 8 =
    // 13, so passing 20 takes answers around at least two centres.
    EXPECT_GT(found, 20);
}

} // namespace
} // namespace qm
