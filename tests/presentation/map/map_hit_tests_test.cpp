/*
 * Checks which shapes a point on the map hits, and which one wins when several overlap, for
 * SIGMETs, airspaces, convective risk areas and TFRs. The tests build rectangles as GeoJSON, query
 * a finder at chosen points and compare the winner or the whole order. SIGMET hits are pointers
 * into the list passed in, so that list must outlive them. Shapes are worked out from the same
 * list beforehand, and passing them must not change the answer.
 */
#include "domain/common/geodesy.h"
#include "presentation/map/map_hit_tests.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {
namespace {

// GeoJSON puts longitude before latitude and closes a ring by repeating its first corner, which is
// why %1,%2 stands at both ends.
QJsonObject hitSquare(double west, double south, double east, double north)
{
    return QJsonDocument::fromJson(QStringLiteral(R"({"type":"Polygon","coordinates":[[[%1,%2],[%3,%2],[%3,%4],[%1,%4],[%1,%2]]]})")
                                       .arg(west).arg(south).arg(east).arg(north).toUtf8())
        .object();
}

const QDateTime kHitNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// With valid false the window opens ten minutes after kHitNow, so the advisory is still to come
// rather than expired. The square's centre is {41, -99}, the point the tests query.
Sigmet hitSigmet(const char* type, const char* hazard, std::optional<int> low, bool valid)
{
    Sigmet s;
    s.sigmetType = QString::fromLatin1(type);
    s.hazard = QString::fromLatin1(hazard);
    s.altitudeLowFt = low;
    s.validFrom = kHitNow.addSecs(valid ? -600 : 600);
    s.validTo = kHitNow.addSecs(3600);
    s.geometry = hitSquare(-100, 40, -98, 42);
    return s;
}

TEST(MapHitTestsTest, SigmetsSortSigmetFirstAndOnlyDrawnHazardsAreHit)
{
    const std::vector<Sigmet> list = {hitSigmet("AIRMET", "ICE", 8000, true), hitSigmet("SIGMET", "TURB", 20000, false),
        hitSigmet("SIGMET", "CONVECTIVE", 1000, true), hitSigmet("AIRMET", "TURB", std::nullopt, true),
        hitSigmet("AIRMET", "IFR", std::nullopt, true)};
    const auto hits = MapHitTests::findSigmetsAtPoint(list, {41, -99}, kHitNow);
    const MapHitTests::Shapes shapes = MapHitTests::sigmetShapes(list);
    EXPECT_EQ(MapHitTests::findSigmetsAtPoint(list, {41, -99}, kHitNow, &shapes), hits) << "read once, the same answer";
    ASSERT_EQ(hits.size(), 4u) << "TURB without altitudes is never hit; IFR without them is";
    EXPECT_EQ(hits[0], &list[2]) << "a valid SIGMET first";
    // Type outranks validity: this SIGMET has not started yet but still comes before both AIRMETs,
    // which are already in force. Those two follow in list order.
    EXPECT_EQ(hits[1], &list[1]);
    EXPECT_EQ(hits[2], &list[0]);
    EXPECT_EQ(hits[3], &list[4]);
    EXPECT_TRUE(MapHitTests::findSigmetsAtPoint(list, {45, -99}, kHitNow).empty());

    // At the very instant a window opens or closes the advisory is not valid yet, or no longer,
    // here as everywhere else in the app: the one strictly inside sorts first.
    for (const auto& [from, to] : {std::pair{0, 3600}, std::pair{-3600, 0}}) {
        SCOPED_TRACE(from);
        Sigmet edge = hitSigmet("SIGMET", "CONVECTIVE", 1000, true);
        edge.validFrom = kHitNow.addSecs(from);
        edge.validTo = kHitNow.addSecs(to);
        ASSERT_FALSE(edge.isValid(kHitNow));
        // The edge advisory goes first in the list, so if it counted as valid and ties kept list
        // order, it would come out on top and the check would fail.
        const std::vector<Sigmet> pair = {edge, hitSigmet("SIGMET", "CONVECTIVE", 1000, true)};
        const auto sorted = MapHitTests::findSigmetsAtPoint(pair, {41, -99}, kHitNow);
        ASSERT_EQ(sorted.size(), 2u);
        EXPECT_EQ(sorted[0], &pair[1]);
    }
}

TEST(MapHitTestsTest, AirspacePriorityAndRiskSeverityPickTheReportedShape)
{
    Airspace classB;
    classB.name = QStringLiteral("SEATTLE CLASS B");
    classB.airspaceClass = AirspaceClass::classB;
    classB.geometry = hitSquare(-123, 47, -121, 48);
    Airspace restricted = classB;
    restricted.name = QStringLiteral("R-6703");
    restricted.airspaceClass = AirspaceClass::restricted;
    // This square lies wholly inside the class B one, so {47.4, -122.2} is in both and restricted
    // must win, while {47.9, -122.9} is in class B alone.
    restricted.geometry = hitSquare(-122.5, 47.2, -122, 47.6);
    Airspace noShape = restricted;
    // An entry without geometry must never count as hit; otherwise the class B and nullptr
    // expectations below would fail.
    noShape.geometry.reset();
    const std::vector<Airspace> list = {classB, noShape, restricted};
    EXPECT_EQ(MapHitTests::findAirspaceAtPoint(list, {47.4, -122.2})->name, QStringLiteral("R-6703"));
    EXPECT_EQ(MapHitTests::findAirspaceAtPoint(list, {47.9, -122.9})->name, QStringLiteral("SEATTLE CLASS B"));
    EXPECT_EQ(MapHitTests::findAirspaceAtPoint(list, {49, -122}), nullptr);
    const MapHitTests::Shapes shapes = MapHitTests::airspaceShapes(list);
    for (const LatLng point : {LatLng{47.4, -122.2}, LatLng{47.9, -122.9}, LatLng{49, -122}}) {
        EXPECT_EQ(MapHitTests::findAirspaceAtPoint(list, point, &shapes), MapHitTests::findAirspaceAtPoint(list, point));
    }

    ConvectiveOutlook outlook;
    // The areas are nested and not listed by severity. {39, -95} lies in all three and gives
    // moderate, {36, -99} lies in slight and tstm and gives slight, and {49, -85} lies in tstm
    // alone.
    outlook.riskAreas = {{ConvectiveRisk::slight, QStringLiteral("SLGT"), hitSquare(-100, 35, -90, 45)},
        {ConvectiveRisk::moderate, QStringLiteral("MDT"), hitSquare(-96, 38, -94, 40)},
        {ConvectiveRisk::tstm, QStringLiteral("TSTM"), hitSquare(-110, 30, -80, 50)}};
    EXPECT_EQ(MapHitTests::findRiskAreaAtPoint(outlook, {39, -95})->risk, ConvectiveRisk::moderate);
    EXPECT_EQ(MapHitTests::findRiskAreaAtPoint(outlook, {36, -99})->risk, ConvectiveRisk::slight);
    EXPECT_EQ(MapHitTests::findRiskAreaAtPoint(outlook, {49, -85})->risk, ConvectiveRisk::tstm);
}

TEST(MapHitTestsTest, TfrsPreferActiveOnesAndTheCircleEdgeIsInside)
{
    Tfr circle;
    circle.notamNumber = QStringLiteral("CIRCLE");
    circle.effectiveDate = kHitNow.addSecs(-3600);
    circle.expireDate = kHitNow.addSecs(3600);
    circle.centerLat = 40.0;
    circle.centerLon = -100.0;
    circle.radiusNm = 3.0;
    // The point exactly on the circle (its distance in whole metres equals radius x 1852).
    const LatLng edge = Geodesy::destinationPoint({40.0, -100.0}, 3.0 * 1852.0, 90.0);
    // Pins the premise of the next check: 3.0 x 1852 = 5556, so distance and radius are equal and
    // the comparison has to include equality.
    ASSERT_EQ(Geodesy::distanceMeters(edge, {40.0, -100.0}), 5556);
    EXPECT_TRUE(MapHitTests::isPointInTfrRadius(edge, circle));
    EXPECT_FALSE(MapHitTests::isPointInTfrRadius(Geodesy::destinationPoint({40.0, -100.0}, 5560.0, 90.0), circle));

    Tfr future = circle;
    future.notamNumber = QStringLiteral("FUTURE");
    future.effectiveDate = kHitNow.addSecs(600);
    future.expireDate = kHitNow.addSecs(7200);
    // The copy keeps the circle's centre and radius and adds a square. {40.9, -100.9} is over 54
    // NM from the centre, far beyond 3 NM, so only the square can produce that hit.
    future.geometry = hitSquare(-101, 39, -99, 41);
    // The future TFR is listed first, so CIRCLE wins at the shared centre because it is active,
    // not because of its position.
    const std::vector<Tfr> list = {future, circle};
    EXPECT_EQ(MapHitTests::findTfrAtPoint(list, {40.0, -100.0}, kHitNow)->notamNumber, QStringLiteral("CIRCLE"));
    EXPECT_EQ(MapHitTests::findTfrAtPoint(list, {40.9, -100.9}, kHitNow)->notamNumber, QStringLiteral("FUTURE"));
    const MapHitTests::Shapes shapes = MapHitTests::tfrShapes(list);
    EXPECT_EQ(MapHitTests::findTfrAtPoint(list, {40.9, -100.9}, kHitNow, &shapes)->notamNumber, QStringLiteral("FUTURE"));
}

} // namespace
} // namespace qm
