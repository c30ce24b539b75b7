/*
 * Checks how a briefing turns TFRs, weather reports and an outlook into a list of hazards sorted
 * by severity. BriefingHazards::assessTfrRoute settles whether a TFR meets the route and how far
 * off it is, and BriefingHazards::build turns such findings into titles, details and severities.
 * The corridor tests cover the separate question of whether an area comes near the route at all.
 * The tests share a fixed time and a short route along the equator, where distances can be checked
 * by hand: one degree is 60 nm.
 */
#include "domain/briefing/briefing_hazards.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A fixed time in UTC keeps active, future and expired TFRs the same on every run and in every
// time zone.
const QDateTime kHazardNow(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// A west–east route along the equator from 0° to 1° east.
const std::vector<LatLng> kEquatorRoute = {{0.0, 0.0}, {0.0, 1.0}};

// The TFR is active at the fixed time, with an hour to spare on both sides, and reaches from the
// surface to 3000 feet. It has no centre, radius or geometry; a test that needs a place must add
// one.
Tfr hazardTfr(const QString& number)
{
    Tfr tfr;
    tfr.notamNumber = number;
    tfr.effectiveDate = kHazardNow.addSecs(-3600);
    tfr.expireDate = kHazardNow.addSecs(3600);
    tfr.altitudeLowFt = 0;
    tfr.altitudeHighFt = 3000;
    return tfr;
}

// Points are given as longitude first, the GeoJSON order, whereas LatLng takes latitude first;
// swapping them moves the shape. The ring is left open, without repeating its first point, so the
// code under test has to close it itself.
QJsonObject hazardPolygon(const std::vector<std::pair<double, double>>& lonLat)
{
    QJsonArray ring;
    for (const auto& [lon, lat] : lonLat) {
        ring.append(QJsonArray{lon, lat});
    }
    return QJsonObject{{"type", "Polygon"}, {"coordinates", QJsonArray{ring}}};
}

// A square of the given half size (degrees) around a centre, as [lon, lat] ring.
QJsonObject hazardSquare(double lat, double lon, double half)
{
    return hazardPolygon({{lon - half, lat - half}, {lon + half, lat - half}, {lon + half, lat + half}, {lon - half, lat + half}});
}

TEST(BriefingHazardsTest, CircularTfrsAreMeasuredFromTheirEdge)
{
    // 0.25° of latitude is exactly 15 nm on the flat projection.
    Tfr onEdge = hazardTfr("1/0001");
    // The centre lies south of the middle of the route, so the nearest route point is straight
    // north of it at 0.25 * 60 = 15 nm. That equals the radius, and touching the edge already
    // counts as penetrating.
    onEdge.centerLat = -0.25;
    onEdge.centerLon = 0.5;
    onEdge.radiusNm = 15.0;
    EXPECT_EQ(BriefingHazards::assessTfrRoute(std::nullopt, kHazardNow, kEquatorRoute, onEdge).lateral, TfrLateralResult::penetrates);

    Tfr justOut = onEdge;
    // Moving the centre another 0.1 / 60 degrees south puts it 15.1 nm from the route, which
    // leaves 15.1 - 15 = 0.1 nm of clearance.
    justOut.centerLat = -0.25 - 0.1 / 60.0;
    const TfrRouteAssessment clear = BriefingHazards::assessTfrRoute(std::nullopt, kHazardNow, kEquatorRoute, justOut);
    EXPECT_EQ(clear.lateral, TfrLateralResult::clear);
    ASSERT_TRUE(clear.clearanceNm);
    EXPECT_NEAR(*clear.clearanceNm, 0.1, 1e-9);
    const std::vector<BriefingHazard> items = BriefingHazards::build(std::nullopt, std::nullopt, {}, {}, kEquatorRoute, {}, {justOut}, kHazardNow);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].severity, HazardSeverity::advisory);
    EXPECT_EQ(items[0].title, "TFR 1/0001");
    // The 0.1 nm is rounded to 0 in the text, yet the TFR remains clear of the route and is listed
    // as an advisory, not dropped.
    EXPECT_EQ(items[0].detail, "≈0 nm off the route (SFC - 3000', active now). Verify boundaries before deviating.");

    // A point geometry without a radius cannot be decided; a one-point route decides nothing.
    Tfr pointOnly = hazardTfr("1/0002");
    pointOnly.geometry = QJsonObject{{"type", "Point"}, {"coordinates", QJsonArray{0.5, 0.0}}};
    EXPECT_EQ(BriefingHazards::assessTfrRoute(std::nullopt, kHazardNow, kEquatorRoute, pointOnly).lateral, TfrLateralResult::indeterminate);
    // The same TFR penetrates the two-point route above, so the answer here comes from the route
    // alone.
    EXPECT_EQ(BriefingHazards::assessTfrRoute(std::nullopt, kHazardNow, {{0.0, 0.0}}, onEdge).lateral, TfrLateralResult::indeterminate);
}

