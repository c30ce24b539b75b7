#include "data/aviation/nearby_search.h"

#include "data/aviation/airport_model.h"
#include "data/aviation/aviation_query_indexes.h"
#include "domain/common/geodesy.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {
namespace {

QStringList nearbyRecordTexts(const QList<AirportModel>& airports)
{
    QStringList texts;
    for (const AirportModel& airport : airports) {
        texts.append(QString::fromUtf8(QJsonDocument(airport.toJson()).toJson(QJsonDocument::Compact)));
    }
    return texts;
}

// Airports on rings around each centre a metre or less either side of the radius (distances are
// whole metres), some sharing a position, read by positions first and read whole: the same
// records in the same order, with a tree beside the table and without one.
TEST(NearbySearchTest, PositionsFirstAnswersAsTheWholeRowRead)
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
    for (const bool withTree : {true, false}) {
        auto db = Database::openInMemory();
        db->executeScript(QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL, "
                                         "elevation INTEGER, control_tower TEXT)"));
        int n = 0;
        for (const auto& place : places) {
            const double radiusM = place.radiusNm * 1852.0;
            for (int bearing = 0; bearing < 360; bearing += 15) {
                for (const double offset : {-1.0, -0.6, -0.5, -0.4, 0.0, 0.4, 0.5, 0.6, 1.0, -3000.0, 0.3 - radiusM}) {
                    const LatLng p = Geodesy::destinationPoint(place.centre, radiusM + offset, bearing + offset);
                    const int copies = bearing % 45 == 0 ? 2 : 1;
                    for (int c = 0; c < copies; ++c) {
                        db->execute(QStringLiteral("INSERT INTO airports VALUES (?, ?, ?, ?, ?, ?)"),
                            {QStringLiteral("A%1").arg(++n), QStringLiteral("Airport %1").arg(n), p.latitude, p.longitude, n % 7000,
                                n % 3 ? QStringLiteral("N") : QStringLiteral("Y")});
                    }
                }
            }
        }
        if (withTree) {
            AviationQueryIndexes::ensureSpatialTrees(*db);
            ASSERT_TRUE(db->hasTable(AviationQueryIndexes::spatialTreeTable(QStringLiteral("airports"))));
        }
        for (const auto& place : places) {
            for (const std::optional<int> limit : {std::optional<int>(), std::optional<int>(0), std::optional<int>(7), std::optional<int>(-1)}) {
                SCOPED_TRACE(std::string(place.name) + (withTree ? " with a tree" : " without a tree") + ", limit " +
                    (limit ? std::to_string(*limit) : std::string("none")));
                const auto distance = [&](LatLng position) { return Geodesy::distanceNm(position, place.centre); };
                const QList<AirportModel> twoPhase = NearbySearch::find<AirportModel, true>(
                    *db, QStringLiteral("airports"), place.centre, place.radiusNm, limit, distance);
                const QList<AirportModel> onePhase = NearbySearch::find<AirportModel, false>(
                    *db, QStringLiteral("airports"), place.centre, place.radiusNm, limit, distance);
                EXPECT_EQ(nearbyRecordTexts(twoPhase), nearbyRecordTexts(onePhase));
                if (!limit) {
                    EXPECT_GT(twoPhase.size(), 24) << "the rings must reach into the answer";
                }
            }
        }
    }
}

} // namespace
} // namespace qm
