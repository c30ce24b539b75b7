#include "presentation/weather_overlays/map_weather_overlays.h"

#include "core/preferences/preferences_store.h"
#include "data/auth/authenticated_http_client.h"
#include "data/weather_tiles/authenticated_wms_tile_provider.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_layers_panel.h"
#include "presentation/map/map_screen.h"
#include "presentation/outlook/forecast_controls_overlay.h"
#include "presentation/outlook/outlook_bloc.h"
#include "presentation/outlook/timeline_scrubber.h"
#include "presentation/weather_overlays/weather_overlay_legend.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::waitUntil;

class MapWeatherOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_server.on("GET", QStringLiteral("/api/v1/outlook/convective/all"), FakeHttpServer::Response::json(R"({"success": true, "data": {}})"));
        m_endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        m_endpoints.weatherApiHost = m_server.baseUrl();
        m_prefs.setDouble(QStringLiteral("map_latitude"), 39.0);
        m_prefs.setDouble(QStringLiteral("map_longitude"), -98.0);
        m_prefs.setDouble(QStringLiteral("map_zoom"), 6.0);
        m_host = std::make_unique<QWidget>();
        m_host->resize(900, 640);
        MapScreenServices services{m_network, m_cache, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr, &m_tokens};
        m_screen = new MapScreen(services, {}, m_host.get());
        m_screen->setGeometry(0, 0, 900, 640);
        m_host->show();
        ASSERT_TRUE(waitUntil([this] { return m_screen->mapView()->isReady() && !m_screen->charts().isLoading(); }));
        QCoreApplication::processEvents();
        m_overlays = m_screen->weatherOverlays();
        ASSERT_TRUE(m_overlays);
    }
    void TearDown() override
    {
        m_server.waitUntilQuiet();
        waitUntil([this] { return m_overlays->tileProvider().inFlight() == 0; }, 5000);
        m_host.reset();
        m_server.waitUntilQuiet();
    }
    QStringList overlayKeys() const
    {
        QStringList keys;
        for (const auto& layer : m_screen->inputs().features.weatherOverlays) {
            keys << layer->key();
        }
        return keys;
    }

    test::TempDir m_dir;
    ManualClock m_clock;
    FakeHttpServer m_server;
    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    TileNetwork m_network;
    TileImageCache m_cache;
    Endpoints m_endpoints;
    AuthenticatedHttpClient m_tokens{m_clock};
    std::unique_ptr<QWidget> m_host;
    MapScreen* m_screen = nullptr;
    MapWeatherOverlays* m_overlays = nullptr;
};

TEST_F(MapWeatherOverlaysTest, TheRegistryFillsTheLayersPanelWithLegendsAndNotes)
{
    const auto& overlays = m_screen->layers().overlays();
    ASSERT_EQ(overlays.size(), 7u);
    EXPECT_EQ(overlays.back().id, QStringLiteral("wind"));
    const MapOverlayInfo& rain = overlays[2];
    EXPECT_EQ(rain.id, QStringLiteral("rain"));
    EXPECT_TRUE(rain.forecastByLayerName);
    EXPECT_TRUE(rain.tiles);
    EXPECT_FALSE(overlays[3].tiles); // cloud base: drawn by the app
    EXPECT_EQ(rain.forecastLimitNote(1081), QStringLiteral("no forecast past +18h — layer hidden"));
    std::unique_ptr<QWidget> legend(rain.legend());
    ASSERT_TRUE(dynamic_cast<WeatherOverlayLegend*>(legend.get()));
    EXPECT_EQ(legend->objectName(), QStringLiteral("key_overlay_legend_rain"));

    m_screen->layers().toggleOverlay(QStringLiteral("rain"), true);
    EXPECT_EQ(m_cache.maxEntries(), 1256);
    auto* panel = m_screen->layersPanel();
    ASSERT_TRUE(waitUntil([panel] { return panel->findChild<QWidget*>(QStringLiteral("key_overlay_legend_rain")) != nullptr; }));
}

TEST_F(MapWeatherOverlaysTest, ForecastLayersFollowTheTimelineThroughTheOutlookHolder)
{
    EXPECT_FALSE(m_overlays->forecastControls() && m_overlays->forecastControls()->isVisible());
    m_screen->layers().toggleOverlay(QStringLiteral("rain"), true);
    EXPECT_EQ(overlayKeys(), QStringList{QStringLiteral("weather_overlay_rain_refd_0000#1")});
    ForecastControlsOverlay* controls = m_overlays->forecastControls();
    ASSERT_TRUE(controls && controls->isVisible());
    EXPECT_EQ(controls->timeline()->frameMinutes().back(), 1080);

    controls->timeline()->stepFrame(1);
    ASSERT_TRUE(waitUntil([this] { return m_overlays->outlooks().state().selectedForecastOffsetMinutes == 30; }));
    EXPECT_EQ(m_screen->layers().holders().forecastOffsetMinutes, 30);
    EXPECT_EQ(overlayKeys(), QStringList{QStringLiteral("weather_overlay_rain_refd_0030#1")});

    m_screen->layers().setForecastRadar(true);
    ASSERT_TRUE(waitUntil([this] { return m_screen->inputs().features.forecastRadar != nullptr; }));
    EXPECT_EQ(m_screen->inputs().features.forecastRadar->key(), QStringLiteral("forecast_radar_30_1"));
    EXPECT_EQ(controls->findChild<QWidget*>(QStringLiteral("key_timeline_status"))->property("text").toString(), QStringLiteral("Radar +0.5h"));

    m_screen->layers().setConvective(true);
    ASSERT_TRUE(waitUntil([this] { return m_overlays->outlooks().state().status == OutlookStatus::loaded; }));
    EXPECT_TRUE(controls->timeline()->frameMinutes().back() == 4320);
    EXPECT_TRUE(controls->legend());

    m_screen->layers().setForecastRadar(false);
    m_screen->layers().setConvective(false);
    m_screen->layers().toggleOverlay(QStringLiteral("rain"), false);
    EXPECT_FALSE(controls->isVisible());
    EXPECT_TRUE(overlayKeys().isEmpty());
}

TEST_F(MapWeatherOverlaysTest, RadarAndCloudTilesGoThroughTheProvider)
{
    m_screen->layers().setWeatherRadar(true);
    ASSERT_TRUE(m_screen->inputs().weatherTiles);
    EXPECT_TRUE(m_screen->inputs().weatherTiles->cacheKey().contains(QStringLiteral("/api/v1/radar/composite/{z}/{x}/{y}.png")));
    m_screen->layers().toggleOverlay(QStringLiteral("cloud_bases"), true);
    // No grid is resident yet: the server's tiles of the field stand alone.
    ASSERT_EQ(m_screen->inputs().features.cloudBases.size(), 1u);
    EXPECT_EQ(m_screen->inputs().features.cloudBases.front()->key(), QStringLiteral("cloud_vis_tiles_ceiling_0_1"));
    const auto layer = std::dynamic_pointer_cast<TileLayer>(m_screen->inputs().features.cloudBases.front());
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->provider()->cacheKey().contains(QStringLiteral("/api/v1/cloud-vis-tiles/ceiling/{z}/{x}/{y}.png?forecastHour=0")));
    EXPECT_EQ(layer->options().maxRetries, 0);
}

} // namespace
} // namespace qm
