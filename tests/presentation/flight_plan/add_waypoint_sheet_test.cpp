/*
 * Checks how nearby radio frequencies are filtered, picked and named, and what the sheet shows and
 * sends when its buttons are pressed. The AtcFrequencyPicks tests call its static functions on
 * hand-built lists. The sheet tests open a real widget over a fake waypoint world and find its
 * controls by object name; those about waypoints first wait for the search to finish. What the
 * sheet sends lands in m_events and each close adds to m_closes, so a test reads the outcome
 * there.
 */
#include "presentation/flight_plan/add_waypoint_sheet.h"

#include "presentation/flight_plan/atc_frequency_picks.h"
#include "support/fake_waypoint_sources.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

// The location matters only together with a sector, whose bearing is measured from it, so most
// callers leave both out.
NearbyAtcFrequency atc(FrequencyType type, double mhz, QString airport, double distanceNm, std::optional<QString> name = std::nullopt,
                       std::optional<QString> sector = std::nullopt, LatLng at = {})
{
    NearbyAtcFrequency f;
    f.frequency.type = type;
    f.frequency.frequency = mhz;
    f.frequency.name = std::move(name);
    f.frequency.sectorization = std::move(sector);
    f.airportDisplayId = std::move(airport);
    f.airportDistanceNm = distanceNm;
    f.location = at;
    return f;
}

TEST(AtcFrequencyPicksTest, SectorsMatchBearings)
{
    struct Case {
        const char* sector;
        double bearing;
        bool matches;
    };
    // A numeric range includes both ends and may wrap through north: 270-090 holds 359.9, 0 and 90
    // but not 180. A compass name covers a quarter circle whose end does not count, so N runs from
    // 315 up to but not including 45, and S stops short of 225. SFC-8000 has the dash of a range
    // yet must not be read as one, and a text without a direction matches nothing.
    const Case cases[] = {
        {"270-090", 270, true},     {"270-090", 359.9, true},  {"270-090", 0, true},       {"270-090", 90, true},
        {"270-090", 180, false},    {"090-270", 90, true},     {"090-270", 270, true},     {"090-270", 300, false},
        {"N", 44.9, true},          {"N", 45, false},          {"N", 315, true},           {"NE", 45, true},
        {"NORTHWEST", 270, true},   {"NORTHWEST", 359.9, true}, {"S", 225, false},          {"NORTH & EAST", 45, true},
        {"SOUTH & WEST", 200, true}, {"EAST AND NORTH", 45, false}, {"ABV 8000 FT", 10, false}, {"SFC-8000", 10, false},
        {"WHATEVER", 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtcFrequencyPicks::bearingMatchesSector(c.bearing, QString::fromLatin1(c.sector)), c.matches) << c.sector << " " << c.bearing;
    }
    // Letters come out in the order of the words. EN is no known direction, which is why EAST AND
    // NORTH does not match 45 above.
    EXPECT_EQ(AtcFrequencyPicks::normalizeCompass(QStringLiteral("NORTH AND EAST")), QStringLiteral("NE"));
    EXPECT_EQ(AtcFrequencyPicks::normalizeCompass(QStringLiteral("EAST AND NORTH")), QStringLiteral("EN"));
    EXPECT_FALSE(AtcFrequencyPicks::normalizeCompass(QStringLiteral("UP")).has_value());
}

