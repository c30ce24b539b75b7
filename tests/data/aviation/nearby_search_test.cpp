/*
 * Compares the different routes to a nearby search and requires the same records in the same order
 * from each. Each test fills two in-memory databases with identical rows, lets
 * AviationQueryIndexes add its trees or band index to one, and leaves the other plain as the
 * reference. Rows are placed where rounding, the date line, the poles or a band edge could make an
 * indexed route lose or gain one. Records are compared as JSON text, so a difference in a field
 * counts as well as one in membership or order.
 */
#include "data/aviation/nearby_search.h"

#include "data/aviation/airport_model.h"
#include "data/aviation/airport_record_store.h"
#include "data/aviation/aviation_query_indexes.h"
#include "data/aviation/fix_model.h"
#include "domain/common/geodesy.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>

namespace qm {
namespace {

// Compact JSON turns each record into one string, so two answers can be compared as lists and a
// mismatch prints readably.
template <typename Record>
QStringList nearbyRecordTexts(const QList<Record>& records)
{
    QStringList texts;
    for (const Record& record : records) {
        texts.append(QString::fromUtf8(QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact)));
    }
    return texts;
}

// Airports and fixes on rings around each centre a metre or less either side of the radius
// (distances are whole metres), some sharing a position, in a file with trees and in one
// without: airports read by positions first and read whole, from the records held in memory, and
// both kinds with and without the tree, give the same records in the same order.
TEST(NearbySearchTest, PositionsFirstAndTreesAnswerAsTheWholeRowRead)
{
    // The circles reach past the places where a simple longitude range breaks. At latitude 89.6
    // the pole is 0.4 degrees or 24 NM away, inside the 40 NM radius, so all longitudes are in
    // reach. At longitude 179.9 a 30 NM circle runs over to the negative side.
    const struct {
        const char* name;
        LatLng centre;
        double radiusNm;
    } places[] = {
        {"mid-latitudes", {39.57, -104.85}, 25.0},
        {"across the date line", {12.0, 179.9}, 30.0},
        {"across the date line westward", {-15.0, -179.95}, 30.0},
        {"near the north pole", {89.6, 30.0}, 40.0},
        {"near the south pole", {-89.8, -120.0}, 20.0},
        {"on the equator", {0.0, 0.0}, 10.0},
    };
    std::unique_ptr<Database> files[2];
    // Both files get the same rows with the same ids in the same order, so any difference in the
    // answers comes from how they are read.
    for (int f = 0; f < 2; ++f) {
        files[f] = Database::openInMemory();
        Database& db = *files[f];
        db.executeScript(QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL, "
                                        "elevation INTEGER, control_tower TEXT);"
                                        "CREATE TABLE fixes (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL, fix_type TEXT);"));
        int n = 0;
        for (const auto& place : places) {
            const double radiusM = place.radiusNm * 1852.0;
            for (int bearing = 0; bearing < 360; bearing += 15) {
                // The offsets are metres from the circle, at half a metre and just around it,
                // where rounding to whole metres decides. The last one cancels the radius and
                // leaves a point 0.3 m from the centre, and -3000 lies well inside.
                for (const double offset : {-1.0, -0.6, -0.5, -0.4, 0.0, 0.4, 0.5, 0.6, 1.0, -3000.0, 0.3 - radiusM}) {
                    const LatLng p = Geodesy::destinationPoint(place.centre, radiusM + offset, bearing + offset);
                    // Bearings divisible by 45 store each point twice under different ids, which
                    // makes exact distance ties that every route must order alike.
                    const int copies = bearing % 45 == 0 ? 2 : 1;
                    for (int c = 0; c < copies; ++c) {
                        ++n;
                        db.execute(QStringLiteral("INSERT INTO airports VALUES (?, ?, ?, ?, ?, ?)"),
                            {QStringLiteral("A%1").arg(n), QStringLiteral("Airport %1").arg(n), p.latitude, p.longitude, n % 7000,
                                n % 3 ? QStringLiteral("N") : QStringLiteral("Y")});
                        // Every fifth fix has a null name, so the name taken from the id is
                        // compared too.
                        db.execute(QStringLiteral("INSERT INTO fixes VALUES (?, ?, ?, ?, ?)"),
                            {QStringLiteral("F%1").arg(n), n % 5 ? SqlValue(QStringLiteral("FIX %1").arg(n)) : SqlValue(), p.latitude,
                                p.longitude, n % 2 ? QStringLiteral("RNAV") : QStringLiteral("enroute")});
                    }
                }
            }
        }
    }
    Database& withTrees = *files[0];
    Database& plain = *files[1];
    // The trees are made once the rows are in, and only in the first file; the second must stay
    // without them to serve as the reference.
    AviationQueryIndexes::ensureSpatialTrees(withTrees);
    for (const QString& table : {QStringLiteral("airports"), QStringLiteral("fixes")}) {
        // If both files had trees, or neither did, the comparisons below would pass without
        // comparing two routes.
        ASSERT_TRUE(withTrees.hasTable(AviationQueryIndexes::spatialTreeTable(table)));
        ASSERT_FALSE(plain.hasTable(AviationQueryIndexes::spatialTreeTable(table)));
    }
    const std::shared_ptr<const AirportRecordStore> stored = AirportRecordStore::build(plain, 0);
    ASSERT_TRUE(stored);
    for (const auto& place : places) {
        // No limit, none wanted, fewer than are in range, and a negative one. The test sets no
        // meaning for 0 or -1 itself; it requires every route to treat them as the reference does.
        for (const std::optional<int> limit : {std::optional<int>(), std::optional<int>(0), std::optional<int>(7), std::optional<int>(-1)}) {
            SCOPED_TRACE(std::string(place.name) + ", limit " + (limit ? std::to_string(*limit) : std::string("none")));
            // All routes get this same function, so they cannot differ in how distance is
            // measured, only in which rows they measure and how they order them.
            const auto distance = [&](LatLng position) { return Geodesy::distanceNm(position, place.centre); };
            // The choice is a template argument, so it has to be known at compile time. It travels
            // in the type of positionsFirst, true_type or false_type, and is read back through
            // decltype.
            const auto airports = [&](Database& db, auto positionsFirst) {
                return nearbyRecordTexts(NearbySearch::find<AirportModel, decltype(positionsFirst)::value>(
                    db, QStringLiteral("airports"), place.centre, place.radiusNm, limit, distance));
            };
            const auto fixes = [&](Database& db) {
                return nearbyRecordTexts(
                    NearbySearch::find<FixModel>(db, QStringLiteral("fixes"), place.centre, place.radiusNm, limit, distance));
            };
            // The reference: no tree, and each row read whole.
            const QStringList expected = airports(plain, std::false_type());
            EXPECT_EQ(airports(plain, std::true_type()), expected);
            EXPECT_EQ(airports(withTrees, std::true_type()), expected);
            EXPECT_EQ(airports(withTrees, std::false_type()), expected);
            EXPECT_EQ(nearbyRecordTexts(stored->nearest(place.centre, place.radiusNm, limit, distance)), expected);
            EXPECT_EQ(fixes(withTrees), fixes(plain));
            // This asks whether a limit was given at all. A limit of 0 counts as given and skips
            // the size check, which a limit of 0 or 7 could not meet.
            if (!limit) {
                EXPECT_GT(expected.size(), 24) << "the rings must reach into the answer";
            }
        }
    }
}

