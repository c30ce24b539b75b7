/*
 * Checks the texts of the navigation info boxes, from a single figure up to the bar on screen.
 * InfoBoxFigures::metric turns a location and an optional route into a value and an active flag,
 * unifiedBar gathers the configured boxes or returns nothing, and NavigationInfoBar lays the
 * result out in rows. Locations hold metres and metres per second, so the expected texts also fix
 * the conversion and rounding. Missing data must appear as dashes, not as a zero that looks
 * measured.
 */
#include "presentation/navigation/info_box_figures.h"
#include "presentation/navigation/navigation_info_bar.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The speed has no default because it also decides whether a heading is shown. The default heading
// 5.4 reads 005° and the default altitude of 3810 m reads 12,500'.
LocationState infoFix(std::optional<double> speed, std::optional<double> heading = 5.4, std::optional<double> altitude = 3810)
{
    LocationState s;
    s.status = LocationStatus::tracking;
    s.position = LatLng{47.5, -122.3};
    s.speed = speed;
    s.heading = heading;
    s.altitude = altitude;
    return s;
}

// Returns the text alone; a test that needs isActive calls metric itself. A null nav stands for no
// route.
QString infoValue(InfoBoxType box, const LocationState& location, SpeedUnits speed = SpeedUnits::kts,
    const InfoBarNavigation* nav = nullptr)
{
    return InfoBoxFigures::metric(box, location, nav, speed, DistanceUnits::nm).value;
}

TEST(InfoBoxFiguresTest, GroundSpeedFollowsThePilotsUnit)
{
    // 10 m/s is 19.44 knots, 22.37 mph and exactly 36 km/h, each rounded to a whole number.
    const std::pair<SpeedUnits, const char*> cases[] = {
        {SpeedUnits::kts, "19 KTS"}, {SpeedUnits::mph, "22 MPH"}, {SpeedUnits::kmh, "36 KM/H"}};
    for (const auto& [unit, text] : cases) {
        EXPECT_EQ(infoValue(InfoBoxType::groundSpeed, infoFix(10), unit), QString::fromUtf8(text));
    }
    // A location without a speed keeps its unit behind the dashes.
    EXPECT_EQ(infoValue(InfoBoxType::groundSpeed, LocationState{}), QStringLiteral("--- KTS"));
}

TEST(InfoBoxFiguresTest, HalfAMetrePerSecondHidesTheHeadingButShowsOneKnot)
{
    // The heading needs more than 0.5 m/s: exactly 0.5 hides it and 0.6 shows it. The speed box
    // has no such limit, and 0.5 m/s is 0.97 knots, shown as 1.
    const InfoBarMetric heading = InfoBoxFigures::metric(InfoBoxType::heading, infoFix(0.5), nullptr, SpeedUnits::kts, DistanceUnits::nm);
    EXPECT_EQ(heading.value, QStringLiteral("---°"));
    EXPECT_FALSE(heading.isActive);
    EXPECT_EQ(infoValue(InfoBoxType::groundSpeed, infoFix(0.5)), QStringLiteral("1 KTS"));
    EXPECT_EQ(infoValue(InfoBoxType::heading, infoFix(0.6)), QStringLiteral("005°"));
}

TEST(InfoBoxFiguresTest, AltitudeIsInFeetWithGroupedThousands)
{
    // 3810 / 0.3048 is 12,500 feet, 300 m is 984.25 and -400 m is -1,312.3. The sign stays in
    // front of the grouped digits.
    EXPECT_EQ(infoValue(InfoBoxType::altitude, infoFix(1, 0, 3810)), QStringLiteral("12,500'"));
    EXPECT_EQ(infoValue(InfoBoxType::altitude, infoFix(1, 0, 300)), QStringLiteral("984'"));
    EXPECT_EQ(infoValue(InfoBoxType::altitude, infoFix(1, 0, -400)), QStringLiteral("-1,312'"));
    EXPECT_EQ(infoValue(InfoBoxType::altitude, infoFix(1, 0, std::nullopt)), QStringLiteral("---'"));
}