TEST(AtcFrequencyPicksTest, VhfBandsDuplicatesAndNames)
{
    // The band runs from 118.0 to 137.0 with both ends included: one entry sits on each edge and
    // one just outside it.
    const std::vector<NearbyAtcFrequency> all = {
        atc(FrequencyType::approach, 117.95, QStringLiteral("KAAA"), 1), atc(FrequencyType::approach, 118.0, QStringLiteral("KBBB"), 2),
        atc(FrequencyType::center, 137.0, QStringLiteral("KCCC"), 3), atc(FrequencyType::center, 137.05, QStringLiteral("KDDD"), 4)};
    std::vector<QString> kept;
    for (const NearbyAtcFrequency& f : AtcFrequencyPicks::vhf(all)) {
        kept.push_back(f.airportDisplayId);
    }
    EXPECT_EQ(kept, (std::vector<QString>{QStringLiteral("KBBB"), QStringLiteral("KCCC")}));

    // The nearer of two airports on one frequency stays; at equal distance the first.
    const auto deduped = AtcFrequencyPicks::deduplicateByFreq({atc(FrequencyType::approach, 124.0, QStringLiteral("FAR"), 20),
                                                               atc(FrequencyType::approach, 124.0, QStringLiteral("NEAR"), 5),
                                                               atc(FrequencyType::approach, 124.0, QStringLiteral("TIE"), 5),
                                                               atc(FrequencyType::approach, 119.0, QStringLiteral("ONE"), 9)});
    // The survivor takes the place of its frequency's first entry: 124.0 comes before 119.0, so
    // the result is not sorted by frequency. The size is asserted first because the next lines
    // index into the list.
    ASSERT_EQ(deduped.size(), 2U);
    EXPECT_EQ(deduped[0].airportDisplayId, QStringLiteral("NEAR"));
    EXPECT_EQ(deduped[1].airportDisplayId, QStringLiteral("ONE"));

    // A name that holds the kind of service, such as Denver approach or CTAF, gives way to the
    // airport id; a plain place name is kept.
    EXPECT_EQ(AtcFrequencyPicks::displayName(atc(FrequencyType::approach, 124, QStringLiteral("KDEN"), 1, QStringLiteral("Denver approach"))),
              QStringLiteral("KDEN"));
    EXPECT_EQ(AtcFrequencyPicks::displayName(atc(FrequencyType::ctaf, 122.8, QStringLiteral("KAPA"), 1, QStringLiteral("CTAF"))), QStringLiteral("KAPA"));
    EXPECT_EQ(AtcFrequencyPicks::displayName(atc(FrequencyType::approach, 124, QStringLiteral("KDEN"), 1, QStringLiteral("Denver"))),
              QStringLiteral("Denver"));
}

TEST(AtcFrequencyPicksTest, TheApproachPickFollowsTheSectorThePointIsIn)
{
    const LatLng airport{40.0, -105.0};
    const LatLng northOfIt{40.5, -105.0};
    const std::vector<NearbyAtcFrequency> frequencies = {
        atc(FrequencyType::approach, 120.1, QStringLiteral("KXYZ"), 30, std::nullopt, QStringLiteral("090-270"), airport),
        atc(FrequencyType::approach, 126.5, QStringLiteral("KXYZ"), 30, std::nullopt, QStringLiteral("270-090"), airport),
        atc(FrequencyType::departure, 119.2, QStringLiteral("KNEAR"), 3),
    };
    // The point lies due north, so its bearing from the airport is 0, inside 270-090 and outside
    // 090-270. A bearing taken the other way would be 180 and pick 120.1. The sector match also
    // beats the departure frequency at 3 NM, though its airport is 30 NM away.
    ASSERT_TRUE(AtcFrequencyPicks::findApproachFrequency(frequencies, northOfIt).has_value());
    EXPECT_DOUBLE_EQ(AtcFrequencyPicks::findApproachFrequency(frequencies, northOfIt)->frequency.frequency, 126.5);
    // Without sectors, the nearest approach or departure frequency.
    EXPECT_DOUBLE_EQ(AtcFrequencyPicks::findApproachFrequency({frequencies[2], atc(FrequencyType::approach, 121.0, QStringLiteral("KFAR"), 9)}, northOfIt)
                         ->frequency.frequency,
                     119.2);
}

class AddWaypointSheetTest : public ::testing::Test {
protected:
    // Opens the sheet on a fixed map position; the own position decides whether direct-to is
    // offered. Set m_world.fixes before this call, as the search is already under way when it
    // returns.
    AddWaypointSheet* open(std::optional<LatLng> ownPosition)
    {
        AddWaypointSheetInputs inputs;
        inputs.position = {39.8283, -98.5795};
        inputs.currentPosition = ownPosition;
        inputs.searchService = m_world.service();
        inputs.nearby.traconLookupComplete = true;
        AddWaypointSheetCallbacks callbacks;
        callbacks.send = [this](FlightPlanEvent event) { m_events.push_back(std::move(event)); };
        callbacks.onClose = [this] { ++m_closes; };
        // The window is the parent and deletes the sheet. m_world is declared before the window
        // and so outlives both.
        auto* sheet = new AddWaypointSheet(inputs, callbacks, &m_window);
        m_window.resize(500, 700);
        sheet->resize(500, 700);
        m_window.show();
        return sheet;
    }
    test::FakeWaypointWorld m_world;
    QWidget m_window;
    std::vector<FlightPlanEvent> m_events;
    int m_closes = 0;
};

