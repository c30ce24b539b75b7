/*
 * Checks the text on three pieces of map chrome: the status bar items, the flight recording chip
 * and the chip for failed or uncovered layers. The wording comes from static functions that take
 * plain state, so most cases need no widget; a real instance of each is then built to show that it
 * follows the state it is given. The recording chip reads a ManualClock, so its time moves only
 * when the test advances it.
 */
#include "presentation/map/flight_recording_indicator.h"
#include "presentation/map/map_layer_error_indicator.h"
#include "presentation/map/map_status_bar.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(MapStatusBarTest, TheGpsItemSaysHowThePositionFares)
{
    struct Case {
        LocationStatus status;
        bool position;
        std::optional<double> accuracy;
        const char* text;
    };
    // The figure is rounded to whole metres, but the cutoff uses the unrounded value: 99.6 reads
    // ±100m, while exactly 100.0 drops the figure, as does a missing accuracy.
    const Case cases[] = {
        {LocationStatus::tracking, true, 99.6, "GPS ±100m"},
        {LocationStatus::tracking, true, 12.4, "GPS ±12m"},
        {LocationStatus::tracking, true, 100.0, "GPS"},
        {LocationStatus::tracking, true, std::nullopt, "GPS"},
        {LocationStatus::permissionDenied, false, std::nullopt, "GPS Denied"},
        {LocationStatus::serviceDisabled, false, std::nullopt, "GPS Off"},
        {LocationStatus::permissionDeniedForever, false, std::nullopt, "No GPS"},
        {LocationStatus::initial, false, std::nullopt, "No GPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LocationState state;
        state.status = c.status;
        if (c.position) {
            state.position = LatLng{47, -122};
        }
        state.accuracy = c.accuracy;
        EXPECT_EQ(MapStatusBar::gpsText(state), QString::fromUtf8(c.text));
    }
    MapStatusBar bar(nullptr);
    MapTrafficInputs traffic;
    traffic.statusText = QStringLiteral("Internet 3T");
    traffic.isLive = true;
    bar.setTraffic(traffic);
    EXPECT_EQ(bar.trafficItemText(), QStringLiteral("Internet 3T"));
    EXPECT_EQ(bar.connectivityItemText(), QStringLiteral("Online"));
}

TEST(FlightRecordingIndicatorTest, FlightTimeIsMinutesAndSecondsThenHoursAndMinutes)
{
    // 1 h 5 min 30 s gives 1h05m: from an hour up the seconds are cut, not rounded, and the
    // minutes keep two digits.
    EXPECT_EQ(FlightRecordingIndicator::elapsedText((65 * 60 + 30) * 1000), QStringLiteral("1h05m"));
    EXPECT_EQ(FlightRecordingIndicator::elapsedText((7 * 60 + 5) * 1000), QStringLiteral("7:05"));
    EXPECT_EQ(FlightRecordingIndicator::elapsedText(0), QStringLiteral("0:00"));

    ManualClock clock;
    FlightRecordingIndicator chip(clock);
    chip.setFlight(true, clock.now().addSecs(-(7 * 60 + 4)));
    EXPECT_EQ(chip.text(), QStringLiteral("7:04"));
    clock.advance(1000);
    EXPECT_EQ(chip.text(), QStringLiteral("7:05"));
    EXPECT_EQ(clock.pendingTimers(), 1) << "it ticks every second while shown";
    chip.setFlight(false, std::nullopt);
    // Hiding the chip has to cancel its tick as well, or the clock would go on waking a chip that
    // shows nothing.
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_FALSE(chip.isVisibleTo(nullptr));
}

TEST(MapLayerErrorIndicatorTest, TheChipNamesOneFailureCountsSeveralAndWarnsOutsideCoverage)
{
    MapLayerSwitches on;
    on.showWeatherRadar = true;
    MapLayerHealth health;
    health.erroredOverlays = {QStringLiteral("weather_radar")};
    EXPECT_EQ(MapLayerErrorIndicator::chipText(MapLayerErrorIndicator::erroredEnabledLayers(on, health), {}),
        QStringLiteral("Weather Radar failed"));

    on.showTfrs = on.showMetars = true;
    health = {};
    health.tfrError = health.metarError = true;
    health.sigmetError = true; // switched off: not counted
    // The radar switch is still on, but its failure went away when health was reset, so only these
    // two remain.
    EXPECT_EQ(MapLayerErrorIndicator::erroredEnabledLayers(on, health), (QStringList{"TFRs", "METARs"}));
    EXPECT_EQ(MapLayerErrorIndicator::chipText({"TFRs", "METARs"}, {}), QStringLiteral("2 layers failed"));

    MapLayerHealth outside;
    outside.outsideConus = true;
    outside.enabledOverlays = {{QStringLiteral("satellite"), QStringLiteral("Satellite")}};
    EXPECT_EQ(MapLayerErrorIndicator::chipText({}, MapLayerErrorIndicator::coverageWarnedLayers(outside)),
        QStringLiteral("outside CONUS coverage"));
    outside.enabledOverlays.clear();
    // The warning needs an enabled overlay as well as a view outside coverage; with neither list
    // filled, chipText returns no value rather than an empty string.
    EXPECT_FALSE(MapLayerErrorIndicator::chipText({}, MapLayerErrorIndicator::coverageWarnedLayers(outside)));

    MapLayerErrorIndicator chip;
    chip.setLists({"Weather Radar"}, {});
    EXPECT_EQ(chip.objectName(), QStringLiteral("key_map_layer_error_indicator"));
    EXPECT_EQ(chip.text(), QStringLiteral("Weather Radar failed"));
    bool tapped = false;
    QObject::connect(&chip, &MapLayerErrorIndicator::tapped, [&tapped] { tapped = true; });
    // The chip is never shown or laid out, and mouseClick aims at the widget's centre, so it first
    // needs a real size.
    chip.resize(chip.sizeHint());
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_TRUE(tapped);
}

} // namespace
} // namespace qm