// Fixes on the band index's quarter-degree edges and just either side, some stored as integers,
// around centres whose boxes start and end mid-band, across the equator and near a pole: the
// band index (made only where it can hold every column of the table) finds what the plain query
// finds.
TEST(NearbySearchTest, BandIndexFindsTheRowsOnItsEdges)
{
    const struct {
        const char* name;
        LatLng centre;
        double radiusNm;
    } places[] = {
        {"mid-latitudes", {45.0, -100.0}, 60.0},
        {"across the equator", {0.1, 20.0}, 45.0},
        {"near the south pole", {-89.3, 0.0}, 30.0},
    };
    // The extra column decides whether the band index is made. With remarks in the table the index
    // could not hold a whole row, so it must be absent, and the answers must still agree.
    const struct {
        const char* name;
        const char* extraColumn;
        bool banded;
    } tables[] = {
        {"every column held", "", true},
        {"a column the index cannot hold", ", remarks TEXT", false},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        std::unique_ptr<Database> files[2];
        for (int f = 0; f < 2; ++f) {
            files[f] = Database::openInMemory();
            // An empty extra column leaves the seven-column table. The insert below names its
            // columns, so it fits both forms and leaves remarks null.
            files[f]->executeScript(QStringLiteral("CREATE TABLE fixes (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL, "
                                                   "type TEXT, artcc_id TEXT, state TEXT%1)")
                                        .arg(QLatin1String(table.extraColumn)));
            int n = 0;
            for (const auto& place : places) {
                const LatLngBounds box = LatLngBounds::around(place.centre, place.radiusNm);
                // Starts at the first quarter degree inside the box: for a south edge of -0.65,
                // ceil(-2.6) is -2, which gives -0.5. Quarters are exact in binary, so adding 0.25
                // repeatedly stays exactly on the edges.
                for (double edge = std::ceil(box.south * 4) / 4; edge <= box.north; edge += 0.25) {
                    // For each edge: the edge itself, the nearest double on either side, a
                    // billionth of a degree on either side, and the middle of the band above.
                    for (const double latitude :
                        {edge, std::nextafter(edge, -100.0), std::nextafter(edge, 100.0), edge - 1e-9, edge + 1e-9, edge + 0.125}) {
                        for (const double east : {0.0, 0.3, -0.45}) {
                            ++n;
                            // A whole latitude such as 45.0 is bound as an integer and all others
                            // as doubles, so band lookups meet both kinds of value.
                            const SqlValue stored = latitude == std::round(latitude) ? SqlValue(static_cast<long long>(latitude))
                                                                                     : SqlValue(latitude);
                            files[f]->execute(QStringLiteral("INSERT INTO fixes (id, name, latitude, longitude, type, artcc_id, state) "
                                                             "VALUES (?, ?, ?, ?, 'RNAV', 'ZDV', 'CO')"),
                                {QStringLiteral("F%1").arg(n), n % 2 ? SqlValue(QStringLiteral("F%1").arg(n)) : SqlValue(QStringLiteral("FIX")),
                                    stored, place.centre.longitude + east});
                        }
                    }
                }
            }
        }
        Database& indexed = *files[0];
        Database& plain = *files[1];
        AviationQueryIndexes::ensureSpatialTrees(indexed);
        const QString band = AviationQueryIndexes::spatialBandIndex(QStringLiteral("fixes"));
        // Checked in both directions: the index must exist for the first table and must not for
        // the second, or the comparison would not cover the case named in the trace.
        ASSERT_EQ(indexed.queryOne(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?"), {band}).has_value(),
            table.banded);
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            const auto distance = [&](LatLng position) { return Geodesy::distanceNm(position, place.centre); };
            const auto fixes = [&](Database& db) {
                return nearbyRecordTexts(
                    NearbySearch::find<FixModel>(db, QStringLiteral("fixes"), place.centre, place.radiusNm, std::nullopt, distance));
            };
            const QStringList expected = fixes(plain);
            // Keeps the next check from passing on empty or nearly empty answers.
            EXPECT_GT(expected.size(), 20);
            EXPECT_EQ(fixes(indexed), expected);
        }
    }
}

} // namespace
} // namespace qm
