/*
 * Checks the row of distance, time and fuel figures, both as data and as drawn pixels. FlightStats
 * goes in through setStats, or through the static itemsFor, together with a flag that says whether
 * an aircraft is selected; the tests then read value, colour and marks from the resulting items.
 * The last layout test paints the row into an image to see how it copes with too little width.
 */
#include "presentation/route/flight_stats_row.h"

#include "presentation/route/empty_stats_row.h"
#include "presentation/route/route_panel_kit.h"

#include <gtest/gtest.h>

#include <QImage>

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(FlightStatsRowTest, WithoutAnAircraftTimeAndFuelAreGreyWithTheInfoMark)
{
    FlightStats stats;
    // 100 NM is 115.08 statute miles, shown as 115 mi in the fallback units.
    stats.totalDistanceNm = 100;
    FlightStatsRow row;
    row.setFallbackUnits(DistanceUnits::sm);
    row.setStats(stats, false);
    const std::vector<FlightStatsRow::Item>& items = row.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, QStringLiteral("DIST"));
    EXPECT_EQ(items[0].value, QStringLiteral("115 mi"));
    EXPECT_EQ(items[0].valueColor(), QColor::fromRgba(RoutePanelKit::blue));
    EXPECT_FALSE(items[0].infoMark());
    // Time and fuel cannot be worked out without an aircraft, while the distance above stays lit
    // because the route alone gives it.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(items[i].value, QStringLiteral("--"));
        EXPECT_EQ(items[i].valueColor(), QColor::fromRgba(FlightStatsRow::inactiveGrey));
        EXPECT_TRUE(items[i].infoMark());
    }
    EXPECT_EQ(items[1].label, QStringLiteral("ETE"));
    EXPECT_EQ(items[2].label, QStringLiteral("FUEL"));
}

TEST(FlightStatsRowTest, WithAnAircraftEveryFigureIsLitAndWindsMarkTheTimeOnly)
{
    FlightStats stats;
    stats.totalDistanceNm = 123;
    // 85 minutes is split into hours and minutes, so it reads 1h25m.
    stats.ete = 85min;
    stats.fuelGal = 12.3;
    stats.windsApplied = true;
    const std::vector<FlightStatsRow::Item> items = FlightStatsRow::itemsFor(stats, true, DistanceUnits::nm);
    EXPECT_EQ(items[0].value, QStringLiteral("123 nm"));
    EXPECT_EQ(items[1].value, QStringLiteral("1h25m"));
    EXPECT_EQ(items[1].valueColor(), QColor::fromRgba(RoutePanelKit::green));
    EXPECT_EQ(items[2].value, QStringLiteral("12.3 gal"));
    EXPECT_EQ(items[2].valueColor(), QColor::fromRgba(RoutePanelKit::amber));
    EXPECT_FALSE(items[0].windsMark);
    EXPECT_TRUE(items[1].windsMark);
    EXPECT_FALSE(items[2].windsMark);
    EXPECT_FALSE(items[1].infoMark());
}

TEST(FlightStatsRowTest, ANarrowRowShrinksTheLineInsteadOfCuttingIt)
{
    FlightStats stats;
    stats.totalDistanceNm = 1234;
    stats.ete = 600min;
    stats.fuelGal = 123.4;
    FlightStatsRow row;
    row.setStats(stats, true);
    const int natural = row.sizeHint().width();
    // Half the natural width is too little for the line at its normal size, so the row has to
    // scale it down.
    row.resize(natural / 2, row.height());
    QImage image(row.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    row.render(&image);
    // The fuel value's amber reaches into the right half of the narrow row: all three figures fit.
    bool amberRight = false;
    for (int x = image.width() / 2; x < image.width() && !amberRight; ++x) {
        for (int y = 0; y < image.height() && !amberRight; ++y) {
            const QColor c = image.pixelColor(x, y);
            // High red, medium green and low blue pick out amber and reject the green of the time,
            // the blue of the distance and grey text.
            amberRight = c.red() > 180 && c.green() > 120 && c.blue() < 90;
        }
    }
    EXPECT_TRUE(amberRight);
    // The minimum must be below the tested width, or a layout would never let the row become this
    // narrow.
    EXPECT_LT(row.minimumSizeHint().width(), natural / 2);
}

TEST(FlightStatsRowTest, EmptyRowText)
{
    EmptyStatsRow row;
    EXPECT_EQ(row.accessibleName(), QStringLiteral("Add waypoints to see flight stats"));
}

} // namespace
} // namespace qm