TEST_F(AddWaypointSheetTest, WithoutAPositionThereIsNoDirectTo)
{
    m_world.fixes = {test::FakeWaypointWorld::fix(QStringLiteral("OAKLE"), {39.83, -98.58})};
    AddWaypointSheet* sheet = open(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isSearching(); }));
    EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("direct_to_here_quick_action")));
    EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("direct_to_OAKLE")));
    // Shows that the search did find OAKLE, so the missing direct-to button comes from the missing
    // position and not from an empty result.
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("add_to_route_OAKLE")));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("add_waypoint_position"))->text(), QStringLiteral("39.8283, -98.5795"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("add_gps_point_quick_action")), Qt::LeftButton);
    ASSERT_EQ(m_events.size(), 1U);
    ASSERT_TRUE(std::holds_alternative<AddCoordinateWaypoint>(m_events[0]));
    EXPECT_EQ(std::get<AddCoordinateWaypoint>(m_events[0]).position, (LatLng{39.8283, -98.5795}));
    EXPECT_EQ(m_closes, 1);
}

TEST_F(AddWaypointSheetTest, DirectToHereFliesToAGpsPoint)
{
    AddWaypointSheet* sheet = open(LatLng{39.0, -98.0});
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isSearching(); }));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("direct_to_here_quick_action")), Qt::LeftButton);
    ASSERT_EQ(m_events.size(), 1U);
    const auto& direct = std::get<DirectToNewPoint>(m_events[0]);
    EXPECT_EQ(direct.target.identifier, QStringLiteral("GPS"));
    EXPECT_EQ(direct.target.type, WaypointType::coordinate);
    // This is the own position given to open(), not the point the sheet was opened on.
    EXPECT_EQ(direct.currentPosition, (LatLng{39.0, -98.0}));
}

TEST_F(AddWaypointSheetTest, TheFrequenciesTabLeavesOutTheBandEdgesAndKeepsTheNearerDuplicate)
{
    AddWaypointSheet* sheet = open(std::nullopt);
    MapNearbyAirports nearby;
    nearby.traconLookupComplete = true;
    nearby.traconId = QStringLiteral("D01");
    // Two entries fall outside the band and two share 126.5, so one row is left, and it must come
    // from KNEAR at 5 NM rather than KFAR at 20.
    nearby.atcFrequencies = {atc(FrequencyType::approach, 117.95, QStringLiteral("KLOW"), 1),
                             atc(FrequencyType::approach, 126.5, QStringLiteral("KFAR"), 20),
                             atc(FrequencyType::approach, 126.5, QStringLiteral("KNEAR"), 5),
                             atc(FrequencyType::center, 137.05, QStringLiteral("KHIGH"), 2)};
    sheet->setNearby(nearby);
    sheet->setTab(2);
    QStringList rows;
    for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("frequency_mhz"))) {
        rows << label->text();
    }
    EXPECT_EQ(rows, QStringList{QStringLiteral("126.500")});
    bool nearer = false;
    // Only the start of a label is compared, so text after the airport does not matter.
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        nearer = nearer || label->text().startsWith(QStringLiteral("from KNEAR"));
    }
    EXPECT_TRUE(nearer);
    // The bar picks from every frequency found, the lists from the VHF band only.
    ASSERT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("atc_bar_approach")));
    // KLOW is the nearest approach frequency at 1 NM, so the bar shows it although the list leaves
    // 117.95 out.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("atc_bar_approach"))->text(), QStringLiteral("KLOW APP 117.950"));
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("atc_bar_center")));
}

} // namespace
} // namespace qm
