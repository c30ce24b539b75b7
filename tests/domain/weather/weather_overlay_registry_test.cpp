/*
 * Checks the registry of weather overlays: which ones it holds and in what order, which can be
 * drawn, and which layer or note an overlay gives for a forecast offset. Tests build a registry on
 * an example base address and look overlays up by id or compare whole id lists. The wind overlay
 * is not there from the start and appears after registerWind(). Enabled and errored states are
 * passed in as predicates, so the lists are computed without the registry storing any selection.
 */
#include "domain/weather/weather_overlay_registry.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qm {
namespace {

// Ids are kept in list order, so comparing the result also checks the order of the overlays.
QStringList idsOf(const std::vector<WeatherOverlay>& overlays)
{
    QStringList ids;
    for (const WeatherOverlay& o : overlays) {
        ids << o.id;
    }
    return ids;
}

TEST(WeatherOverlayRegistry, HoldsSixBuiltInsAndRegistersTheWindOnceLast)
{
    WeatherOverlayRegistry registry(QStringLiteral("https://wx.example"));
    EXPECT_EQ(idsOf(registry.overlays()), (QStringList{"satellite_ir", "satellite_visible", "rain", "cloud_bases", "visibility", "echo_tops"}));
    EXPECT_FALSE(registry.byId(QStringLiteral("wind")));
    registry.registerWind();
    // The repeated call must change nothing: the size below is 7, not 8.
    registry.registerWind();
    EXPECT_EQ(registry.overlays().size(), 7u);
    EXPECT_EQ(registry.overlays().back().id, QStringLiteral("wind"));
    ASSERT_TRUE(registry.byId(QStringLiteral("rain")));
    EXPECT_FALSE(registry.byId(QStringLiteral("Rain")));
    // Cloud bases and visibility are registered but belong to neither list, so being in the
    // registry does not mean being drawn.
    const QStringList drawn{"satellite_ir", "satellite_visible", "rain", "echo_tops"};
    EXPECT_EQ(idsOf(registry.renderable()), drawn);
    EXPECT_EQ(idsOf(registry.wmsOverlays()), drawn);
    const WeatherOverlay rain = *registry.byId(QStringLiteral("rain"));
    EXPECT_EQ(rain.wmsBaseUrl, QStringLiteral("https://wx.example/api/v1/wms-tiles/rain?"));
    EXPECT_EQ(rain.legendUnit, QStringLiteral("dBZ"));
    EXPECT_EQ(rain.cacheTtlMs, 30 * 60 * 1000);
    EXPECT_EQ(registry.byId(QStringLiteral("satellite_ir"))->refreshIntervalMs, 20 * 60 * 1000);
    // The limit is in minutes: 2160 is 36 hours, the "+36h" of the note tested further down.
    EXPECT_EQ(registry.byId(QStringLiteral("cloud_bases"))->forecastLimitMinutes, 2160);
    EXPECT_TRUE(registry.byId(QStringLiteral("visibility"))->legendIsGradient);
}

TEST(WeatherOverlayRegistry, ForecastOverlaysAndStatusLists)
{
    WeatherOverlayRegistry registry(QStringLiteral("https://wx.example"));
    registry.registerWind();
    // The set is captured by value because the returned predicate outlives the parameter it was
    // built from.
    const auto on = [](QSet<QString> ids) { return [ids](const QString& id) { return ids.contains(id); }; };
    // Echo tops and wind do not count as forecast overlays here, while cloud bases alone are
    // enough.
    EXPECT_FALSE(registry.hasEnabledForecastOverlay(on({"echo_tops", "wind"})));
    EXPECT_TRUE(registry.hasEnabledForecastOverlay(on({"cloud_bases"})));
    const auto chrome = WeatherOverlayRegistry::chromeStatusOverlays(registry.overlays());
    EXPECT_EQ(idsOf(chrome), (QStringList{"satellite_ir", "satellite_visible", "rain", "cloud_bases", "visibility", "echo_tops"}));
    // An overlay is listed when it satisfies both predicates. Rain is the one id in both sets, and
    // the result holds its label, not its id.
    EXPECT_EQ(WeatherOverlayRegistry::erroredEnabledOverlayLabels(chrome, on({"rain", "echo_tops"}), on({"rain", "satellite_ir"})),
        QStringList{"Rain / Storms (forecast)"});
}

TEST(WeatherOverlayRegistry, ImageCacheGrowsWithUpToFourOverlays)
{
    // The size is 1000 plus 256 for each overlay, with the count held between 0 and 4. Three give
    // 1768, while 9 is treated as 4 and gives 2024.
    const std::pair<int, int> cases[] = {{-1, 1000}, {0, 1000}, {1, 1256}, {2, 1512}, {3, 1768}, {4, 2024}, {9, 2024}};
    for (const auto& [n, size] : cases) {
        EXPECT_EQ(WeatherOverlayRegistry::weatherOverlayImageCacheSize(n), size) << n;
    }
}

TEST(WeatherOverlay, ForecastLayersFollowTheRadarLadder)
{
    WeatherOverlayRegistry registry(QStringLiteral("https://wx.example"));
    const WeatherOverlay rain = *registry.byId(QStringLiteral("rain"));
    const WeatherOverlay echo = *registry.byId(QStringLiteral("echo_tops"));
    const WeatherOverlay clouds = *registry.byId(QStringLiteral("cloud_bases"));
    // The rain layer is the latest step not after the offset: 45 uses 0030 and 1079 still uses
    // 0720. Offsets before zero use step 0000. The limit of 1080 minutes, 18 hours, is inclusive;
    // one minute later there is no layer, and a note takes its place. Cloud bases get their note
    // after 2160 minutes.
    const struct {
        int offset;
        std::optional<QString> rainLayer;
        std::optional<QString> rainNote;
        std::optional<QString> cloudNote;
    } cases[] = {
        {-60, QStringLiteral("refd_0000"), std::nullopt, std::nullopt},
        {0, QStringLiteral("refd_0000"), std::nullopt, std::nullopt},
        {29, QStringLiteral("refd_0000"), std::nullopt, std::nullopt},
        {45, QStringLiteral("refd_0030"), std::nullopt, std::nullopt},
        {90, QStringLiteral("refd_0090"), std::nullopt, std::nullopt},
        {1079, QStringLiteral("refd_0720"), std::nullopt, std::nullopt},
        {1080, QStringLiteral("refd_1080"), std::nullopt, std::nullopt},
        {1081, std::nullopt, QStringLiteral("no forecast past +18h — layer hidden"), std::nullopt},
        {2160, std::nullopt, QStringLiteral("no forecast past +18h — layer hidden"), std::nullopt},
        {2161, std::nullopt, QStringLiteral("no forecast past +18h — layer hidden"), QStringLiteral("showing +36h — end of forecast")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(rain.layerForOffset(c.offset), c.rainLayer);
        EXPECT_EQ(rain.forecastLimitNote(c.offset), c.rainNote);
        EXPECT_EQ(clouds.forecastLimitNote(c.offset), c.cloudNote);
        // Echo tops keep one fixed layer at each offset tested, even past the rain limit, and so
        // give no note.
        EXPECT_EQ(echo.layerForOffset(c.offset), QStringLiteral("nexrad-eet-900913-conus"));
        EXPECT_EQ(echo.forecastLimitNote(c.offset), std::nullopt);
    }
}

} // namespace
} // namespace qm