TEST(InfoBoxFiguresTest, WithoutARouteOnlyTheGpsBoxesShowAndWithTheSwitchOffNothing)
{
    const InfoBoxConfig config = InfoBoxConfig::defaults();
    // Of the default boxes, three can be filled from the location alone; those that need a route
    // are left out instead of showing dashes.
    const auto bar = InfoBoxFigures::unifiedBar(config, true, infoFix(10), std::nullopt, SpeedUnits::kts, DistanceUnits::nm);
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->metrics.size(), 3u);
    EXPECT_EQ(bar->metrics[0].label, QStringLiteral("HDG"));
    EXPECT_FALSE(InfoBoxFigures::unifiedBar(config, false, infoFix(10), std::nullopt, SpeedUnits::kts, DistanceUnits::nm));
    // With a route box as the only choice nothing remains without a route, so there is no bar at
    // all, not an empty one.
    const InfoBoxConfig noGps({InfoBoxType::nextWaypoint});
    EXPECT_FALSE(InfoBoxFigures::unifiedBar(noGps, true, infoFix(10), std::nullopt, SpeedUnits::kts, DistanceUnits::nm));
}

TEST(InfoBoxFiguresTest, ArrivalShowsItsBannerEvenWithTheSwitchOff)
{
    // No metrics are set: the status alone is enough for the banner.
    InfoBarNavigation arrived;
    arrived.status = ActiveNavigationStatus::arrived;
    const auto bar = InfoBoxFigures::unifiedBar(InfoBoxConfig::defaults(), false, infoFix(10), arrived, SpeedUnits::kts, DistanceUnits::nm);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isArrived);
    NavigationInfoBar widget;
    widget.setContent(*bar);
    // The switch is off, so the banner is the only text although the fix could fill three boxes.
    EXPECT_EQ(widget.shownTexts(), QStringList{QStringLiteral("Arrived at Destination")});
    // With the boxes on, the banner comes above the figures instead of taking their place.
    const auto withBoxes = InfoBoxFigures::unifiedBar(InfoBoxConfig::defaults(), true, infoFix(10), arrived,
        SpeedUnits::kts, DistanceUnits::nm);
    ASSERT_TRUE(withBoxes);
    widget.setContent(*withBoxes);
    EXPECT_EQ(widget.shownTexts(), (QStringList{QStringLiteral("Arrived at Destination"), QStringLiteral("HDG 005°"),
                                       QStringLiteral("GS 19 KTS"), QStringLiteral("ALT 12,500'")}));
    // One row for the banner and one for the three figures, which fit side by side at this width.
    EXPECT_EQ(widget.heightForWidth(1250), 2 * NavigationInfoBar::kHeight);
}

// A route with valid figures that single tests then spoil in one respect. The status is offRoute,
// which still counts as navigating, and the time to the next waypoint is 0 while the whole route
// has 65 minutes left.
InfoBarNavigation followingToKpae()
{
    InfoBarNavigation nav;
    nav.status = ActiveNavigationStatus::offRoute;
    nav.hasValidMetrics = true;
    NavigationMetrics m;
    Waypoint next;
    next.type = WaypointType::airport;
    next.identifier = QStringLiteral("KPAE");
    m.nextWaypoint = next;
    m.distanceToNextNm = 12.3;
    m.bearingToNext = 5.4;
    m.eteToNext = std::chrono::seconds(0);
    m.eteRemaining = std::chrono::seconds(65 * 60);
    nav.metrics = m;
    return nav;
}

TEST(InfoBoxFiguresTest, NavigatingShowsEveryConfiguredBoxWithItsFigures)
{
    const auto bar = InfoBoxFigures::unifiedBar(InfoBoxConfig::defaults(), true, infoFix(10), followingToKpae(),
        SpeedUnits::kts, DistanceUnits::nm);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isNavigating);
    // The three location boxes come first, so the route's begin at index 3 with the waypoint's
    // name.
    ASSERT_EQ(bar->metrics.size(), 8u);
    EXPECT_EQ(bar->metrics[3].value, QStringLiteral("KPAE"));
    EXPECT_EQ(bar->metrics[5].value, QStringLiteral("005°"));
    // A time of 0 is treated as unknown: it shows dashes and is inactive, even though
    // hasValidMetrics is true.
    EXPECT_EQ(bar->metrics[6].value, QStringLiteral("--:--"));
    EXPECT_FALSE(bar->metrics[6].isActive);
    EXPECT_TRUE(bar->metrics[7].isActive);
}

