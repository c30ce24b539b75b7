/*
 * Runs the whole replay screen as a widget, with a local tile server, a small terrain database and
 * hand-driven frame ticks in place of the real sources. The fixture builds these, and open() hands
 * them to a screen inside its window; a test then finds controls by object name, sends clicks,
 * keys and ticks, and reads back playback, camera and labels. Terrain and aircraft model load in
 * the background, so tests poll for the state they need before checking it. The last test reaches
 * the screen through the router instead.
 */
#include "presentation/flight_replay/flight_replay_screen.h"

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/terrain/terrain_service.h"
#include "presentation/common/app_router.h"
#include "presentation/common/route_page.h"
#include "presentation/flight_replay/playback_controller.h"
#include "presentation/logbook/logbook_routes.h"
#include "support/fake_http_server.h"
#include "support/imagery_tiles.h"
#include "support/manual_frame_ticker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/terrain_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

using test::ManualFrameTicker;

// Members are destroyed in reverse order, so the window goes before the terrain service, the
// server and the temporary directory. The destructor still takes the screen down first, while
// everything it was given is alive.
class FlightReplayScreenTest : public ::testing::Test {
protected:
    FlightReplayScreenTest()
    {
        m_server.start();
        // A 1 x 1 degree grid at 30 arc-seconds, rising to the east.
        std::vector<qint16> cells(120 * 120);
        // 3600 / 30 gives the 120 cells per degree. Column 0 holds 4000 and column 119 holds 6380,
        // the same in each row, which fits qint16.
        for (int i = 0; i < 120 * 120; ++i) {
            cells[std::size_t(i)] = qint16(4000 + (i % 120) * 20);
        }
        m_terrain = std::make_unique<TerrainService>(m_dir.path());
        test::writeTerrainFile(m_terrain->databasePath(), {39.0, -105.0, 40.0, -104.0, 120, 120, 30.0}, test::terrainBlob(cells));
        m_window.resize(900, 700);
    }
    ~FlightReplayScreenTest() override
    {
        // Deleting the screen also takes it out of its parent, so the window does not delete it
        // again; a null pointer is fine when a test has closed it already. Held replies are let go
        // before the wait for quiet.
        delete m_screen;
        m_server.releaseHeld();
        m_server.waitUntilQuiet();
    }

    // Call once per test: m_screen holds one screen, owned by m_window, and the destructor deletes
    // just that one. withTerrain = false passes a null service, the case without ground.
    FlightReplayScreen& open(std::vector<std::vector<double>> track, bool withTerrain = true)
    {
        FlightReplayArgs args;
        args.entry.departure = QStringLiteral("KBJC");
        args.entry.destination = QStringLiteral("KAPA");
        args.track = std::move(track);
        // The ticker factory gets its own shared pointer to the record, so it does not depend on
        // the fixture's this.
        auto record = m_ticker;
        FlightReplayServices services{m_clock, withTerrain ? m_terrain.get() : nullptr,
                                      m_server.baseUrl() + QStringLiteral("/tile/{z}/{y}/{x}"), m_model,
                                      [record] { return std::make_unique<ManualFrameTicker>(record); }};
        m_screen = new FlightReplayScreen(std::move(args), std::move(services), &m_window);
        m_screen->resize(m_window.size());
        // Comes after the screen is created: a child added to a window already on show stays
        // hidden, and the visibility checks would fail.
        m_window.show();
        return *m_screen;
    }
    // A missing name or another widget type gives null, and callers use the result unchecked, so
    // keys and types must match the screen's.
    template <typename T>
    T* find(const char* key) const { return m_window.findChild<T*>(QString::fromLatin1(key)); }
    bool loaded() const { return !m_screen->isLoading() && m_screen->modelSettled(); }

