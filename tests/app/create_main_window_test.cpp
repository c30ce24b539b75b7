#include "app/app_services.h"
#include "app/create_main_window.h"
#include "core/preferences/preferences_store.h"
#include "presentation/map/map_tap_handler.h"
#include "data/adsb/gdl90_service.h"
#include "presentation/adsb/adsb_settings_screen.h"
#include "presentation/adsb/traffic_bloc.h"
#include "app/create_root_view.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/quillmarsh_app.h"
#include "presentation/common/app_router.h"
#include "presentation/settings/settings_account_header.h"
#include "presentation/settings/settings_screen.h"
#include "data/charts/chart_tile_manager.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_layer.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/common/main_window.h"
#include "presentation/common/holder_scope.h"
#include "presentation/downloads/background_download_indicator.h"
#include "presentation/downloads/data_bloc.h"
#include "presentation/downloads/data_management_screen.h"
#include "presentation/downloads/map_aviation_data_cta.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/sync/sync_status_indicator.h"
#include "presentation/waypoints/map_user_waypoints.h"
#include "presentation/airport/map_airport_holders.h"
#include "presentation/airport/plates_screen.h"
#include "presentation/weather/weather_bloc.h"
#include <QLineEdit>
#include "core/di/service_container.h"
#include "data/share/share_service.h"
#include "platform/share/share_exception.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/share/share_sheet.h"
#include "support/app_data_dir_test.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/mbtiles_fixture.h"
#include "support/run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <typeindex>

#include "support/fake_wake_lock.h"

#include "presentation/common/route_table.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

QCoro::Task<void> shareWaypointText(ShareService* share, bool* done)
{
    QCoro::Task<void> shared = share->shareText(QStringLiteral("KPAO 37.4611 -122.1150"), QStringLiteral("Quillmarsh waypoint Home"));
    co_await std::move(shared);
    *done = true;
}

class CreateMainWindowTest : public test::AppDataDirTest {
protected:
    void SetUp() override
    {
        AppDataDirTest::SetUp();
        ASSERT_TRUE(m_server.start());
        Endpoints endpoints;
        endpoints.streetMapTiles = m_server.baseUrl() + QStringLiteral("/osm/{z}/{x}/{y}.png");
        endpoints.backendUrl = m_server.baseUrl();
        endpoints.reachabilityProbeHost = QStringLiteral("127.0.0.1");
        AppServices::Platform platform{[] { return std::make_unique<test::FakeMonitor>(); },
            [] { return std::make_unique<test::FakeResolver>(); },
            [] { return std::make_unique<test::FakeWakeLock>(); }, {}};
        m_services = std::make_unique<AppServices>(endpoints, dir().path(), Clock::system(), std::move(platform));
    }

    void TearDown() override
    {
        m_services.reset();
        AppDataDirTest::TearDown();
    }

    static QStringList layerKeys(const MapView& map)
    {
        QStringList keys;
        for (const auto& layer : map.layers()) {
            keys << layer->key();
        }
        return keys;
    }

    // The map asks the session's preferences holder for its units; its first load from the
    // backend ends before the window goes, so no request is left waiting.
    // Its load is followed by the first poll of its live query; both are answered before the
    // window goes.
    void settle(MainWindow& window)
    {
        ASSERT_TRUE(test::waitUntil([&window] {
            auto* prefs = window.sessionScope()->isMade<PreferencesBloc>() ? window.sessionScope()->local<PreferencesBloc>() : nullptr;
            return prefs && prefs->state().status != PreferencesStatus::loading && prefs->state().status != PreferencesStatus::initial;
        }));
        ASSERT_TRUE(test::waitUntil([this] {
            int queries = 0;
            for (const auto& request : m_server.requests()) {
                queries += request.path == QStringLiteral("/api/query") ? 1 : 0;
            }
            return queries >= 2;
        }));
        // The map's user-waypoint refresh answered.
        ASSERT_TRUE(test::waitUntil([&window] {
            auto* waypoints = window.findChild<MapUserWaypoints*>();
            return waypoints && !waypoints->isRefreshing();
        }));
        // Every holder's first requests answered.
        m_server.waitUntilQuiet();
    }

    test::FakeHttpServer m_server;
    std::unique_ptr<AppServices> m_services;
};

