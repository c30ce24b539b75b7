#include "core/preferences/preferences_store.h"
#include "data/auth/authenticated_http_client.h"
#include "presentation/tfr/tfr_bloc.h"
#include "support/fake_http_server.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/chart_selector.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_layer_error_indicator.h"
#include "presentation/map/map_screen.h"
#include "support/fake_position_source.h"
#include "support/mbtiles_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

// A map screen in a host window whose scope holds the session's location holder; positions are
// published straight into the holder.
class MapScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        m_source = nullptr;
        m_service = std::make_unique<LocationService>(m_clock, [this](QObject* parent) {
            m_source = new test::FakePositionSource(parent);
            m_source->answer = test::FakePositionSource::Answer::pending;
            return m_source;
        });
        m_location = std::make_unique<LocationBloc>(*m_service, m_clock);
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_scope = new HolderScope(m_host.get());
        m_scope->adopt(*m_location);
    }

    void TearDown() override
    {
        m_screen = nullptr;
        m_host.reset();
        m_location->close();
    }

    MapScreen* open(MapRouteArgs args = {}, AuthenticatedHttpClient* tokens = nullptr)
    {
        MapScreenServices services{m_network, m_cache, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr, tokens};
        m_screen = new MapScreen(services, args, m_host.get());
        m_screen->setGeometry(0, 0, 800, 600);
        m_host->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::waitUntil([this] { return m_screen->mapView()->isReady() && !m_screen->charts().isLoading(); }));
        QCoreApplication::processEvents();
        return m_screen;
    }

    MapCamera camera() const { return *m_screen->mapView()->camera(); }

    void publish(LatLng position, std::optional<double> speed = std::nullopt, std::optional<double> heading = std::nullopt)
    {
        LocationState state;
        state.status = LocationStatus::tracking;
        state.position = position;
        state.speed = speed;
        state.heading = heading;
        state.lastUpdate = m_clock.now();
        m_location->emit(state);
    }

    static MapRouteArgs at(double lat, double lng, std::optional<double> zoom)
    {
        MapRouteArgs args;
        args.initialLatitude = lat;
        args.initialLongitude = lng;
        args.initialZoom = zoom;
        return args;
    }

    test::TempDir m_dir;
    ManualClock m_clock;
    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    TileNetwork m_network;
    TileImageCache m_cache;
    Endpoints m_endpoints;
    test::FakePositionSource* m_source = nullptr;
    std::unique_ptr<LocationService> m_service;
    std::unique_ptr<LocationBloc> m_location;
    std::unique_ptr<QWidget> m_host;
    HolderScope* m_scope = nullptr;
    MapScreen* m_screen = nullptr;
};

TEST_F(MapScreenTest, OpenedAtAPointItShowsItAndNeitherTheSavedCameraNorTheFirstFixMovesIt)
{
    m_prefs.setDouble(QStringLiteral("map_latitude"), 40.0);
    m_prefs.setDouble(QStringLiteral("map_longitude"), -100.0);
    m_prefs.setDouble(QStringLiteral("map_zoom"), 12.0);
    open(at(47.5, -122.3, 9));
    EXPECT_NEAR(camera().center().latitude, 47.5, 1e-6);
    EXPECT_NEAR(camera().center().longitude, -122.3, 1e-6);
    EXPECT_DOUBLE_EQ(camera().zoom(), 9);
    publish({45.0, -110.0});
    EXPECT_NEAR(camera().center().latitude, 47.5, 1e-6);
    EXPECT_GT(m_source ? m_source->requests + m_source->starts : 0, 0) << "tracking was asked for";
}

TEST_F(MapScreenTest, ASavedCameraWithoutZoomOpensAtSixAndTheFirstFixCentresOnce)
{
    m_prefs.setDouble(QStringLiteral("map_latitude"), 40.0);
    m_prefs.setDouble(QStringLiteral("map_longitude"), -100.0);
    open();
    EXPECT_NEAR(camera().center().latitude, 40.0, 1e-6);
    EXPECT_DOUBLE_EQ(camera().zoom(), 6);
    publish({45.0, -110.0});
    EXPECT_NEAR(camera().center().latitude, 45.0, 1e-6);
    EXPECT_DOUBLE_EQ(camera().zoom(), 6);
    publish({46.0, -111.0});
    EXPECT_NEAR(camera().center().latitude, 45.0, 1e-6) << "later fixes do not re-centre";
}

