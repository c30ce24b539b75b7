/*
 * Checks the forecast controls laid over the map and the widgets that explain convective outlooks.
 * An OutlookState goes in with the frame times, flags and window width, and out come a status
 * line, the timeline and at most one legend, whose kind depends on the width. The legends and the
 * summary row are also built on their own and examined through object names, texts and tooltips,
 * so renaming a child widget breaks these tests.
 */
#include "presentation/outlook/forecast_controls_overlay.h"

#include "presentation/outlook/convective_legend.h"
#include "presentation/outlook/convective_legend_compact.h"
#include "presentation/outlook/outlook_summary_row.h"
#include "presentation/outlook/timeline_scrubber.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Sets the three fields these tests depend on and leaves the rest of the state at its defaults.
OutlookState outlookAt(int offset, bool radar, bool convective)
{
    OutlookState state;
    state.selectedForecastOffsetMinutes = offset;
    state.forecastRadarEnabled = radar;
    state.convectiveEnabled = convective;
    return state;
}

TEST(ForecastControlsOverlay, TheStatusLineSaysWhichRadarFrameAndOutlookDayAreShown)
{
    // The parts come in the order radar, convective, wind, and a layer that is off adds nothing.
    // Offsets are in minutes: 90 is +1.5h, and 1440 is 24 h, past the radar's 18. At 2880 the wind
    // still has its own frame and there is nothing to say, hence no line at all; at 4320, which is
    // 72 h, it stays at +48h and the line says so.
    const struct {
        OutlookState state;
        bool wind;
        std::optional<QString> line;
    } cases[] = {
        {outlookAt(90, true, true), false, QStringLiteral("Radar +1.5h · Convective: Today")},
        {outlookAt(0, true, false), false, QStringLiteral("Radar NOW")},
        {outlookAt(1440, true, false), false, QStringLiteral("Radar: unavailable >18h")},
        {outlookAt(1440, true, true), false, QStringLiteral("Radar: unavailable >18h · Convective: Tomorrow")},
        {outlookAt(2880, false, false), true, std::nullopt},
        {outlookAt(4320, false, false), true, QStringLiteral("Wind: showing +48h — end of forecast")},
        {outlookAt(4320, false, true), true, QStringLiteral("Convective: Day 3 · Wind: showing +48h — end of forecast")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ForecastControlsOverlay::statusLine(c.state, c.wind), c.line) << c.line.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(ForecastControlsOverlay, TheCompactLegendServesWindowsNarrowerThan600)
{
    ManualClock clock;
    ForecastControlsOverlay controls(clock);
    const std::vector<int> frames{0, 30, 60, 1440};
    // The last argument is the width: 599 gives the compact legend, and 600 is already wide enough
    // for the full one.
    controls.setInputs(outlookAt(0, false, true), frames, false, false, 599);
    ASSERT_TRUE(controls.legend());
    EXPECT_EQ(controls.legend()->objectName(), QStringLiteral("key_map_convective_legend"));
    EXPECT_TRUE(dynamic_cast<ConvectiveLegendCompact*>(controls.legend()));
    controls.setInputs(outlookAt(0, false, true), frames, false, false, 600);
    EXPECT_TRUE(dynamic_cast<ConvectiveLegend*>(controls.legend()));
    // Both kinds of legend carry the same object name, so a count of one shows that the compact
    // one is no longer among the children after the switch.
    EXPECT_EQ(controls.findChildren<QWidget*>(QStringLiteral("key_map_convective_legend")).size(), 1);
    controls.setInputs(outlookAt(0, true, false), frames, false, false, 600);
    // With the convective layer off there is no legend, whatever the width, while the timeline
    // remains.
    EXPECT_EQ(controls.legend(), nullptr);
    EXPECT_EQ(controls.timeline()->objectName(), QStringLiteral("key_unified_forecast_timeline"));
    EXPECT_EQ(controls.findChild<QLabel*>(QStringLiteral("key_timeline_status"))->text(), QStringLiteral("Radar NOW"));
}

TEST(ConvectiveLegends, ListTheSixLevelsAboveNone)
{
    ConvectiveLegend full;
    QStringList codes;
    for (const char* code : {"TSTM", "MRGL", "SLGT", "ENH", "MDT", "HIGH"}) {
        EXPECT_TRUE(full.findChild<QWidget*>(QStringLiteral("convective_legend_") + QLatin1String(code))) << code;
    }
    // The level for no risk is left out of both legends.
    EXPECT_FALSE(full.findChild<QWidget*>(QStringLiteral("convective_legend_NONE")));
    ConvectiveLegendCompact compact;
    // A compact swatch has the full name of the risk in its tooltip.
    EXPECT_EQ(compact.findChild<QWidget*>(QStringLiteral("convective_swatch_ENH"))->toolTip(), QStringLiteral("Enhanced Risk"));
    EXPECT_FALSE(compact.findChild<QWidget*>(QStringLiteral("convective_swatch_NONE")));
}

TEST(OutlookSummaryRow, ShowsTheHighestRiskTheDayAndTheValidity)
{
    ConvectiveOutlook outlook;
    outlook.day = 2;
    outlook.validFrom = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    outlook.validTo = QDateTime(QDate(2025, 6, 2), QTime(12, 0), Qt::UTC);
    // The higher risk comes second, so a row that merely took the first area would show the
    // marginal one.
    outlook.riskAreas = {ConvectiveRiskArea{ConvectiveRisk::marginal, std::nullopt, {}}, ConvectiveRiskArea{ConvectiveRisk::enhanced, std::nullopt, {}}};
    OutlookSummaryRow row(outlook);
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("outlook_summary_badge"))->toolTip(), QStringLiteral("Enhanced Risk"));
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("outlook_summary_day"))->text(), QStringLiteral("Day 2"));
    // The text has times but no dates, so a validity of exactly one day shows the same time twice.
    EXPECT_EQ(OutlookSummaryRow::validityText(outlook), QStringLiteral("Valid 12:00Z - 12:00Z"));
    ASSERT_TRUE(row.findChild<QLabel*>(QStringLiteral("outlook_summary_validity")));

    ConvectiveOutlook quiet;
    quiet.validFrom = outlook.validFrom;
    // A validity that ends when it starts spans no time, and the row then has no validity label.
    quiet.validTo = outlook.validFrom;
    OutlookSummaryRow none(quiet);
    // Without risk areas the badge stays and says None.
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("outlook_summary_badge"))->toolTip(), QStringLiteral("None"));
    // No risk has no colour of its own; its word still reads (in grey) rather than vanish.
    EXPECT_TRUE(none.findChild<QLabel*>(QStringLiteral("outlook_summary_badge"))->styleSheet().contains(QStringLiteral("rgba(148,163,184,1)")));
    EXPECT_FALSE(none.findChild<QLabel*>(QStringLiteral("outlook_summary_validity")));
}

} // namespace
} // namespace qm