TEST_F(CreateMainWindowTest, ShowsTheStreetMapFromTheConfiguredTileServerOnly)
{
    const auto window = createMainWindow(*m_services);
    window->resize(800, 600);
    window->show();
    const MapView* map = window->findChild<MapView*>(QStringLiteral("map_view"));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requests().size() >= 4; }));
    EXPECT_EQ(layerKeys(*map), QStringList{QString()}) << "no chart installed: the street map only";
    const auto& request = m_server.requests().front();
    EXPECT_TRUE(request.path.startsWith(QStringLiteral("/osm/6/"))) << request.path.toStdString();
    EXPECT_TRUE(request.header("user-agent").contains("com.quillmarsh.quillmarsh"));
    settle(*window);
}

TEST_F(CreateMainWindowTest, TheSavedChartGoesOverTheStreetMap)
{
    const QString charts = dir().mkdir(QStringLiteral("charts"));
    test::writeMbtiles(QDir(charts).filePath(QStringLiteral("ifr_high.mbtiles")), {}, {});
    test::writeMbtiles(QDir(charts).filePath(QStringLiteral("ifr_low.mbtiles")), {}, {});
    m_services->preferences().setString(QStringLiteral("selected_chart_type"), QStringLiteral("ifr_low"));
    const auto window = createMainWindow(*m_services);
    const MapView* map = window->mapView();
    ASSERT_TRUE(test::waitUntil([&] { return map->layers().size() == 3; }));
    EXPECT_EQ(layerKeys(*map), (QStringList{QString(), QStringLiteral("chart_bg_ifr_low"), QStringLiteral("chart_ifr_low")}));
    settle(*window);
}

TEST_F(CreateMainWindowTest, AWindowClosedBeforeItsChartOpensIsLeftAlone)
{
    test::writeMbtiles(QDir(dir().mkdir(QStringLiteral("charts"))).filePath(QStringLiteral("vfr_sectionals.mbtiles")), {}, {});
    m_services->preferences().setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr_sectionals"));
    createMainWindow(*m_services).reset();
    // The chart's opening finishes after the window is gone.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

TEST_F(CreateMainWindowTest, TheSessionHoldsItsHoldersAndTheSyncBadgeSitsOnTheMap)
{
    const auto window = createMainWindow(*m_services);
    window->resize(800, 600);
    window->show();
    MapView* map = window->mapView();
    MapScreen* screen = window->mapScreen();
    // The sync holder is made for the badge of the map's status bar.
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<SyncStatusIndicator*>() != nullptr; }));
    ASSERT_NE(HolderScope::find<SyncBloc>(map), nullptr);
    const auto* badge = screen->findChild<SyncStatusIndicator*>();
    const QRect onScreen(badge->mapTo(screen, QPoint(0, 0)), badge->size());
    EXPECT_LE(onScreen.right(), screen->width());
    EXPECT_LE(onScreen.bottom(), screen->height());
    EXPECT_GT(onScreen.left(), screen->width() / 2);
    EXPECT_EQ(HolderScope::find<LocationBloc>(map), &m_services->container().get<LocationBloc>());
    // The preferences holder gives the map its units; the aircraft holder is the route panel's.
    EXPECT_TRUE(window->sessionScope()->isMade<PreferencesBloc>());
    EXPECT_TRUE(window->sessionScope()->isMade<AircraftBloc>());
    // Flight detection runs for the whole session: made with it and started at once.
    ASSERT_TRUE(window->sessionScope()->isMade<FlightDetectorBloc>());
    EXPECT_TRUE(window->sessionScope()->local<FlightDetectorBloc>()->state().isDetecting);
    settle(*window);
    EXPECT_TRUE(static_cast<test::FakeWakeLock&>(m_services->wakeLock()).isEnabled()) << "the display stays on";
    // The route tab's flight-plan holder is the session's, asked for its saved plans when made.
    FlightPlanBloc* flightPlans = HolderScope::find<FlightPlanBloc>(map);
    ASSERT_NE(flightPlans, nullptr);
    EXPECT_NE(flightPlans->state().status, FlightPlanBlocStatus::initial);
    ASSERT_TRUE(test::waitUntil([&] { return flightPlans->isRouteRowIdle(); }));
}

TEST_F(CreateMainWindowTest, EveryRouteOfTheTableHasItsScreen)
{
    const auto window = createMainWindow(*m_services);
    for (const RouteTable::Route& route : RouteTable::routes()) {
        if (route.kind != RouteTable::Kind::redirect) {
            EXPECT_TRUE(window->router()->hasScreen(route.name)) << route.path.toStdString();
        }
    }
    settle(*window);
}