TEST_F(MapScreenTest, FollowBringsTheCameraBackAfterADrag)
{
    open(at(47.5, -122.3, 9));
    publish({47.0, -122.0});
    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("map_follow_button")), Qt::LeftButton);
    EXPECT_TRUE(m_screen->isFollowing());
    m_screen->mapView()->move({30.0, -90.0}, 11);
    publish({47.1, -122.1});
    EXPECT_NEAR(camera().center().latitude, 47.1, 1e-6);
    EXPECT_DOUBLE_EQ(camera().zoom(), 11) << "at the zoom the pilot chose";
}

TEST_F(MapScreenTest, TrackUpTurnsOnlyAboveHalfAMetrePerSecond)
{
    open(at(47.5, -122.3, 9));
    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("map_orientation_button")), Qt::LeftButton);
    ASSERT_EQ(m_screen->orientation(), MapOrientation::trackUp);
    publish({47.5, -122.3}, 0.5, 90);
    EXPECT_DOUBLE_EQ(std::fmod(camera().rotation() + 360, 360), 0);
    publish({47.5, -122.3}, 0.51, 90);
    EXPECT_NEAR(std::fmod(camera().rotation() + 360, 360), 270, 1e-6);
    // trackUp -> free keeps the rotation; free -> northUp turns back to north.
    auto* button = m_screen->findChild<QToolButton*>(QStringLiteral("map_orientation_button"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_NEAR(std::fmod(camera().rotation() + 360, 360), 270, 1e-6);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(std::fmod(camera().rotation() + 360, 360), 0);
}

TEST_F(MapScreenTest, TwoCameraChangesWithinHalfASecondSaveOnceTheLaterOne)
{
    open(at(47.5, -122.3, 9));
    m_clock.advance(1000);
    m_prefs.remove(QStringLiteral("map_latitude"));
    m_screen->mapView()->move({40.0, -100.0}, 7);
    m_clock.advance(400);
    m_screen->mapView()->move({41.0, -101.0}, 8);
    m_clock.advance(400);
    EXPECT_FALSE(m_prefs.getDouble(QStringLiteral("map_latitude")));
    m_clock.advance(100);
    EXPECT_NEAR(m_prefs.getDouble(QStringLiteral("map_latitude")).value_or(0), 41.0, 1e-6);
    EXPECT_NEAR(m_prefs.getDouble(QStringLiteral("map_zoom")).value_or(0), 8.0, 1e-6);
}

TEST_F(MapScreenTest, DisposalSavesNothingAndLeavesTheSessionHoldersOpen)
{
    open(at(47.5, -122.3, 9));
    m_clock.advance(1000);
    m_prefs.remove(QStringLiteral("map_latitude"));
    m_screen->mapView()->move({40.0, -100.0}, 7);
    delete m_screen;
    m_screen = nullptr;
    m_clock.advance(1000);
    EXPECT_FALSE(m_prefs.getDouble(QStringLiteral("map_latitude")));
    EXPECT_FALSE(m_location->isClosed());
}

TEST_F(MapScreenTest, TheSameAirportAskedTwiceIsAddedOnceAndShownBetweenZoomEightAndFourteen)
{
    open(at(47.5, -122.3, 5));
    QSignalSpy added(m_screen, &MapScreen::addAirportRequested);
    MapRouteArgs args;
    args.addAirport = QStringLiteral("KPAE");
    args.airportLatitude = 47.9;
    args.airportLongitude = -122.28;
    m_screen->setRouteArgs(args);
    m_screen->setRouteArgs(args);
    EXPECT_EQ(added.count(), 1);
    EXPECT_NEAR(camera().center().latitude, 47.9, 1e-6);
    EXPECT_DOUBLE_EQ(camera().zoom(), 8);
    args.addAirport = QStringLiteral("KBFI");
    m_screen->setRouteArgs(args);
    EXPECT_EQ(added.count(), 2);
}

TEST_F(MapScreenTest, LayersAndChartPanelsCloseEachOther)
{
    open();
    auto* layers = m_screen->findChild<QToolButton*>(QStringLiteral("key_map_layers_button"));
    auto* charts = m_screen->findChild<QToolButton*>(QStringLiteral("map_charts_button"));
    QTest::mouseClick(charts, Qt::LeftButton);
    EXPECT_TRUE(m_screen->isChartSelectorOpen());
    QTest::mouseClick(layers, Qt::LeftButton);
    EXPECT_TRUE(m_screen->isLayerSelectorOpen());
    EXPECT_FALSE(m_screen->isChartSelectorOpen());
    QTest::mouseClick(m_screen->findChild<QWidget*>(QStringLiteral("map_panel_catcher")), Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_FALSE(m_screen->isLayerSelectorOpen());
}

TEST_F(MapScreenTest, AMissingSavedChartFallsBackToTheStreetMapAndShowsGreyedWithItsDownloadSymbol)
{
    m_prefs.setString(QStringLiteral("selected_chart_type"), QStringLiteral("ifr_high"));
    open();
    EXPECT_EQ(m_screen->charts().selectedKey(), QStringLiteral("base_map"));
    EXPECT_FALSE(m_screen->findChild<QWidget*>(QStringLiteral("map_loading_veil"))->isVisible());
    auto* option = m_screen->findChild<QPushButton*>(QStringLiteral("chart_option_ifr_high"));
    ASSERT_NE(option, nullptr);
    EXPECT_FALSE(option->isEnabled());
    EXPECT_NE(option->findChild<QWidget*>(QStringLiteral("chart_option_download")), nullptr);
    EXPECT_EQ(m_prefs.getString(QStringLiteral("selected_chart_type")), QStringLiteral("ifr_high"))
        << "the load leaves the stored choice as it is";
}

TEST_F(MapScreenTest, ChoosingIfrLowAtZoomThirteenOverAFileEndingAtElevenMovesTheCameraToEleven)
{
    const QString charts = QDir(m_dir.path()).filePath(QStringLiteral("charts"));
    QDir().mkpath(charts);
    test::writeMbtiles(QDir(charts).filePath(QStringLiteral("ifr_low.mbtiles")), {},
        {{QStringLiteral("minzoom"), QStringLiteral("5")}, {QStringLiteral("maxzoom"), QStringLiteral("11")}});
    open(at(47.5, -122.3, 13));
    m_screen->charts().switchTo(QStringLiteral("ifr_low"));
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->charts().selectedKey() == QStringLiteral("ifr_low"); }));
    EXPECT_DOUBLE_EQ(camera().zoom(), 11);
    EXPECT_EQ(m_prefs.getString(QStringLiteral("selected_chart_type")), QStringLiteral("ifr_low"));
    QStringList keys;
    for (const auto& layer : m_screen->mapView()->layers()) {
        keys << layer->key();
    }
    EXPECT_TRUE(keys.contains(QStringLiteral("chart_ifr_low")));
    EXPECT_TRUE(keys.contains(QStringLiteral("chart_bg_ifr_low")));
}

