/*
 * Tests the sheet that offers what to insert at a point dropped on the map: the bare coordinate or
 * a waypoint found nearby. The fixture's open() passes callbacks that append each choice with its
 * insert index to one of two lists, so a test reads the outcome there. The search runs
 * asynchronously against a fake waypoint world, which a test can hold back or make fail before it
 * opens the sheet. A choice finishes the sheet, and nothing more may be reported after that.
 */
#include "presentation/flight_plan/insert_midpoint_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/route/waypoint_result_tile.h"
#include "support/fake_waypoint_sources.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

namespace qm {
namespace {

using test::FakeWaypointWorld;
using test::waitUntil;

TEST(InsertMidpointFormatTest, WritesHemispheresWithFourDecimals)
{
    EXPECT_EQ(InsertMidpointSheet::formatCoordinate({-33.5, 151.25}), QStringLiteral("33.5000S  151.2500E"));
    EXPECT_EQ(InsertMidpointSheet::formatCoordinate({0, 0}), QStringLiteral("0.0000N  0.0000E"));
    // Negative zero has its sign bit set but compares equal to zero, so it must get N and E and no
    // minus sign.
    EXPECT_EQ(InsertMidpointSheet::formatCoordinate({-0.0, -0.0}), QStringLiteral("0.0000N  0.0000E"));
    EXPECT_EQ(InsertMidpointSheet::formatCoordinate({39.8283, -98.5795}), QStringLiteral("39.8283N  98.5795W"));
}

class InsertMidpointSheetTest : public ::testing::Test {
protected:
    // The three places lie within three nautical miles of m_dropped. Airport and navaid share the
    // identifier OAK, so the tests pick the airport's tile by KOAK.
    InsertMidpointSheetTest()
    {
        m_world.airports = {FakeWaypointWorld::airport("OAK", "KOAK", "Metropolitan Oakland Intl", {37.7213, -122.2208})};
        m_world.navaids = {FakeWaypointWorld::navaid("OAK", "Oakland", {37.7259, -122.2236})};
        m_world.fixes = {FakeWaypointWorld::fix("OAKLE", {37.70, -122.30})};
        m_window.resize(900, 800);
        m_window.show();
    }
    // A test may leave a search waiting at the gate. It is let go here, while the world and the
    // lists the callbacks write to still exist.
    ~InsertMidpointSheetTest() override
    {
        m_world.holding = false;
        m_world.gate.open();
    }
    AdaptiveSheet* open(int insertIndex)
    {
        return InsertMidpointSheet::open(
            &m_window, m_dropped, insertIndex, m_world.service(),
            [this](const LatLng& p, int i) { m_coordinates.append({p, i}); },
            [this](const WaypointSearchResult& r, int i) { m_waypoints.append({r.identifier(), i}); });
    }
    // Relies on the sheet's QStackedWidget; the tests tell its pages apart by object name.
    static QWidget* shown(AdaptiveSheet* sheet) { return sheet->findChild<QStackedWidget*>()->currentWidget(); }

    FakeWaypointWorld m_world;
    QWidget m_window;
    LatLng m_dropped{37.70, -122.25};
    QList<QPair<LatLng, int>> m_coordinates;
    QList<QPair<QString, int>> m_waypoints;
};

TEST_F(InsertMidpointSheetTest, SnapsToANearbyWaypointInNauticalMilesWithTheIndexUnchanged)
{
    QPointer<AdaptiveSheet> sheet = open(3);
    EXPECT_EQ(sheet->options().dialogMaxWidth, 500);
    auto* content = sheet->findChild<InsertMidpointSheet*>();
    ASSERT_TRUE(waitUntil([&] { return !content->isLoading(); }));
    EXPECT_EQ(m_world.nearbyQueries, 1);
    QList<WaypointResultTile*> tiles = content->findChildren<WaypointResultTile*>();
    ASSERT_EQ(tiles.size(), 3);
    // Nearest first (the airport 1.9 NM, the VORTAC 2.0, OAKLE 2.4), "x.y nm" whatever the pilot's unit.
    EXPECT_EQ(tiles[0]->objectName(), QStringLiteral("insert_midpoint_result_KOAK"));
    EXPECT_EQ(tiles[2]->objectName(), QStringLiteral("insert_midpoint_result_OAKLE"));
    for (WaypointResultTile* tile : tiles) {
        // One decimal is required: "1.9 nm" matches, "2 nm" does not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d nm$")).match(tile->trailingTop()).hasMatch()) << tile->trailingTop().toStdString();
    }
    QTest::mouseClick(content->findChild<WaypointResultTile*>("insert_midpoint_result_OAKLE"), Qt::LeftButton);
    EXPECT_EQ(m_waypoints, (QList<QPair<QString, int>>{{QStringLiteral("OAKLE"), 3}}));
    EXPECT_TRUE(m_coordinates.isEmpty());
    EXPECT_TRUE(sheet->isFinished());
    // A second tap while the sheet goes inserts nothing more.
    QTest::mouseClick(content->findChild<WaypointResultTile*>("insert_midpoint_result_KOAK"), Qt::LeftButton);
    EXPECT_EQ(m_waypoints.size(), 1);
}

TEST_F(InsertMidpointSheetTest, TheCoordinateTileWorksWhileTheSearchRuns)
{
    // Set before opening, because the search starts with the sheet.
    m_world.holding = true;
    QPointer<AdaptiveSheet> sheet = open(1);
    auto* content = sheet->findChild<InsertMidpointSheet*>();
    EXPECT_TRUE(content->isLoading());
    EXPECT_EQ(shown(sheet)->objectName(), QStringLiteral("insert_midpoint_progress"));
    QWidget* coordinate = content->findChild<QWidget*>(QStringLiteral("insert_midpoint_coordinate"));
    QTest::mouseClick(coordinate, Qt::LeftButton);
    ASSERT_EQ(m_coordinates.size(), 1);
    EXPECT_EQ(m_coordinates[0].first, m_dropped);
    EXPECT_EQ(m_coordinates[0].second, 1);
    EXPECT_TRUE(sheet->isFinished());
    // Runs the pending deferred deletions at once, so that the QPointer can show the sheet is gone
    // before the search is answered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sheet.isNull());
    // The answer after the close is dropped.
    m_world.gate.open();
    EXPECT_TRUE(m_waypoints.isEmpty());
}

TEST_F(InsertMidpointSheetTest, AFailedSearchShowsNoNearbyWaypoints)
{
    m_world.failing = true;
    AdaptiveSheet* sheet = open(2);
    auto* content = sheet->findChild<InsertMidpointSheet*>();
    ASSERT_TRUE(waitUntil([&] { return !content->isLoading(); }));
    EXPECT_EQ(shown(sheet)->objectName(), QStringLiteral("insert_midpoint_empty"));
    // A failed search ends with an empty list, not with a missing one, and the loading state ends
    // too.
    EXPECT_TRUE(content->results() && content->results()->isEmpty());
    sheet->dismiss();
    EXPECT_TRUE(m_coordinates.isEmpty());
    EXPECT_TRUE(m_waypoints.isEmpty());
}

} // namespace
} // namespace qm
