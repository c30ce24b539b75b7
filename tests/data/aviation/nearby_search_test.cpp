#include "data/aviation/nearby_search.h"

#include "data/aviation/airport_model.h"
#include "data/aviation/aviation_query_indexes.h"
#include "data/aviation/fix_model.h"
#include "domain/common/geodesy.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace qm {
namespace {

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
// without: airports read by positions first and read whole, and both kinds with and without the
// tree, give the same records in the same order.
TEST(NearbySearchTest, PositionsFirstAndTreesAnswerAsTheWholeRowRead)
{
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
                for (const double offset : {-1.0, -0.6, -0.5, -0.4, 0.0, 0.4, 0.5, 0.6, 1.0, -3000.0, 0.3 - radiusM}) {
                    const LatLng p = Geodesy::destinationPoint(place.centre, radiusM + offset, bearing + offset);
                    const int copies = bearing % 45 == 0 ? 2 : 1;
                    for (int c = 0; c < copies; ++c) {
                        ++n;
                        db.execute(QStringLiteral("INSERT INTO airports VALUES (?, ?, ?, ?, ?, ?)"),
                            {QStringLiteral("A%1").arg(n), QStringLiteral("Airport %1").arg(n), p.latitude, p.longitude, n % 7000,
                                n % 3 ? QStringLiteral("N") : QStringLiteral("Y")});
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
    AviationQueryIndexes::ensureSpatialTrees(withTrees);
    for (const QString& table : {QStringLiteral("airports"), QStringLiteral("fixes")}) {
        ASSERT_TRUE(withTrees.hasTable(AviationQueryIndexes::spatialTreeTable(table)));
        ASSERT_FALSE(plain.hasTable(AviationQueryIndexes::spatialTreeTable(table)));
    }
    for (const auto& place : places) {
        for (const std::optional<int> limit : {std::optional<int>(), std::optional<int>(0), std::optional<int>(7), std::optional<int>(-1)}) {
            SCOPED_TRACE(std::string(place.name) + ", limit " + (limit ? std::to_string(*limit) : std::string("none")));
            const auto distance = [&](LatLng position) { return Geodesy::distanceNm(position, place.centre); };
            const auto airports = [&](Database& db, auto positionsFirst) {
                return nearbyRecordTexts(NearbySearch::find<AirportModel, decltype(positionsFirst)::value>(
                    db, QStringLiteral("airports"), place.centre, place.radiusNm, limit, distance));
            };
            const auto fixes = [&](Database& db) {
                return nearbyRecordTexts(
                    NearbySearch::find<FixModel>(db, QStringLiteral("fixes"), place.centre, place.radiusNm, limit, distance));
            };
            const QStringList expected = airports(plain, std::false_type());
            EXPECT_EQ(airports(plain, std::true_type()), expected);
            EXPECT_EQ(airports(withTrees, std::true_type()), expected);
            EXPECT_EQ(airports(withTrees, std::false_type()), expected);
            EXPECT_EQ(fixes(withTrees), fixes(plain));
            if (!limit) {
                EXPECT_GT(expected.size(), 24) << "the rings must reach into the answer";
            }
        }
    }
}

} // namespace
} // namespace qm
