#include "presentation/weight_balance/wb_envelope_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <limits>

namespace qm {
namespace {

std::vector<double> gridOf(double lo, double hi)
{
    return WBEnvelopePainter::gridValues(lo, hi, WBEnvelopePainter::niceStep(hi - lo));
}

TEST(WBEnvelopePainterTest, RectangleEnvelopeGivesRoundGridLines)
{
    const std::vector<CGEnvelopePoint> envelope = {{1500, 35}, {2550, 35}, {2550, 47}, {1500, 47}};
    const auto r = WBEnvelopePainter::rangesOf(envelope);
    EXPECT_NEAR(r.x0, 34.4, 1e-9);
    EXPECT_NEAR(r.x1, 47.6, 1e-9);
    EXPECT_NEAR(r.y0, 1447.5, 1e-9);
    EXPECT_NEAR(r.y1, 2602.5, 1e-9);
    const std::vector<double> weights = gridOf(r.y0, r.y1);
    EXPECT_EQ(weights, (std::vector<double>{1600, 1800, 2000, 2200, 2400, 2600}));
    const std::vector<double> arms = gridOf(r.x0, r.x1);
    ASSERT_EQ(arms.size(), 6u);
    for (std::size_t i = 0; i < arms.size(); ++i) {
        EXPECT_NEAR(arms[i], 36.0 + 2.0 * static_cast<double>(i), 1e-9);
    }
}

TEST(WBEnvelopePainterTest, GridStopsOnAStepThatIsNotPositiveAndFinite)
{
    const double steps[] = {0, -2, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double step : steps) {
        EXPECT_TRUE(WBEnvelopePainter::gridValues(0, 100, step).empty()) << step;
    }
    EXPECT_EQ(WBEnvelopePainter::niceStep(0), 0);
}

TEST(WBEnvelopePainterTest, EnvelopeOnOneArmIsPaddedAndDrawn)
{
    WBEnvelopePainter painter;
    painter.envelope = {{1500, 40}, {2000, 40}, {2500, 40}};
    const auto r = WBEnvelopePainter::rangesOf(painter.envelope);
    EXPECT_LT(r.x0, 40);
    EXPECT_GT(r.x1, 40);
    EXPECT_FALSE(gridOf(r.x0, r.x1).empty());
    QImage image(400, 280, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    painter.paint(p, image.size());
    p.end();
    // The outline is drawn down the middle of the plot.
    const int x = static_cast<int>(WBEnvelopePainter::marginLeft + (400 - 64) / 2.0);
    bool green = false;
    for (int dx = -2; dx <= 2; ++dx) {
        green = green || qGreen(image.pixel(x + dx, 120)) > 60;
    }
    EXPECT_TRUE(green);
}

TEST(WBEnvelopeChartTest, FewerThanThreePointsShowTheNotice)
{
    WBEnvelopeChart chart(280);
    chart.resize(400, 280);
    chart.setEnvelope({{1500, 35}, {2550, 47}});
    auto* notice = chart.findChild<QLabel*>(QStringLiteral("wb_envelope_short_notice"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), QStringLiteral("Add at least 3 envelope points to display chart"));
    EXPECT_FALSE(notice->isHidden());
    chart.setEnvelope({{1500, 35}, {2550, 35}, {2550, 47}});
    EXPECT_TRUE(notice->isHidden());
}

} // namespace
} // namespace qm
