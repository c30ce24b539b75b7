#include "presentation/settings/us_state_picker_map.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointingDevice>
#include <QTest>

namespace qm {
namespace {

// Three states on a map of aspect 2 (height 0.5): a large square BIG, a tiny square TINY at its
// edge (label width 0.01, small up to scale 4 at 600 px) and a second tiny one, TWIN, beside it. Listed in this order, not alphabetically.
const QByteArray kThreeStates = R"({"meta":{"aspect":2},"states":{
 "BIG":[[[0.1,0.1],[0.6,0.1],[0.6,0.4],[0.1,0.4]]],
 "TINY":[[[0.60,0.20],[0.61,0.20],[0.61,0.22],[0.60,0.22]]],
 "TWIN":[[[0.615,0.20],[0.625,0.20],[0.625,0.22],[0.615,0.22]]]}})";

class UsStatePickerMapTest : public ::testing::Test {
protected:
    UsStatePickerMapTest()
    {
        geometry = UsStatesGeometry::fromJson(kThreeStates);
        map = std::make_unique<UsStatePickerMap>([](const QString&) { return QColor(Qt::darkGray); },
                                                 [this](const QString& code) { taps << code; },
                                                 [this](bool multi) { multiTouch.push_back(multi); }, geometry);
        map->resize(600, 300);
        map->show();
    }
    // A widget point for a map point at the current view.
    QPoint at(double x, double y) const
    {
        return (map->offset() + QPointF(x, y) * 600.0 * map->viewScale()).toPoint();
    }

    std::shared_ptr<const UsStatesGeometry> geometry;
    std::unique_ptr<UsStatePickerMap> map;
    QStringList taps;
    std::vector<bool> multiTouch;
};

TEST_F(UsStatePickerMapTest, GeometryKeepsTheAssetsOrderAndLabels)
{
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->states().size(), 3u);
    EXPECT_EQ(geometry->states()[1].code, QStringLiteral("TINY"));
    EXPECT_NEAR(geometry->states()[1].label.width, 0.01, 1e-9);
    EXPECT_NEAR(geometry->states()[0].label.center.x(), 0.35, 1e-9);
    EXPECT_FALSE(UsStatesGeometry::fromJson(R"({"meta":{"aspect":2},"states":{"X":[]}})"));
    EXPECT_FALSE(UsStatesGeometry::fromJson(R"({"meta":{"aspect":2},"states":{"X":[[["a",1]]]}})"));
    EXPECT_FALSE(UsStatesGeometry::pointInRing({}, {0, 0}));
}

TEST_F(UsStatePickerMapTest, TapsInsideOutsideAndNearASmallLabel)
{
    QTest::mouseClick(map.get(), Qt::LeftButton, {}, at(0.3, 0.25));
    QTest::mouseClick(map.get(), Qt::LeftButton, {}, at(0.9, 0.45)); // outside every outline
    EXPECT_EQ(taps, QStringList{QStringLiteral("BIG")});

    // TINY's label centre is (0.605, 0.21). At 600 px and scale 1 the tolerance is 7.2 px.
    const QPointF centre(0.605 * 600, 0.21 * 600);
    EXPECT_EQ(map->stateAt(centre + QPointF(-7.0, 0)), QStringLiteral("TINY")); // inside BIG's outline, still TINY
    EXPECT_EQ(map->stateAt(centre + QPointF(-7.4, 0)), QStringLiteral("BIG"));

    // At scale 3 the tolerance is 20 screen pixels.
    map->zoomAt({0, 0}, 3.0);
    ASSERT_DOUBLE_EQ(map->scale(), 3.0);
    const QPointF centre3 = map->offset() + QPointF(0.605, 0.21) * 1800.0;
    EXPECT_EQ(map->stateAt(centre3 + QPointF(-19.5, 0)), QStringLiteral("TINY"));
    EXPECT_EQ(map->stateAt(centre3 + QPointF(-20.5, 0)), QStringLiteral("BIG"));
}

TEST_F(UsStatePickerMapTest, EqualDistancesGoToTheEarlierState)
{
    // Label centres at x 0.25 and 0.75, the point halfway: exact in binary, so a true tie.
    const auto pair = UsStatesGeometry::fromJson(R"({"meta":{"aspect":2},"states":{
        "B":[[[0.625,0.1],[0.875,0.1],[0.875,0.2],[0.625,0.2]]],
        "A":[[[0.125,0.1],[0.375,0.1],[0.375,0.2],[0.125,0.2]]]}})");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->stateAtPoint({0.5, 0.15}, 0.3, 0.5), QStringLiteral("B"));
}

TEST_F(UsStatePickerMapTest, PointersAndPanning)
{
    map->updatePointers(+1);
    EXPECT_TRUE(multiTouch.empty());
    map->updatePointers(+1);
    map->updatePointers(-1);
    EXPECT_EQ(multiTouch, (std::vector<bool>{true, false}));
    for (int i = 0; i < 15; ++i) {
        map->updatePointers(+1);
    }
    EXPECT_EQ(map->pointerCount(), 10);
    for (int i = 0; i < 15; ++i) {
        map->updatePointers(-1);
    }

    // At scale 1 a drag does not pan; zoomed past 1.05 it does.
    QTest::mousePress(map.get(), Qt::LeftButton, {}, {300, 150});
    QTest::mouseMove(map.get(), {200, 100});
    QTest::mouseRelease(map.get(), Qt::LeftButton, {}, {200, 100});
    EXPECT_EQ(map->offset(), QPointF(0, 0));
    EXPECT_TRUE(taps.isEmpty()) << "a drag is no tap";
    map->zoomAt({300, 150}, 2.0);
    const QPointF before = map->offset();
    QTest::mousePress(map.get(), Qt::LeftButton, {}, {300, 150});
    QTest::mouseMove(map.get(), {250, 130});
    QTest::mouseRelease(map.get(), Qt::LeftButton, {}, {250, 130});
    EXPECT_NE(map->offset(), before);
}

TEST_F(UsStatePickerMapTest, TheCommittedAssetLoads)
{
    const auto states = UsStatesGeometry::load();
    ASSERT_TRUE(states);
    EXPECT_EQ(states->states().size(), 51u);
    EXPECT_NEAR(states->aspect(), 975.0 / 610.0, 1e-4);
    QFile asset(UsStatesGeometry::kResourcePath);
    EXPECT_LE(asset.size(), 300 * 1024);
    // Colorado's middle is Colorado.
    for (const auto& state : states->states()) {
        if (state.code == QStringLiteral("CO")) {
            EXPECT_EQ(states->stateAtPoint(state.label.center, 0, 0), QStringLiteral("CO"));
        }
    }
}

} // namespace
} // namespace qm
