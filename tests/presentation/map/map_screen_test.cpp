#include "core/preferences/preferences_store.h"
#include "data/auth/authenticated_http_client.h"
#include "presentation/tfr/tfr_bloc.h"
#include "data/aviation/database_helper.h"
#include "platform/map/marker_layer.h"
#include "support/fake_http_server.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/chart_selector.h"
#include "presentation/map/layer_toggle_row.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_layers_panel.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_layer_error_indicator.h"
#include "presentation/map/map_screen.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/map/map_waypoint_search.h"
#include "presentation/route/waypoint_result_tile.h"
#include "presentation/route/waypoint_search_content.h"
#include "support/detection_airports.h"
#include "support/fake_waypoint_sources.h"
#include "support/log_capture.h"
#include "support/fake_position_source.h"
#include "support/mbtiles_fixture.h"
#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineF>
#include <QLineEdit>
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

// The own aircraft's feed: a follow pressed without a fix asks the platform for positions again
// and follows nothing; the fixes that come are kept as the track the layers draw.
TEST_F(MapScreenTest, FollowWithoutAFixAsksForPositionsAgainAndTheFixesFlownBecomeTheTrack)
{
    open(at(47.5, -122.3, 9));
    // The permission probe gets no answer in time: nothing was refused, so tracking starts.
    m_clock.advance(LocationService::kPermissionProbeTimeoutMs + 1'000);
    ASSERT_TRUE(test::waitUntil([this] { return m_location->state().status == LocationStatus::tracking; }));
    ASSERT_TRUE(m_source);
    const int starts = m_source->starts;
    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("map_follow_button")), Qt::LeftButton);
    EXPECT_FALSE(m_screen->isFollowing());
    EXPECT_TRUE(test::waitUntil([&] { return m_source->starts > starts; })) << "the position was asked for again";

    publish({47.0, -122.0});
    m_clock.advance(TrackHistory::minIntervalMs);
    publish({47.01, -122.0});
    ASSERT_TRUE(m_screen->inputs().track);
    EXPECT_EQ(m_screen->inputs().track->positions(), (std::vector<LatLng>{{47.0, -122.0}, {47.01, -122.0}}));
}

TEST_F(MapScreenTest, AFollowedAircraftStaysOnTheOpenGroundWhenPanelsCoverTheCentre)
{
    // A narrow window: the route panel and its figures hang over the map's centre.
    m_host->resize(400, 800);
    open(at(47.5, -122.3, 9));
    m_screen->setGeometry(0, 0, 400, 800);
    publish({47.0, -122.0});
    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("map_follow_button")), Qt::LeftButton);
    ASSERT_TRUE(m_screen->isFollowing());
    const QPointF centre(200, 400);
    EXPECT_LT(QLineF(camera().latLngToScreen({47.0, -122.0}), centre).length(), 1.0);

    auto* panel = new QWidget(m_screen);
    panel->setGeometry(12, 12, 376, 430);
    panel->show();
    m_screen->setRoutePanel(panel);
    const QRect open = m_screen->openArea();
    ASSERT_FALSE(open.contains(centre.toPoint())) << "the panel covers the centre";
    for (const LatLng& fix : {LatLng{47.0, -122.0}, LatLng{47.1, -122.1}}) {
        publish(fix);
        const QPointF seen = camera().latLngToScreen(fix);
        EXPECT_TRUE(open.adjusted(0, 40, 0, -40).contains(seen.toPoint())) << seen.x() << "," << seen.y();
        EXPECT_NEAR(seen.x(), centre.x(), 1.0);
    }
    // Track up turns the map about the aircraft where it is shown.
    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("map_orientation_button")), Qt::LeftButton);
    ASSERT_EQ(m_screen->orientation(), MapOrientation::trackUp);
    publish({47.2, -122.2}, 60, 90);
    EXPECT_NEAR(std::fmod(camera().rotation() + 360, 360), 270, 1e-6);
    EXPECT_TRUE(open.adjusted(0, 40, 0, -40).contains(camera().latLngToScreen({47.2, -122.2}).toPoint()));

    // With the panel gone the aircraft is back at the centre at once.
    m_screen->setRoutePanel(nullptr);
    panel->hide();
    EXPECT_LT(QLineF(camera().latLngToScreen({47.2, -122.2}), centre).length(), 1.0);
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

