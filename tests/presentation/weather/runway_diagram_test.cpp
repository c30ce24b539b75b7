/*
 * Pins down how a runway and its traffic pattern are drawn and described: which entry a bearing
 * leads to, where the path begins and joins the pattern, and what the info texts say. The entry
 * plan comes from a free function, so its points are compared with fractions of a 360 by 220
 * picture. The texts are checked on a static helper first, and a widget built from the same inputs
 * must then show the same first text.
 */
#include "presentation/weather/pattern_entry_plan.h"
#include "presentation/weather/runway_diagram.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The relative bearing is the bearing minus the heading 270, wrapped into 0 to 360: 150 - 270 +
// 360 = 240. The edges differ by side: exactly 200 is still a midfield crossing for right traffic,
// while exactly 20 already gives left traffic its dogleg.
TEST(PatternEntryPlanRules, EntryByRelativeBearingAndPatternSide)
{
    using K = PatternEntryKind;
    const QSizeF size(360, 220);
    const struct {
        std::optional<double> bearing;
        K right;
        K left;
    } cases[] = {
        {265, K::straightIn, K::straightIn},            // 355 relative
        {90, K::midfieldCrossing, K::midfieldCrossing}, // 180
        {150, K::fortyFive, K::midfieldCrossing},       // 240
        {300, K::midfieldCrossing, K::fortyFiveDogleg}, // 30
        {290, K::midfieldCrossing, K::fortyFiveDogleg}, // exactly 20
        {70, K::midfieldCrossing, K::midfieldCrossing}, // exactly 160
        {110, K::midfieldCrossing, K::midfieldCrossing}, // exactly 200
        {std::nullopt, K::midfieldCrossing, K::midfieldCrossing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bearing.value_or(-1));
        EXPECT_EQ(planPatternEntry(c.bearing, true, size, 270).kind, c.right);
        EXPECT_EQ(planPatternEntry(c.bearing, false, size, 270).kind, c.left);
    }
}

TEST(PatternEntryPlanRules, PathsEndWhereTheyJoinThePattern)
{
    const QSizeF size(360, 220);
    // Comes to 60.5. Points are measured from the picture's centre with y growing downwards, so
    // the bottom edge is y = 110.
    const double h = 0.55 * 220 / 2;
    const PatternEntryPlan straight = planPatternEntry(270, true, size, 270);
    EXPECT_EQ(straight.points.back(), QPointF(0, h));
    EXPECT_NEAR(straight.points.front().y(), 110, 1e-9) << "from the picture's edge below the threshold";

    const PatternEntryPlan midfield = planPatternEntry(std::nullopt, true, size, 270);
    ASSERT_TRUE(midfield.arc.has_value());
    EXPECT_EQ(midfield.points.front(), QPointF(-180, 0.1 * h));
    EXPECT_NEAR(midfield.arc->sweepAngle, -3 * M_PI / 2, 1e-12);
    EXPECT_NEAR(midfield.afterArc.front().x(), 90, 1e-9) << "onto the downwind leg";
    EXPECT_EQ(midfield.afterArc.back(), QPointF(90, 0.8 * h));

    // Left traffic mirrors the downwind leg, from x = 90 to x = -90.
    const PatternEntryPlan dogleg = planPatternEntry(300, false, size, 270);
    EXPECT_EQ(dogleg.points.back(), QPointF(-90, 0.1 * h));
    EXPECT_GE(dogleg.points.size(), 3u);
}

TEST(RunwayDiagramRules, HeadingsFromEndIdentifiersAndTheInfoRow)
{
    const struct {
        const char* id;
        std::optional<int> heading;
    } ids[] = {{"4L", 40}, {"H1X", 10}, {"40", std::nullopt}, {"0", std::nullopt}, {"27", 270}};
    // Digits are picked out from between letters, so "H1X" gives 10, while numbers such as 0 and
    // 40 give no heading.
    for (const auto& c : ids) {
        EXPECT_EQ(RunwayDiagramPainter::headingFromEndId(QString::fromLatin1(c.id)), c.heading) << c.id;
    }
    RunwayDiagram::Inputs in;
    // The sign picks the wording and the rounded size is printed: -3.6 becomes "TW 4kt" and -7.2
    // becomes "XW 7kt L".
    in.headwind = -3.6;
    in.crosswind = -7.2;
    in.patternAltitudeAgl = 1000;
    in.fieldElevation = 850;
    const auto texts = RunwayDiagram::infoTexts(in);
    ASSERT_EQ(texts.size(), 2u) << "no traffic side without a recommended end";
    EXPECT_EQ(texts[0].text, QStringLiteral("TPA: 1000ft AGL / 1850 MSL"));
    EXPECT_EQ(texts[1], (RunwayDiagram::InfoText{QStringLiteral("TW 4kt / XW 7kt L"), QColor::fromRgba(0xFFFBBF24)}));
    in.picture.recommendedEnd = QStringLiteral("27");
    in.picture.rightTraffic = true;
    in.headwind = 12;
    // A zero crosswind still gets a side, "L".
    in.crosswind = 0;
    const auto second = RunwayDiagram::infoTexts(in);
    EXPECT_EQ(second.front().text, QStringLiteral("Right Traffic"));
    EXPECT_EQ(second.back(), (RunwayDiagram::InfoText{QStringLiteral("HW 12kt / XW 0kt L"), QColor::fromRgba(0xFF94A3B8)}));

    RunwayDiagram view(in);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("runway_diagram_info_0"))->text(), QStringLiteral("Right Traffic"));
}

} // namespace
} // namespace qm