TEST(BriefingHazardsTest, PolygonClearanceIsMeasuredToTheNearestEdge)
{
    // A long thin box south of the route whose vertices are all far off but whose top edge runs
    // 6 nm below it: the clearance is the edge's 6 nm, not a vertex's distance.
    Tfr tfr = hazardTfr("2/0001");
    // The top edge lies 0.1 * 60 = 6 nm south, while its corners are 5 degrees of longitude, about
    // 300 nm, beyond the ends of the route. Measuring to vertices only would make the TFR look far
    // away.
    tfr.geometry = hazardPolygon({{-5.0, -0.1}, {6.0, -0.1}, {6.0, -1.0}, {-5.0, -1.0}});
    const TfrRouteAssessment a = BriefingHazards::assessTfrRoute(std::nullopt, kHazardNow, kEquatorRoute, tfr);
    EXPECT_EQ(a.lateral, TfrLateralResult::clear);
    ASSERT_TRUE(a.clearanceNm);
    EXPECT_NEAR(*a.clearanceNm, 6.0, 1e-6);

    // A route inside a hole still penetrates: holes are not subtracted.
    Tfr holed = hazardTfr("2/0002");
    // The outer square reaches 3 degrees from its centre and the hole 2 degrees, so the route from
    // 0 to 1 degree east lies wholly inside the hole.
    QJsonObject withHole = hazardSquare(0.0, 0.5, 3.0);
    QJsonArray rings = withHole.value("coordinates").toArray();
    rings.append(hazardSquare(0.0, 0.5, 2.0).value("coordinates").toArray().at(0));
    // The array taken out above is a copy, so the extended one has to be put back or the hole
    // would never reach the TFR.
    withHole.insert("coordinates", rings);
    holed.geometry = withHole;
    EXPECT_EQ(BriefingHazards::assessTfrRoute(std::nullopt, kHazardNow, kEquatorRoute, holed).lateral, TfrLateralResult::penetrates);
}

TEST(BriefingHazardsTest, VerticalLimitsDecideTheSeverityOfACrossing)
{
    Tfr tfr = hazardTfr("3/0001");
    tfr.geometry = hazardSquare(0.0, 0.5, 0.1);
    // The TFR ends at 3000 feet. A planned 4000 is 1000 feet above it and still rates high; 5000,
    // with 2000 feet to spare, lowers it to moderate. Without a planned altitude the crossing is
    // treated as high, because no vertical separation can be shown.
    const struct {
        std::optional<int> planned;
        HazardSeverity severity;
        QString detail;
    } cases[] = {
        {std::nullopt, HazardSeverity::high, "Route passes through this TFR (SFC - 3000', active now). Verify boundaries and times."},
        {4000, HazardSeverity::high, "Route passes through this TFR (SFC - 3000', active now). Verify boundaries and times."},
        {5000, HazardSeverity::moderate,
         "Route crosses this TFR laterally (active now). TFR SFC - 3000' vs planned 5000 ft — verify vertical clearance."},
    };
    for (const auto& c : cases) {
        const auto items = BriefingHazards::build(std::nullopt, c.planned, {}, {}, kEquatorRoute, {}, {tfr}, kHazardNow);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].severity, c.severity);
        EXPECT_EQ(items[0].detail, c.detail);
    }
    // An expired TFR gives nothing, whatever its geometry.
    Tfr expired = tfr;
    // One second past the expiry is enough to drop the TFR, even though its square still lies
    // across the route.
    expired.expireDate = kHazardNow.addSecs(-1);
    EXPECT_TRUE(BriefingHazards::build(std::nullopt, std::nullopt, {}, {}, kEquatorRoute, {}, {expired}, kHazardNow).empty());
}

TEST(BriefingHazardsTest, RelativeTimes)
{
    // Each unit is kept until there are two of the next: 119 minutes stay minutes and 120 become 2
    // hours, 47 hours stay hours and 48 become 2 days.
    const struct {
        qint64 seconds;
        QString text;
    } cases[] = {{47 * 3600, "in 47 hours"}, {48 * 3600, "in 2 days"}, {119 * 60, "in 119 minutes"}, {120 * 60, "in 2 hours"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BriefingHazards::relativeTime(c.seconds), c.text);
    }
    // This TFR has no place at all, so the detail says the boundary is unavailable, but it is
    // still reported together with the time until it starts.
    Tfr later = hazardTfr("4/0001");
    later.effectiveDate = kHazardNow.addSecs(47 * 3600);
    later.expireDate = kHazardNow.addSecs(50 * 3600);
    const auto items = BriefingHazards::build(std::nullopt, std::nullopt, {}, {}, kEquatorRoute, {}, {later}, kHazardNow);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].detail, "Boundary data unavailable (becomes active in 47 hours) — review the full NOTAM before flight.");
}

