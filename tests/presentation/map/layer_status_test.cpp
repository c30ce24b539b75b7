#include "presentation/map/layer_status.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr qint64 kSec = 1000;
constexpr qint64 kMin = 60 * kSec;
constexpr qint64 kHour = 60 * kMin;

TEST(LayerAgeTextTest, PastAndForecastAgesReadAsThePilotSeesThem)
{
    const struct {
        qint64 ageMs;
        const char* text;
    } cases[] = {
        {59 * kSec, "just now"},
        {60 * kSec, "1m ago"},
        {90 * kMin, "1h 30m ago"},
        {2 * kHour, "2h ago"},
        {23 * kHour + 59 * kMin, "23h 59m ago"},
        {24 * kHour, "1d ago"},
        {49 * kHour, "2d ago"},
        {-30 * kSec, "just now"},
        {-45 * kMin, "forecast +45m"},
        {-3 * kHour, "forecast +3h"},
        {-(3 * kHour + 20 * kMin), "forecast +3h 20m"},
        {-36 * kHour, "forecast +36h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layerAgeText(c.ageMs), QString::fromUtf8(c.text)) << c.ageMs;
    }
}

TEST(LayerStatusLineTest, ErrorComesBeforeCoverageBeforeLoadingBeforeAge)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    LayerStatus base;
    base.layerId = QStringLiteral("overlay_sat");
    base.label = QStringLiteral("Satellite");
    base.lastUpdated = now.addSecs(-120);
    base.staleAfterMs = 1800 * kSec;
    const struct {
        LayerHealth health;
        bool outside;
        LayerStatusView::Kind kind;
        const char* key;
        const char* text;
    } cases[] = {
        {LayerHealth::error, true, LayerStatusView::Kind::error, "key_layer_error_overlay_sat", "failed — tap to retry"},
        {LayerHealth::loading, true, LayerStatusView::Kind::coverage, "key_layer_coverage_overlay_sat", "outside coverage (CONUS only)"},
        {LayerHealth::ok, true, LayerStatusView::Kind::coverage, "key_layer_coverage_overlay_sat", "outside coverage (CONUS only)"},
        {LayerHealth::loading, false, LayerStatusView::Kind::loading, "key_layer_loading_overlay_sat", "loading…"},
        {LayerHealth::ok, false, LayerStatusView::Kind::age, "key_layer_age_overlay_sat", "Satellite 2m ago"},
    };
    for (const auto& c : cases) {
        LayerStatus status = base;
        status.health = c.health;
        status.outsideCoverage = c.outside;
        const LayerStatusView view = LayerStatusLine::describe(status, now);
        EXPECT_EQ(view.kind, c.kind) << c.key;
        EXPECT_EQ(view.key, QString::fromUtf8(c.key));
        EXPECT_EQ(view.text, QString::fromUtf8(c.text));
    }
    LayerStatus empty = base;
    empty.lastUpdated.reset();
    EXPECT_EQ(LayerStatusLine::describe(empty, now).kind, LayerStatusView::Kind::empty);
}

TEST(LayerStatusLineTest, StaleAgesTurnAmberAndLatestFrameOverlaysCarryTheCaveat)
{
    ManualClock clock;
    const QDateTime now = clock.now();
    LayerStatus tfr;
    tfr.layerId = QStringLiteral("tfr");
    tfr.label = QStringLiteral("TFRs");
    tfr.staleAfterMs = 1800 * kSec;
    for (const auto& [minutes, color, bold] : {std::tuple{31, 0xFFFBBF24u, true}, std::tuple{29, 0xFF64748Bu, false}}) {
        tfr.lastUpdated = now.addSecs(-60 * minutes);
        const LayerStatusView view = LayerStatusLine::describe(tfr, now);
        EXPECT_EQ(view.text, QStringLiteral("TFRs %1m ago").arg(minutes));
        EXPECT_EQ(view.color, color) << minutes;
        EXPECT_EQ(view.semiBold, bold) << minutes;
    }
    // A wind grid valid three hours ahead is never stale.
    LayerStatus wind = tfr;
    wind.layerId = QStringLiteral("overlay_wind");
    wind.label = QStringLiteral("Wind");
    wind.lastUpdated = now.addSecs(3 * 3600);
    const LayerStatusView ahead = LayerStatusLine::describe(wind, now);
    EXPECT_EQ(ahead.text, QStringLiteral("Wind forecast +3h"));
    EXPECT_EQ(ahead.color, 0xFF64748Bu);

    LayerStatus satellite = tfr;
    satellite.layerId = QStringLiteral("overlay_sat");
    satellite.label = QStringLiteral("Satellite");
    satellite.lastUpdated = now.addSecs(-40);
    satellite.latestFrameAgeMs = 1200 * kSec;
    const LayerStatusLine line(satellite, clock);
    const auto* age = line.findChild<QLabel*>(QStringLiteral("key_layer_age_overlay_sat"));
    const auto* caveat = line.findChild<QLabel*>(QStringLiteral("key_layer_latest_caveat_overlay_sat"));
    ASSERT_TRUE(age && caveat);
    EXPECT_EQ(age->text(), QStringLiteral("Satellite · fetched just now"));
    EXPECT_EQ(caveat->text(), QStringLiteral("latest frame · may be up to ~20m old"));
}

} // namespace
} // namespace qm