TEST_F(MapScreenTest, AnAirportAskedForWithoutAPositionIsLookedUpByItsIdentifier)
{
    test::TempDir aviationDir;
    test::buildDetectionAirports(aviationDir.path());
    DatabaseHelper aviation(aviationDir.path());
    MapScreenServices services{m_network, m_cache, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr, nullptr};
    services.aviation = &aviation;
    m_screen = new MapScreen(services, at(47.5, -122.3, 5), m_host.get());
    m_screen->setGeometry(0, 0, 800, 600);
    m_host->show();
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->mapView()->isReady() && !m_screen->charts().isLoading(); }));
    QSignalSpy added(m_screen, &MapScreen::addAirportRequested);

    MapRouteArgs args;
    args.addAirport = QStringLiteral("kpao");
    m_screen->setRouteArgs(args);
    ASSERT_TRUE(test::waitUntil([&] { return added.count() == 1; }));
    EXPECT_EQ(added.first().at(0).toString(), QStringLiteral("KPAO"));
    const LatLng position = added.first().at(1).value<LatLng>();
    EXPECT_NEAR(position.latitude, 37.4611, 1e-9);
    EXPECT_NEAR(position.longitude, -122.1150, 1e-9);
    EXPECT_NEAR(camera().center().latitude, 37.4611, 1e-6);
    EXPECT_DOUBLE_EQ(camera().zoom(), 8);

    // An identifier the database doesn't know adds nothing and says so in the log.
    test::LogCapture log;
    args.addAirport = QStringLiteral("KZZZ");
    m_screen->setRouteArgs(args);
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("not found: KZZZ")); }));
    EXPECT_EQ(added.count(), 1);
    delete m_screen;
    m_screen = nullptr;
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

// A dark map with no chart says why and where to get one; once a chart is installed, or while the
// "Get started" card already asks for a download, it says nothing.
TEST_F(MapScreenTest, WithNoChartInstalledTheMapSaysSoAndOffersDataManagement)
{
    open();
    ASSERT_TRUE(test::waitUntil([this] { return !m_screen->charts().isLoading(); }));
    auto* note = m_screen->findChild<QWidget*>(QStringLiteral("key_map_no_chart"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(m_screen));
    EXPECT_TRUE(m_screen->openArea().contains(note->geometry())) << "clear of the strip and the status bar";
    EXPECT_NE(note->findChild<QPushButton*>(QStringLiteral("key_map_no_chart_button")), nullptr);

    auto* getStarted = new QWidget(m_screen);
    getStarted->setObjectName(QStringLiteral("key_map_get_started"));
    getStarted->show();
    m_screen->placeNoChartNote();
    EXPECT_FALSE(note->isVisibleTo(m_screen)) << "one card asks for a download, not two";
    delete getStarted;

    // A route panel across the top of a wide window keeps the note below it.
    auto* panel = new QWidget(m_screen);
    panel->setGeometry(8, 8, m_screen->width() - 80, 240);
    panel->show();
    m_screen->setRoutePanel(panel);
    ASSERT_TRUE(note->isVisibleTo(m_screen));
    EXPECT_FALSE(note->geometry().intersects(panel->geometry()));
    m_screen->setRoutePanel(nullptr);
    delete panel;

    const QString charts = QDir(m_dir.path()).filePath(QStringLiteral("charts"));
    QDir().mkpath(charts);
    test::writeMbtiles(QDir(charts).filePath(QStringLiteral("vfr_sectionals.mbtiles")), {}, {});
    m_screen->charts().refresh();
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->charts().availableCharts().size() == 1; }));
    ASSERT_TRUE(test::waitUntil([this] { return !m_screen->charts().isLoading(); }));
    EXPECT_FALSE(note->isVisibleTo(m_screen));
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
    auto* row = m_screen->layersPanel()->findChild<LayerToggleRow*>(QStringLiteral("overlay_toggle_TFRs"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->value());
    EXPECT_EQ(m_screen->layers().tfrHealth(), LayerHealth::ok) << "the holder's state reaches the layer's health";

    // A tap inside the TFR's circle opens its sheet through the tap dispatch.
    m_screen->taps().onMapTap({47.5, -122.3});
    auto* sheet = m_host->findChild<QWidget*>(QStringLiteral("tfr_detail_sheet"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("tfr_detail_line_0"))->text(), QStringLiteral("Seattle, WA"));
}