// The ceiling is expressed as a single overcast layer; without one the report has no clouds. No
// flight category is set, so it has to come from ceiling and visibility.
Metar hazardMetar(const QString& station, std::optional<int> ceiling, std::optional<double> visibility)
{
    Metar m;
    m.stationId = station;
    m.visibilityMi = visibility;
    if (ceiling) {
        CloudLayer layer;
        layer.coverage = QStringLiteral("OVC");
        layer.altitudeFt = *ceiling;
        m.clouds.push_back(layer);
    }
    return m;
}

TEST(BriefingHazardsTest, ItemsComeMostSevereFirstInTheOrderAdded)
{
    ConvectiveOutlook outlook;
    ConvectiveRiskArea area;
    area.risk = ConvectiveRisk::high;
    outlook.riskAreas.push_back(area);
    // The southern edge of this square is 1.9 degrees, or 114 nm, north of the route.
    Tfr clear = hazardTfr("5/0001");
    clear.geometry = hazardSquare(2.0, 0.5, 0.1);
    Sigmet sigmet;
    sigmet.sigmetType = QStringLiteral("SIGMET");
    // The type is left unset here, and the expected "Active SIGMETs (1)" shows that such an entry
    // is not counted.
    Sigmet airmet;
    Pirep urgent;
    urgent.reportType = QStringLiteral("UUA");
    // KIFR and KLIF share one item, KMVF gets its own, and KVFR, with no ceiling and 10 miles,
    // produces none.
    const std::vector<Metar> metars = {hazardMetar("KIFR", 800, 5.0), hazardMetar("KMVF", 2500, 10.0), hazardMetar("KLIF", 200, 0.5),
                                       hazardMetar("KVFR", std::nullopt, 10.0)};
    // The first flag marks the TFR source as failed. The TFR that was passed in is still assessed,
    // so a partial result appears beside the warning.
    const auto items = BriefingHazards::build(outlook, std::nullopt, metars, {urgent}, kEquatorRoute, {sigmet, airmet}, {clear}, kHazardNow,
                                              BriefingSourceFailures{true, false, false, false});
    std::vector<QString> titles;
    for (const BriefingHazard& h : items) {
        titles.push_back(h.title);
    }
    // Items of equal severity must keep the order in which they were added, so the sort has to be
    // stable.
    const std::vector<QString> expected = {"IFR/LIFR conditions", "Convective outlook: High Risk", "MVFR conditions", "Active SIGMETs (1)",
                                           "Urgent PIREPs (1)",   "TFRs unavailable",              "TFR 5/0001"};
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(items[0].detail, "At KIFR, KLIF — review ceilings and visibility.");
    EXPECT_EQ(items[5].severity, HazardSeverity::moderate);
    EXPECT_EQ(items[5].detail, "Couldn't load — check them before flight.");
    // With no input and no failed source the list is empty; there is no item saying that all is
    // well.
    EXPECT_TRUE(BriefingHazards::build(std::nullopt, std::nullopt, {}, {}, {}, {}, {}, kHazardNow).empty());
}

TEST(BriefingHazardsTest, AreasTouchTheCorridorByVertexRoutePointOrEdge)
{
    const RouteCorridor corridor(kEquatorRoute, 25.0);
    // Each positive case leaves only one way to detect contact. The large square has no vertex
    // near but contains the route points, the band holds neither and only its edges cross, and the
    // line has no inside at all. Geometry that cannot be read counts as not touching and raises no
    // error.
    const struct {
        const char* name;
        QJsonObject geometry;
        bool touches;
    } cases[] = {
        {"vertex in the box", hazardSquare(0.5, 0.5, 0.1), true},
        {"covers the whole route, no vertex near", hazardSquare(0.0, 0.5, 5.0), true},
        {"a band crossing the box with its corners outside", hazardPolygon({{0.4, -3.0}, {0.6, -3.0}, {0.6, 3.0}, {0.4, 3.0}}), true},
        {"far away", hazardSquare(5.0, 5.0, 0.5), false},
        {"a line crossing the box", QJsonObject{{"type", "LineString"}, {"coordinates", QJsonArray{QJsonArray{0.5, -3.0}, QJsonArray{0.5, 3.0}}}}, true},
        {"no coordinates", QJsonObject{{"type", "Polygon"}}, false},
        {"unknown type", QJsonObject{{"type", "Circle"}, {"coordinates", QJsonArray{0.5, 0.0}}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BriefingHazards::geometryTouchesCorridor(c.geometry, corridor), c.touches) << c.name;
    }
    // A circle whose centre is outside the box but whose edge reaches it.
    const double boxSouth = corridor.boundingBox().south;
    // The centre is 0.1 degrees, or 6 nm, south of the box: a radius of 7 reaches it and one of 5
    // does not. Taking the edge from the corridor keeps the check valid if the box is sized
    // differently.
    EXPECT_TRUE(BriefingHazards::circleTouchesCorridor({boxSouth - 0.1, 0.5}, 7.0, corridor));
    EXPECT_FALSE(BriefingHazards::circleTouchesCorridor({boxSouth - 0.1, 0.5}, 5.0, corridor));
}

} // namespace
} // namespace qm