TEST_F(MapScreenTest, AChartWhoseFileIsGoneFallsBackToTheStreetMapAndStoresIt)
{
    const QString charts = QDir(m_dir.path()).filePath(QStringLiteral("charts"));
    QDir().mkpath(charts);
    const QString file = QDir(charts).filePath(QStringLiteral("vfr_sectionals.mbtiles"));
    test::writeMbtiles(file, {}, {});
    open();
    ASSERT_EQ(m_screen->charts().availableCharts().size(), 1u);
    QFile::remove(file);
    m_screen->charts().switchTo(QStringLiteral("vfr_sectionals"));
    ASSERT_TRUE(test::waitUntil([this] { return m_prefs.getString(QStringLiteral("selected_chart_type")) == QStringLiteral("base_map"); }));
    EXPECT_EQ(m_screen->charts().selectedKey(), QStringLiteral("base_map"));
    EXPECT_FALSE(m_screen->charts().isLoading());
}

TEST_F(MapScreenTest, TheErrorChipOpensTheLayersPanelAndHidesWhileItIsOpen)
{
    open();
    m_screen->updateInputs([](MapLayerInputs& in) { in.switches.showWeatherRadar = true; });
    MapLayerHealth health;
    health.erroredOverlays = {QStringLiteral("weather_radar")};
    m_screen->setLayerHealth(health);
    auto* chip = m_screen->findChild<MapLayerErrorIndicator*>(QStringLiteral("key_map_layer_error_indicator"));
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), QStringLiteral("Weather Radar failed"));
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(10, chip->height() / 2));
    EXPECT_TRUE(m_screen->isLayerSelectorOpen());
    EXPECT_FALSE(chip->isVisible());
    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("key_map_layers_button")), Qt::LeftButton);
    EXPECT_TRUE(chip->isVisible()) << "back when the panel closes while the failure lasts";
}