TEST_F(MapScreenTest, ATrafficTapWaitsForTheRegistrySoACallSignStillShowsItsRegistration)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("registry")));
    test::buildSqliteFile(m_dir.filePath(QStringLiteral("registry/registry.db")), QStringLiteral(R"(
        CREATE TABLE aircraft_registry (icao24 INTEGER, n_number TEXT, registrant, mfr TEXT, model TEXT,
                                        type_aircraft TEXT, year_mfr INTEGER, registrant_type TEXT);
        INSERT INTO aircraft_registry VALUES (10597059, '172SP', 'SKYHAWK FLYERS LLC', 'CESSNA', '172S ', '4', 2005, '3');
    )"));
    open(at(47.5, -122.3, 9));
    Traffic target;
    target.icaoAddress = QStringLiteral("A1B2C3");
    target.callsign = QStringLiteral("SKY12");
    target.position = {47.5, -122.3};
    target.altitude = 3000;
    m_screen->updateInputs([&target](MapLayerInputs& in) {
        in.switches.showTraffic = true;
        in.traffic.interpolatedActiveTraffic = {target};
    });
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->mapView()->layer(QStringLiteral("traffic")) != nullptr; }));
    const auto* traffic = dynamic_cast<const MarkerLayer*>(m_screen->mapView()->layer(QStringLiteral("traffic")).get());
    ASSERT_TRUE(traffic);
    ASSERT_EQ(traffic->markers().size(), 1u);
    traffic->markers().front().onTap();

    ASSERT_TRUE(test::waitUntil([this] { return m_host->findChild<QWidget*>(QStringLiteral("traffic_details_sheet")) != nullptr; }));
    auto* details = m_host->findChild<QWidget*>(QStringLiteral("traffic_details_sheet"));
    auto* registration = details->findChild<QWidget*>(QStringLiteral("traffic_card_registration"));
    ASSERT_TRUE(registration) << "a target that sends a call sign is looked up all the same";
    EXPECT_EQ(registration->findChild<QLabel*>(QStringLiteral("value"))->text(), QStringLiteral("N172SP"));
    EXPECT_TRUE(details->findChild<QWidget*>(QStringLiteral("traffic_card_owner")));
    auto* sheet = m_host->findChild<AdaptiveSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->options().dialogMaxWidth, 500);
    EXPECT_EQ(sheet->options().dialogMaxHeight, 600);
}

TEST_F(MapScreenTest, SigmetAndPirepDetailsOpenAsDialogsOfFiveHundredBySixHundred)
{
    open(at(47.5, -122.3, 9));
    Sigmet sigmet;
    sigmet.rawText = QStringLiteral("SIGMET TURB");
    sigmet.sigmetType = QStringLiteral("SIGMET");
    sigmet.hazard = QStringLiteral("TURB");
    sigmet.validFrom = m_clock.now().addSecs(-600);
    sigmet.validTo = m_clock.now().addSecs(3600);
    Pirep pirep;
    pirep.rawText = QStringLiteral("UA /OV SEA/TM 1800/FL080/TP C172/TB LGT");
    pirep.receiptTime = m_clock.now();
    for (const auto& show : std::vector<std::function<void()>>{[&] { m_screen->showSigmetDetail(sigmet); },
                                                               [&] { m_screen->showPirepDetail(pirep); }}) {
        show();
        auto* sheet = m_host->findChild<AdaptiveSheet*>();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->form(), AdaptiveSheet::Form::dialog);
        EXPECT_EQ(sheet->options().dialogMaxWidth, 500);
        EXPECT_EQ(sheet->options().dialogMaxHeight, 600);
        delete sheet;
    }
}