TEST(InfoBoxFiguresTest, WithoutAFixEveryFigureMeasuredFromTheAircraftShowsItsDashes)
{
    const InfoBarNavigation nav = followingToKpae();
    // The position, speed and heading stay unset while the route keeps its valid metrics, so the
    // dashes below can only come from the lost fix.
    LocationState lost;
    lost.status = LocationStatus::initial;
    const std::pair<InfoBoxType, const char*> cases[] = {{InfoBoxType::distanceToNext, "---"},
        {InfoBoxType::bearingToNext, "---°"}, {InfoBoxType::eteToNext, "--:--"}, {InfoBoxType::distanceRemaining, "---"},
        {InfoBoxType::eteRemaining, "--:--"}, {InfoBoxType::crossTrackError, "---"}};
    for (const auto& [box, dashes] : cases) {
        const InfoBarMetric metric = InfoBoxFigures::metric(box, lost, &nav, SpeedUnits::kts, DistanceUnits::nm);
        EXPECT_EQ(metric.value, QString::fromUtf8(dashes)) << metric.label.toStdString();
        EXPECT_FALSE(metric.isActive) << metric.label.toStdString();
    }
    // The next waypoint belongs to the route, not to the position.
    EXPECT_EQ(InfoBoxFigures::metric(InfoBoxType::nextWaypoint, lost, &nav, SpeedUnits::kts, DistanceUnits::nm).value,
        QStringLiteral("KPAE"));
}

TEST(InfoBoxFiguresTest, WithoutANextWaypointTheFiguresToItShowTheirDashes)
{
    InfoBarNavigation nav = followingToKpae();
    nav.metrics->nextWaypoint.reset();
    // Zeros are plausible figures, a waypoint right here and due north, so the dashes must follow
    // from the absent waypoint and not from the values. The fix is good in this test, which rules
    // out the other cause.
    nav.metrics->distanceToNextNm = 0;
    nav.metrics->bearingToNext = 0;
    const std::pair<InfoBoxType, const char*> cases[] = {
        {InfoBoxType::nextWaypoint, "---"}, {InfoBoxType::distanceToNext, "---"}, {InfoBoxType::bearingToNext, "---°"},
        {InfoBoxType::eteToNext, "--:--"}};
    for (const auto& [box, dashes] : cases) {
        const InfoBarMetric metric = InfoBoxFigures::metric(box, infoFix(10), &nav, SpeedUnits::kts, DistanceUnits::nm);
        EXPECT_EQ(metric.value, QString::fromUtf8(dashes)) << metric.label.toStdString();
        EXPECT_FALSE(metric.isActive) << metric.label.toStdString();
    }
}

TEST(InfoBoxFiguresTest, ANarrowBarWrapsItsFiguresOntoMoreRowsInsteadOfHidingThem)
{
    const auto bar = InfoBoxFigures::unifiedBar(InfoBoxConfig::defaults(), true, infoFix(10), followingToKpae(),
        SpeedUnits::kts, DistanceUnits::nm);
    ASSERT_TRUE(bar);
    NavigationInfoBar widget;
    widget.setContent(*bar);
    // All eight figures fit one row at 1250 pixels. At 376 they need two or more, and the exact
    // number is left open because it depends on how wide the texts come out in the font.
    EXPECT_EQ(widget.heightForWidth(1250), NavigationInfoBar::kHeight);
    EXPECT_GE(widget.heightForWidth(376), 2 * NavigationInfoBar::kHeight);
    // Every figure keeps a cell wide enough for it at any width the window allows.
    EXPECT_LE(widget.minimumSizeHint().width(), 376);
}

} // namespace
} // namespace qm