TEST_F(CreateMainWindowTest, TheSettingsTabShowsTheAccountCard)
{
    const auto window = createMainWindow(*m_services);
    window->show();
    window->router()->go(QStringLiteral("/settings"));
    auto* header = window->findChild<SettingsAccountHeader*>(QStringLiteral("settings_account_header"));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    EXPECT_NE(window->findChild<SettingsScreen*>(), nullptr);
    for (const char* route : {"settings", "units-settings", "info-box-settings", "quick-access-settings", "user-waypoints",
                              "shared-waypoint-link"}) {
        EXPECT_TRUE(window->router()->hasScreen(QString::fromUtf8(route))) << route;
    }
    // Every holder's first load (the units row's preferences among them) ends before the window goes.
    settle(*window);
}

TEST_F(CreateMainWindowTest, TheAirportsTabTakesTheRoutesAirportAndTheMapHasItsHolders)
{
    const auto window = createMainWindow(*m_services);
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return window->findChild<MapAirportHolders*>() != nullptr; }));
    // The long press's add-waypoint sheet hears the map's airport holder as its lookup answers.
    {
        MapSheetConnections& sheets = window->mapScreen()->taps().sheets();
        ASSERT_TRUE(sheets.loadNearbyAirports && sheets.nearbyAirports && sheets.watchNearbyAirports);
        QObject receiver;
        int changes = 0;
        sheets.watchNearbyAirports(&receiver, [&changes] { ++changes; });
        sheets.loadNearbyAirports(47.45, -122.31, 25.0);
        ASSERT_TRUE(test::waitUntil([&] { return changes > 0 && sheets.nearbyAirports().traconLookupComplete; }));
    }
    window->router()->go(QStringLiteral("/plates?airport=KSEA"));
    PlatesScreen* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (screen = window->findChild<PlatesScreen*>()) != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<QLineEdit*>(QStringLiteral("plates_search_field"))->text() == QStringLiteral("KSEA"); }));
    // A later hand-off of another airport while the tab stays alive.
    window->router()->go(QStringLiteral("/map"));
    window->router()->go(QStringLiteral("/plates?airport=KBFI"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<QLineEdit*>(QStringLiteral("plates_search_field"))->text() == QStringLiteral("KBFI"); }));
    EXPECT_EQ(window->findChildren<PlatesScreen*>().size(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return screen->weather().state().status != WeatherStatus::loading; }));
    settle(*window);
    m_server.waitUntilQuiet();
}

TEST_F(CreateMainWindowTest, TheDataHolderIsTheSessionsAndItsScreensAreReachable)
{
    const auto window = createMainWindow(*m_services);
    window->resize(1000, 700);
    window->show();
    // Made with the session and sent its first events.
    ASSERT_TRUE(window->sessionScope()->isMade<DataBloc>());
    DataBloc* data = window->sessionScope()->local<DataBloc>();
    ASSERT_TRUE(test::waitUntil([&] { return data->state().periodicChecksEnabled && data->state().status != DataStatus::loading; }));
    // The map carries the download chip and, with nothing installed, the "Get started" card.
    MapScreen* map = window->mapScreen();
    ASSERT_TRUE(test::waitUntil([&] { return map->findChild<MapAviationDataCta*>() != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return map->findChild<MapAviationDataCta*>()->isVisible(); }));
    EXPECT_NE(map->findChild<BackgroundDownloadIndicator*>(), nullptr);
    // Its button pushes the data management screen, which reads the same holder.
    QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("key_map_get_started_button")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return window->router()->currentLocation() == QStringLiteral("/settings/data"); }));
    ASSERT_TRUE(test::waitUntil([&] { return window->findChild<DataManagementScreen*>() != nullptr; }));
    // The settings row leads there too.
    window->router()->go(QStringLiteral("/settings"));
    auto* row = window->findChild<QWidget*>(QStringLiteral("settings_data_tile"));
    ASSERT_NE(row, nullptr);
    settle(*window);
}