TEST_F(MapScreenTest, TheVeilCoversTheMapUntilTheChartsHaveLoaded)
{
    const QString charts = QDir(m_dir.path()).filePath(QStringLiteral("charts"));
    QDir().mkpath(charts);
    test::writeMbtiles(QDir(charts).filePath(QStringLiteral("ifr_low.mbtiles")), {}, {});
    m_prefs.setString(QStringLiteral("selected_chart_type"), QStringLiteral("ifr_low"));
    MapScreenServices services{m_network, m_cache, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr};
    auto* screen = new MapScreen(services, {}, m_host.get());
    auto* veil = screen->findChild<QWidget*>(QStringLiteral("map_loading_veil"));
    EXPECT_TRUE(veil->isVisibleTo(screen));
    ASSERT_TRUE(test::waitUntil([screen] { return !screen->charts().isLoading(); }));
    EXPECT_FALSE(veil->isVisibleTo(screen));
    m_clock.advance(MapScreen::kWeatherRefreshMs * 2); // the refresh with nothing to load does nothing
    delete screen;
}

TEST(MapChartControllerTest, TileQualityFollowsTheZoom)
{
    EXPECT_EQ(MapChartController::calculateMinNativeZoom(5, 12, 9.0), 12);
    EXPECT_EQ(MapChartController::calculateMinNativeZoom(5, 12, 12), 12);
    EXPECT_EQ(MapChartController::calculateMinNativeZoom(5, 12, 7.0), 11);
    EXPECT_EQ(MapChartController::calculateMinNativeZoom(5, 12, 8.99), 11);
    EXPECT_EQ(MapChartController::calculateMinNativeZoom(5, 12, 6.99), 10);
    EXPECT_EQ(MapChartController::calculateMinNativeZoom(11, 12, 4), 11);
    EXPECT_EQ(MapChartController::calculateMinNativeZoom(5, 11, 6), 10);
}

TEST_F(MapScreenTest, TheTfrLayerRestoredOnLoadsTheScreensOwnHolderAndATfrOpensItsSheet)
{
    test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    server.on("GET", "/api/v1/tfrs", test::FakeHttpServer::Response::json(R"({"success": true, "data": [{"notamNumber": "5/1234",
        "tfrType": "SPECIAL", "effectiveDate": "2023-11-14T00:00:00Z", "expireDate": "2023-11-16T00:00:00Z",
        "radiusNm": 3, "centerLat": 47.5, "centerLon": -122.3, "city": "Seattle", "state": "WA"}]})"));
    m_endpoints.weatherApiHost = server.baseUrl();
    AuthenticatedHttpClient tokens(m_clock);
    m_prefs.setBool(QStringLiteral("show_tfrs"), true);
    open(at(47.5, -122.3, 9), &tokens);

    ASSERT_TRUE(m_screen->tfrs());
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->tfrs()->state().status == TfrStatus::loaded; }));
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/v1/tfrs")), 1);
    ASSERT_TRUE(m_screen->inputs().tfrs);
    ASSERT_EQ(m_screen->inputs().tfrs->size(), 1u);
    EXPECT_TRUE(m_screen->tfrs()->isRefreshRunning());
    auto* box = m_screen->findChild<QCheckBox*>(QStringLiteral("map_switch_show_tfrs"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());

    m_screen->showTfrDetail(m_screen->inputs().tfrs->front());
    auto* sheet = m_host->findChild<QWidget*>(QStringLiteral("tfr_detail_sheet"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("tfr_detail_line_0"))->text(), QStringLiteral("Seattle, WA"));
}

} // namespace
} // namespace qm