    // Twenty minutes over the grid, climbing.
    static std::vector<std::vector<double>> track()
    {
        std::vector<std::vector<double>> points;
        // Point i is i minutes in: 21 points from 0 to 1,200,000 ms and from 6000 to 8000 ft, so
        // half way is 600,000 ms and 7000 ft.
        for (int i = 0; i <= 20; ++i) {
            points.push_back({39.4 + i * 0.01, -104.6 + i * 0.01, 6000.0 + i * 100, i * 60'000.0});
        }
        return points;
    }

    test::TempDir m_dir;
    ManualClock m_clock;
    test::FakeHttpServer m_server;
    std::unique_ptr<TerrainService> m_terrain;
    std::shared_ptr<AircraftModelLoader> m_model = std::make_shared<AircraftModelLoader>();
    std::shared_ptr<ManualFrameTicker::Record> m_ticker = std::make_shared<ManualFrameTicker::Record>();
    QWidget m_window;
    FlightReplayScreen* m_screen = nullptr;
};

TEST_F(FlightReplayScreenTest, ControlsWorkWhileTheTerrainIsStillBuilding)
{
    test::FakeHttpServer::Response held = test::FakeHttpServer::Response::text(test::solidTilePng(QColor(90, 110, 60)));
    // Held replies keep the terrain step open, which leaves time to use the controls in the
    // loading state.
    held.held = true;
    m_server.on("GET", QStringLiteral("/tile/*"), held);
    FlightReplayScreen& screen = open(track());
    ASSERT_TRUE(test::waitUntil([this] { return !m_server.requests().empty(); }));
    EXPECT_TRUE(screen.isLoading());
    EXPECT_EQ(find<QLabel>("key_replay_loading_text")->text(), QStringLiteral("Building terrain..."));
    EXPECT_TRUE(find<QWidget>("key_replay_loading")->isVisible());
    EXPECT_EQ(find<QLabel>("key_replay_altitude")->text(), QStringLiteral("6000 ft"));
    EXPECT_EQ(find<QLabel>("key_replay_speed")->text(), QStringLiteral("0 kt"));
    EXPECT_EQ(find<QLabel>("key_replay_route")->text(), QStringLiteral("KBJC → KAPA"));

    QTest::mouseClick(find<QPushButton>("key_replay_speed_badge"), Qt::LeftButton);
    EXPECT_EQ(find<QPushButton>("key_replay_speed_badge")->text(), QStringLiteral("2x"));
    QTest::mouseClick(find<QToolButton>("key_replay_play_pause"), Qt::LeftButton);
    EXPECT_TRUE(screen.playback().isPlaying());
    // The first frame after play moves nothing. The next adds 300,000 x 2 = 600,000 of 1,200,000
    // ms, exactly 0.5; counting the 16 ms too would give about 0.50003 and miss the tolerance.
    ManualFrameTicker::tick(*m_ticker, 16);
    ManualFrameTicker::tick(*m_ticker, 300'000); // ten minutes of track at 2x
    EXPECT_NEAR(screen.playback().progress(), 0.5, 1e-9);
    // One slider step is 1/10,000 of the track, so 0.5 reads 5000 and setting 2500 further down
    // seeks to 0.25.
    EXPECT_EQ(find<QSlider>("key_replay_timeline")->value(), 5000);
    EXPECT_EQ(find<QLabel>("key_replay_altitude")->text(), QStringLiteral("7000 ft"));
    QTest::keyClick(&screen, Qt::Key_Space);
    EXPECT_FALSE(screen.playback().isPlaying());
    // A skip moves by 0.05 of this track, one minute, and works while paused.
    QTest::keyClick(&screen, Qt::Key_Right);
    EXPECT_NEAR(screen.playback().progress(), 0.55, 1e-9);
    QTest::mouseClick(find<QToolButton>("key_replay_skip_back"), Qt::LeftButton);
    EXPECT_NEAR(screen.playback().progress(), 0.5, 1e-9);
    find<QSlider>("key_replay_timeline")->setValue(2500);
    EXPECT_NEAR(screen.playback().progress(), 0.25, 1e-9);

    // The imagery arrives: the replay view replaces the spinner, with ground.
    ASSERT_TRUE(test::waitUntil([this] {
        // Released on each poll, since a later batch of tiles is requested after the earlier one
        // is answered and is held in turn.
        m_server.releaseHeld();
        return loaded();
    }));
    ASSERT_TRUE(test::waitUntil([this] { return loaded(); }));
    EXPECT_TRUE(find<QWidget>("key_replay_view")->isVisible());
    ASSERT_NE(screen.mesh(), nullptr);
    EXPECT_EQ(screen.mesh()->vertices.size(), std::size_t(screen.mesh()->rows * screen.mesh()->cols));
    EXPECT_TRUE(screen.hasModel());
    EXPECT_FALSE(find<QLabel>("key_replay_notice")->isVisible());
}

TEST_F(FlightReplayScreenTest, TheCameraToggleSwitchesModeAndJumpsToTheNewEye)
{
    FlightReplayScreen& screen = open(track(), false);
    ASSERT_TRUE(test::waitUntil([this] { return loaded(); }));
    auto* toggle = find<QToolButton>("key_replay_camera_toggle");
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Switch to Orbit"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(screen.camera().mode, CameraMode::orbit);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Switch to Chase"));
    // The copy drops its easing state and recomputes the eye from the same angles and distance, so
    // equality shows the screen jumped there too.
    ReplayCamera expected = screen.camera();
    expected.resetSmoothing();
    expected.updateOrbit();
    EXPECT_EQ(screen.camera().eye, expected.eye); // no easing on the first frame
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(screen.camera().mode, CameraMode::chase);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Switch to Orbit"));
    // Without terrain the pilot is told why there is no ground.
    EXPECT_EQ(screen.mesh(), nullptr);
    EXPECT_TRUE(find<QLabel>("key_replay_notice")->text().contains(QStringLiteral("No terrain data")));
}

TEST_F(FlightReplayScreenTest, GesturesZoomAndOrbitByTheScaleRule)
{
    FlightReplayScreen& screen = open(track(), false);
    ASSERT_TRUE(test::waitUntil([this] { return loaded(); }));
    ReplayCamera& camera = screen.camera();

    // A drag in chase mode does not move the camera; a pinch out by 2 halves distance and height.
    screen.onScaleStart(QPointF(100, 100));
    screen.onScaleUpdate(QPointF(160, 140), 1.0);
    EXPECT_EQ(camera.chaseDistance, 150.0);
    EXPECT_EQ(camera.chaseHeight, 80.0);
    screen.onScaleUpdate(QPointF(160, 140), 2.0);
    EXPECT_EQ(camera.chaseDistance, 75.0);
    EXPECT_EQ(camera.chaseHeight, 40.0);
    // Zooming further in stops at the floors: 150 / 4 = 37.5 would already be below 50, and 80 / 4
    // = 20 below 30.
    for (double s : {4.0, 8.0, 16.0}) {
        screen.onScaleUpdate(QPointF(160, 140), s);
    }
    EXPECT_EQ(camera.chaseDistance, 50.0);
    EXPECT_EQ(camera.chaseHeight, 30.0);
    screen.onScaleStart(QPointF(0, 0));
    // A scale of 0.01 asks for far more than the limits, 50 / 0.01 = 5000, so distance stops at
    // 500 and height at 250.
    screen.onScaleUpdate(QPointF(0, 0), 0.01);
    EXPECT_EQ(camera.chaseDistance, 500.0);
    EXPECT_EQ(camera.chaseHeight, 250.0);

    // Orbit: a drag turns by 0.005 rad per pixel; the wheel zooms through the same rule.
    screen.toggleCameraMode();
    const double yaw = camera.orbitYaw, pitch = camera.orbitPitch;
    screen.onScaleStart(QPointF(100, 100));
    screen.onScaleUpdate(QPointF(140, 80), 1.0);
    // The drag is 40 right and 20 up: yaw falls by 40 x 0.005 = 0.2, and pitch rises by 20 x 0.005
    // = 0.1, since screen y grows downwards.
    EXPECT_NEAR(camera.orbitYaw, yaw - 0.2, 1e-12);
    EXPECT_NEAR(camera.orbitPitch, pitch + 0.1, 1e-12);
    const double distance = camera.orbitDistance;
    auto* view = find<QWidget>("key_replay_view");
    // An angle delta of 120 is one notch of a common mouse wheel; here it zooms in by a factor of
    // 1.2.
    QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_NEAR(camera.orbitDistance, distance / 1.2, 1e-6);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    // A move event has no button of its own, so the left button is passed as held. 20 pixels down
    // takes back the 0.1 of pitch gained above.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 120), view->mapToGlobal(QPointF(100, 120)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    EXPECT_NEAR(camera.orbitPitch, pitch + 0.1 - 0.1, 1e-9);
}

TEST_F(FlightReplayScreenTest, ClosingMidStepDropsTheTilesAndStopsFetching)
{
    test::FakeHttpServer::Response held = test::FakeHttpServer::Response::text(test::solidTilePng(QColor(90, 110, 60)));
    held.held = true;
    m_server.on("GET", QStringLiteral("/tile/*"), held);
    open(track());
    // Six requests are one batch. Waiting for all of them makes the close fall in the middle of
    // it, with the replies still held.
    ASSERT_TRUE(test::waitUntil([this] { return m_server.requests().size() == 6; }));
    delete m_screen;
    // Keeps the fixture's destructor from deleting it a second time.
    m_screen = nullptr;
    m_server.releaseHeld();
    m_server.waitUntilQuiet();
    EXPECT_EQ(m_server.requests().size(), 6u); // the next batch never started
}

TEST_F(FlightReplayScreenTest, ATrackOfOnePointShowsWhyNothingPlays)
{
    // No tile handler is set, so the tile requests fail, and one label has to carry both the
    // single-point and the imagery notice.
    FlightReplayScreen& screen = open({{39.5, -104.5, 5000, 0}});
    ASSERT_TRUE(test::waitUntil([this] { return loaded(); }));
    QTest::mouseClick(find<QToolButton>("key_replay_play_pause"), Qt::LeftButton);
    EXPECT_FALSE(screen.playback().isPlaying());
    EXPECT_EQ(screen.camera().orbitDistance, 1000.0);
    EXPECT_TRUE(find<QLabel>("key_replay_notice")->text().contains(QStringLiteral("single point")));
    ASSERT_NE(screen.mesh(), nullptr); // the ground around the point
    // The unanswered tiles (404) leave the ramp and say so.
    EXPECT_TRUE(find<QLabel>("key_replay_notice")->text().contains(QStringLiteral("Imagery could not be loaded")));
}

TEST(FlightReplayRouteTest, TheTrackScreensReplayButtonOpensThePlaybackScreen)
{
    test::TempDir dir;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    ManualClock clock;
    QWidget window;
    window.resize(1000, 700);
    // Owned by window, which is declared after prefs and clock and so is destroyed before them.
    auto* router = new AppRouter(prefs, &window);
    router->resize(window.size());
    // Terrain service and model loader are null here, and the screen must still finish loading.
    LogbookRoutes::registerReplay(*router, clock, nullptr, QString(), nullptr);
    router->start(QStringLiteral("/logbook"));
    window.show();

    FlightReplayArgs args;
    args.entry.departure = QStringLiteral("KBJC");
    args.entry.destination = QStringLiteral("KAPA");
    args.track = {{39.5, -104.5, 5000, 0}, {39.6, -104.4, 6000, 600'000}};
    router->push(QStringLiteral("/logbook/replay"), args);
    const RoutePage* page = router->currentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->routeName(), QStringLiteral("logbook-replay"));
    auto* screen = page->findChild<FlightReplayScreen*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->playback().points().size(), 2u);
    ASSERT_TRUE(test::waitUntil([screen] { return !screen->isLoading() && screen->modelSettled(); }));
    // Its back arrow returns to the logbook.
    QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("app_bar_back")), Qt::LeftButton);
    // Polled, because the return to the logbook need not be complete when the click returns.
    EXPECT_TRUE(test::waitUntil([router] { return router->currentLocation() == QStringLiteral("/logbook"); }, 3000));
}

} // namespace
} // namespace qm