TEST_F(MapScreenTest, TheMapsOwnWeatherHolderFeedsTheMetarPillsAndSigmetsAndATapOpensTheMetar)
{
    test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    Metar metar;
    metar.stationId = QStringLiteral("KSEA");
    metar.rawText = QStringLiteral("KSEA 141753Z 18010KT 10SM FEW050 12/04 A3012");
    metar.observationTime = m_clock.now().addSecs(-600);
    metar.flightCategory = FlightCategory::vfr;
    metar.location = {47.45, -122.31};
    const auto answer = [](const QJsonArray& data) {
        return test::FakeHttpServer::Response::json(
            QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}}).toJson());
    };
    server.on("GET", "/api/v1/metar/nearest", answer(QJsonArray{metar.toJson()}));
    server.on("GET", "/api/v1/metar", answer(QJsonArray{metar.toJson()}));
    server.on("GET", "/api/v1/winds", answer({}));
    Sigmet sigmet;
    sigmet.rawText = QStringLiteral("SIGMET TURB");
    sigmet.validFrom = m_clock.now().addSecs(-600);
    sigmet.validTo = m_clock.now().addSecs(3600);
    sigmet.sigmetType = QStringLiteral("SIGMET");
    sigmet.hazard = QStringLiteral("TURB");
    sigmet.geometry = QJsonDocument::fromJson(
        R"({"type": "Polygon", "coordinates": [[[-123, 47], [-123, 48], [-121, 48], [-123, 47]]]})").object();
    server.on("GET", "/api/v1/sigmets", answer(QJsonArray{sigmet.toJson()}));
    m_endpoints.weatherApiHost = server.baseUrl();
    AuthenticatedHttpClient tokens(m_clock);
    DatabaseHelper database(m_dir.path());
    m_prefs.setString(QStringLiteral("metar_overlay_type"), QStringLiteral("flightCategories"));
    m_prefs.setBool(QStringLiteral("show_sigmets"), true);
    MapScreenServices services{m_network, m_cache, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr, &tokens, nullptr, &database};
    m_screen = new MapScreen(services, at(47.45, -122.31, 9), m_host.get());
    m_screen->setGeometry(0, 0, 800, 600);
    m_host->show();
    ASSERT_TRUE(test::waitUntil([this] { return m_screen->mapView()->isReady() && !m_screen->charts().isLoading(); }));

    // The restored overlay asks the visible area's METARs and the switch the SIGMETs; both reach
    // the layers from the screen's own holder.
    ASSERT_TRUE(test::waitUntil([this] {
        const auto* pills = dynamic_cast<const MarkerLayer*>(m_screen->inputs().features.metars.get());
        return pills && !pills->markers().empty() && m_screen->inputs().sigmets && !m_screen->inputs().sigmets->empty();
    }));
    const auto* pills = dynamic_cast<const MarkerLayer*>(m_screen->inputs().features.metars.get());
    EXPECT_EQ(pills->markers().size(), 1u);
    EXPECT_EQ(m_screen->inputs().sigmets->front().hazard, QStringLiteral("TURB"));
    EXPECT_EQ(m_screen->layers().metarHealth(), LayerHealth::ok);
    EXPECT_EQ(m_screen->layers().sigmetHealth(), LayerHealth::ok);

    // A pill's tap opens the station's METAR.
    ASSERT_TRUE(pills->markers().front().onTap);
    pills->markers().front().onTap();
    EXPECT_TRUE(test::waitUntil([this] { return m_host->findChild<QWidget*>(QStringLiteral("metar_sheet")) != nullptr; }));

    // Turning the overlay off takes the pills away.
    m_screen->layers().setMetarOverlay(false);
    EXPECT_FALSE(m_screen->inputs().features.metars);
    server.waitUntilQuiet();
}

TEST_F(MapScreenTest, TheSearchButtonFindsAPlaceAndTheMapMovesThereAtZoomTenWithoutFollowing)
{
    test::FakeWaypointWorld world;
    world.airports = {test::FakeWaypointWorld::airport("SFO", "KSFO", "San Francisco Intl", {37.6190, -122.3748})};
    open(at(47.45, -122.31, 6));
    new MapWaypointSearch(*m_screen, [&world] { return world.service(); }, m_clock);
    auto* button = m_screen->findChild<QToolButton*>(QStringLiteral("map_search_button"));
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_FALSE(button->toolTip().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);

    auto* content = m_host->findChild<WaypointSearchContent*>();
    ASSERT_TRUE(content);
    QTest::keyClicks(content->searchBox(), QStringLiteral("KSFO"));
    m_clock.advance(WaypointSearchContent::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([&] { return !content->isSearching() && content->findChild<WaypointResultTile*>(); }));
    QTest::mouseClick(content->findChild<WaypointResultTile*>(QStringLiteral("waypoint_result_airport_KSFO")), Qt::LeftButton);

    ASSERT_TRUE(test::waitUntil([this] { return std::abs(camera().center().latitude - 37.6190) < 1e-6; }));
    EXPECT_NEAR(camera().center().longitude, -122.3748, 1e-6);
    EXPECT_DOUBLE_EQ(camera().zoom(), MapWaypointSearch::kChosenPlaceZoom);
    world.holding = false;
    world.gate.open();
}