// The settings tab's ADS-B row opens the receiver settings over the container's holders, and the
// map's traffic start reaches the container's traffic holder, whose receiver listens on this
// machine only.
TEST_F(CreateMainWindowTest, TheReceiverSettingsAndTheMapsTrafficAreConnected)
{
    const auto window = createMainWindow(*m_services);
    window->resize(1000, 700);
    window->show();
    TrafficBloc& traffic = m_services->container().get<TrafficBloc>();
    // The map starts automatic traffic (auto-connect is on when never set).
    ASSERT_TRUE(test::waitUntil([&] { return traffic.state().autoMode; }));
    EXPECT_TRUE(traffic.statusText() == QStringLiteral("Connecting...") || traffic.statusText() == QStringLiteral("No ADS-B"));
    Gdl90Service& receiver = m_services->container().get<Gdl90Service>();
    for (quint16 port : receiver.listeningPorts()) {
        EXPECT_NE(port, 4000);
    }
    window->router()->go(QStringLiteral("/settings"));
    auto* row = window->findChild<QWidget*>(QStringLiteral("settings_adsb_tile"));
    ASSERT_NE(row, nullptr);
    window->router()->push(QStringLiteral("/settings/adsb"));
    ASSERT_TRUE(test::waitUntil([&] { return window->findChild<AdsbSettingsScreen*>() != nullptr; }));
    // Opening it with auto-connect on starts the saved source (internet) in manual mode.
    ASSERT_TRUE(test::waitUntil([&] { return !traffic.state().autoMode && traffic.state().activeSource == TrafficSource::openSky; }));
    traffic.add(StopTrafficTracking{});
    settle(*window);
}

TEST_F(CreateMainWindowTest, TheReceiversGpsChosenBeforeHoldsFromTheStart)
{
    // A pilot who chose the receiver's GPS finds it in use after a restart, before opening the
    // ADS-B page (it used to be applied only when that page was built).
    m_services->preferences().setString(QStringLiteral("gps_source"), QStringLiteral("gdl90"));
    const auto window = createMainWindow(*m_services);
    LocationBloc& location = m_services->container().get<LocationBloc>();
    EXPECT_TRUE(test::waitUntil([&] { return location.state().preferredSource == GpsSource::gdl90Ownship; }, 5'000));
    EXPECT_EQ(window->findChild<AdsbSettingsScreen*>(), nullptr);
    settle(*window);
}

// Only a pilot who never chose a GPS has the receiver stand in for a device without a position:
// a device chosen before holds from the start of the session.
TEST_F(CreateMainWindowTest, ADeviceGpsChosenBeforeIsNotStoodInFor)
{
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "device chosen" : "nothing chosen");
        if (chosen) {
            m_services->preferences().setString(QStringLiteral("gps_source"), QStringLiteral("device"));
        }
        const auto window = createMainWindow(*m_services);
        LocationBloc& location = m_services->container().get<LocationBloc>();
        Q_EMIT m_services->container().get<Gdl90Service>().ownshipReceived(
            OwnshipPosition{{37.46, -122.11}, 1'500, 90, 120, 0, true, 8, 9, QDateTime::currentDateTime()});
        ASSERT_TRUE(test::waitUntil([&] { return location.state().hasOwnshipGps; }, 5'000));
        EXPECT_EQ(location.state().activeSource, chosen ? GpsSource::device : GpsSource::gdl90Ownship);
        location.add(OwnshipLost{});
        settle(*window);
    }
}

TEST_F(CreateMainWindowTest, WithoutANetworkTheRootViewOpensOnTheLoginScreen)
{
    const auto root = createRootView(*m_services);
    root->show();
    root->start();
    ASSERT_TRUE(test::waitUntil([&] { return root->gate() && root->gate()->shown() == AuthAwareApp::Shown::login; }));
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Quillmarsh"));
    EXPECT_TRUE(root->gate()->loginScreen()->isVisible());
}

TEST_F(CreateMainWindowTest, TheContainersShareServiceOpensItsSheetOverTheMainWindow)
{
    ShareService& share = m_services->container().get<ShareService>();
    EXPECT_EQ(&share, &m_services->container().get<ShareService>());
    EXPECT_EQ(share.temporaryDirectory(), QDir::tempPath());
    // No window yet: the pilot would see why nothing opened.
    EXPECT_TRUE(test::exceptionOf<ShareException>(share.shareText(QStringLiteral("t"), QStringLiteral("s"))).has_value());

    const auto window = createMainWindow(*m_services);
    window->resize(1000, 700);
    window->show();
    bool done = false;
    auto task = shareWaypointText(&share, &done);
    auto* sheet = window->findChild<ShareSheet*>(QStringLiteral("share_sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("share_sheet_subject"))->text(), QStringLiteral("Quillmarsh waypoint Home"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("share_sheet_text"))->text(), QStringLiteral("KPAO 37.4611 -122.1150"));
    EXPECT_FALSE(done);
    // Closing without sharing completes the share.
    window->findChild<AdaptiveSheet*>()->dismiss();
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
    settle(*window);
}

} // namespace
} // namespace qm