TEST_F(MapScreenTest, FuelPricesOfTheDirectoryShowAsMarkersAtTheirAirportsWhileTheSwitchIsOn)
{
    open(at(47.45, -122.31, 9));
    QStringList askedFuels;
    m_screen->connectLayers([&askedFuels](MapLayerConnections& connections) {
        connections.cheapestFuelPrices = [&askedFuels](QString fuel) -> QCoro::Task<QHash<QString, double>> {
            askedFuels << fuel;
            co_return QHash<QString, double>{{QStringLiteral("KSEA"), 6.49}, {QStringLiteral("KBFI"), 6.19},
                                             {QStringLiteral("XNOWHERE"), 1.0}};
        };
        connections.airportLocations = [](QSet<QString>) -> QCoro::Task<QHash<QString, LatLng>> {
            co_return QHash<QString, LatLng>{{QStringLiteral("KSEA"), {47.45, -122.31}}, {QStringLiteral("KBFI"), {47.53, -122.30}}};
        };
    });
    m_screen->layers().setFuelPrices(true);
    ASSERT_TRUE(test::waitUntil([this] {
        const auto* prices = dynamic_cast<const MarkerLayer*>(m_screen->inputs().features.fuelPrices.get());
        return prices && prices->markers().size() == 2;
    }));
    // An airport the database can't place has no marker; the others stand at their airports.
    const auto* prices = dynamic_cast<const MarkerLayer*>(m_screen->inputs().features.fuelPrices.get());
    EXPECT_EQ(prices->markers()[0].position, (LatLng{47.53, -122.30}));
    EXPECT_EQ(prices->markers()[1].position, (LatLng{47.45, -122.31}));
    EXPECT_EQ(askedFuels, QStringList{m_screen->layers().settings().fuelPriceType});
    EXPECT_TRUE(m_screen->inputs().switches.showFuelPrices);

    m_screen->layers().setFuelPrices(false);
    EXPECT_FALSE(m_screen->inputs().switches.showFuelPrices);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST_F(MapScreenTest, ARightClickOpensTheAddWaypointSheetAndTheLayersButtonThePanel)
{
    open(at(47.5, -122.3, 9));
    std::optional<AddWaypointSheetRequest> request;
    m_screen->connectSheets([&request](MapSheetConnections& sheets) {
        sheets.loadNearbyAirports = [](double, double, double) {};
        sheets.showAddWaypointSheet = [&request](QWidget*, AddWaypointSheetRequest r) { request = std::move(r); };
    });
    QTest::mouseClick(m_screen->mapView(), Qt::RightButton, {}, QPoint(400, 300));
    ASSERT_TRUE(request);
    EXPECT_NEAR(request->point.latitude, 47.5, 0.01);
    EXPECT_NEAR(request->point.longitude, -122.3, 0.01);
    EXPECT_TRUE(request->nearby.loading);

    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("key_map_layers_button")), Qt::LeftButton);
    ASSERT_TRUE(m_screen->layersPanel()->isVisible());
    QCoreApplication::processEvents();
    auto* terrain = m_screen->layersPanel()->findChild<QWidget*>(QStringLiteral("overlay_toggle_Terrain"));
    ASSERT_TRUE(terrain);
    QTest::mouseClick(terrain, Qt::LeftButton, {}, QPoint(terrain->width() / 2, terrain->height() / 2));
    EXPECT_TRUE(m_screen->inputs().switches.showTerrain) << "the map follows the switch at once";
    EXPECT_EQ(m_prefs.getBool(QStringLiteral("show_terrain")), true);
    QTest::keyClick(m_screen, Qt::Key_Escape);
    EXPECT_FALSE(m_screen->layersPanel()->isVisible()) << "Escape closes the panel";
}

} // namespace
} // namespace qm
