#include "presentation/map/map_route_planning.h"

#include "../flight_plan/flight_plan_test_rig.h"
#include "core/preferences/preferences_store.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_plan/flight_route_layer.h"
#include "presentation/flight_plan/route_drag_layer.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_ifr_hub.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/route/altitude_input.h"
#include "presentation/route/save_route_dialog.h"
#include "presentation/route/route_action_row.h"
#include "support/run_task.h"
#include "presentation/route/floating_route_panel.h"
#include "support/fake_position_source.h"
#include "support/fake_waypoint_sources.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

TEST(MapRoutePlanningRulesTest, ZoomAfterASearchStaysBetweenEightAndFourteen)
{
    EXPECT_DOUBLE_EQ(MapRoutePlanning::zoomAfterSearch(16.0), 14.0);
    EXPECT_DOUBLE_EQ(MapRoutePlanning::zoomAfterSearch(5.0), 8.0);
    EXPECT_DOUBLE_EQ(MapRoutePlanning::zoomAfterSearch(11.0), 11.0);
    EXPECT_DOUBLE_EQ(MapRoutePlanning::zoomAfterSearch(std::nullopt), 8.0);
}

TEST(MapRoutePlanningRulesTest, TheRouteNamesItsAircraftOrGetsNone)
{
    Aircraft mine;
    mine.id = QStringLiteral("a1");
    Aircraft other;
    other.id = QStringLiteral("a2");
    EditingFlightPlan route;
    route.aircraftId = QStringLiteral("gone");
    EXPECT_FALSE(MapRoutePlanning::routeAircraft(route, {mine, other}, mine).has_value());
    route.aircraftId = QStringLiteral("a2");
    EXPECT_EQ(MapRoutePlanning::routeAircraft(route, {mine, other}, mine)->id, QStringLiteral("a2"));
    route.aircraftId.reset();
    EXPECT_EQ(MapRoutePlanning::routeAircraft(route, {mine, other}, mine)->id, QStringLiteral("a1"));
    EXPECT_FALSE(MapRoutePlanning::routeAircraft(route, {}, mine, false).has_value());
}

// The map screen in a host whose scope holds the session's location and flight-plan holders.
class MapRoutePlanningTest : public test::FlightPlanTestRig {
protected:
    void SetUp() override
    {
        test::FlightPlanTestRig::SetUp();
        m_endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        m_service = std::make_unique<LocationService>(m_clock, [](QObject* parent) {
            auto* source = new test::FakePositionSource(parent);
            source->answer = test::FakePositionSource::Answer::pending;
            return source;
        });
        m_location = std::make_unique<LocationBloc>(*m_service, m_clock);
        m_host = std::make_unique<QWidget>();
        m_host->resize(1000, 700);
        new MessageArea(m_host.get());
        auto* scope = new HolderScope(m_host.get());
        scope->adopt(*m_location);
        m_plans = &makeBloc();
        scope->adopt(*m_plans);
        MapScreenServices services{m_network, m_tiles, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr, nullptr};
        m_screen = new MapScreen(services, MapRouteArgs{}, m_host.get());
        m_screen->setGeometry(0, 0, 1000, 700);
        m_world.airports = {test::FakeWaypointWorld::airport("APA", "KAPA", "Centennial", {39.57, -104.85})};
        test::FakeWaypointWorld* world = &m_world;
        m_planning = new MapRoutePlanning(*m_screen, MapRoutePlanningServices{m_clock, [world] { return world->service(); }, {}, {}, {}, {}, {}});
        m_host->show();
        EXPECT_TRUE(test::waitUntil([this] { return m_screen->mapView()->isReady() && m_screen->isStarted(); }));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        m_host.reset();
        m_location->close();
    }
    void plan(const std::vector<Waypoint>& route)
    {
        m_plans->add(EnterFlightPlanningMode{});
        for (const Waypoint& w : route) {
            m_plans->add(AddWaypoint{w, std::nullopt});
        }
        ASSERT_TRUE(test::waitUntil([&] {
            return m_plans->state().editingFlightPlan && m_plans->state().editingFlightPlan->waypoints.size() == route.size() && m_planning->panel();
        }));
        QCoreApplication::processEvents();
    }

    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    TileNetwork m_network;
    TileImageCache m_tiles;
    Endpoints m_endpoints;
    std::unique_ptr<LocationService> m_service;
    std::unique_ptr<LocationBloc> m_location;
    std::unique_ptr<QWidget> m_host;
    FlightPlanBloc* m_plans = nullptr;
    MapScreen* m_screen = nullptr;
    MapRoutePlanning* m_planning = nullptr;
    test::FakeWaypointWorld m_world;
};

TEST_F(MapRoutePlanningTest, PlanningModeShowsThePanelAndBothRouteLayers)
{
    EXPECT_FALSE(m_planning->panel());
    plan(route({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    ASSERT_TRUE(m_planning->panel());
    EXPECT_TRUE(m_planning->panel()->isVisible());
    // The panel stretches from 4 px to 60 px short of the right edge of a wide window.
    EXPECT_EQ(m_planning->panel()->geometry().left(), 4);
    EXPECT_EQ(m_planning->panel()->geometry().right(), 1000 - 60 - 1);
    const MapFeatureLayers& features = m_screen->inputs().features;
    ASSERT_TRUE(features.flightRoute);
    EXPECT_EQ(features.routeDrag.get(), m_planning->dragLayer());
    EXPECT_EQ(m_planning->dragLayer()->routePoints().size(), 3U);
    // The layers stand above the approach overlay and below own ship, route first.
    const auto& layers = m_screen->mapView()->layers();
    const auto route = std::find(layers.begin(), layers.end(), features.flightRoute);
    const auto drag = std::find(layers.begin(), layers.end(), features.routeDrag);
    ASSERT_NE(route, layers.end());
    EXPECT_EQ(route + 1, drag);

    // The panel's close leaves planning: the panel and the drag layer go, the route stays drawn.
    QTest::mouseClick(m_planning->panel()->findChild<QToolButton*>(QStringLiteral("route_panel_close")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !m_plans->state().isInPlanningMode && !m_planning->panel(); }));
    EXPECT_TRUE(m_screen->inputs().features.flightRoute);
    EXPECT_FALSE(m_screen->inputs().features.routeDrag);
}

TEST_F(MapRoutePlanningTest, InfoBoxesSitBelowThePanelAndInATallWindowTheButtonsToo)
{
    m_screen->layers().setInfoBoxes(true);
    QCoreApplication::processEvents();
    auto* info = m_screen->findChild<QWidget*>(QStringLiteral("map_info_bar_scroll"));
    auto* buttons = m_screen->findChild<QWidget*>(QStringLiteral("map_controls_scroll"));
    ASSERT_TRUE(info && buttons);
    ASSERT_TRUE(info->isVisible());
    const int normalTop = buttons->y();
    plan(route({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    const auto panel = [&] { return m_planning->panel()->geometry(); };

    // Wide window: the boxes follow the panel's bottom and width; the buttons keep their place.
    EXPECT_EQ(info->geometry().left(), panel().left());
    EXPECT_EQ(info->width(), panel().width());
    EXPECT_EQ(info->y(), panel().bottom() + 1 + 8);
    EXPECT_LT(buttons->y(), normalTop) << "the top bar has gone: the column centres in a taller band";
    EXPECT_GT(buttons->x(), panel().right());

    // Tall window: the buttons' column starts 8 px below the boxes under the panel (centred in the
    // band down to the status bar), and follows the panel's height.
    m_host->resize(600, 1000);
    m_screen->setGeometry(0, 0, 600, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(info->y(), panel().bottom() + 1 + 8);
    const int bandTop = info->geometry().bottom() + 1 + 8;
    const int bandBottom = m_screen->findChild<QWidget*>(QStringLiteral("map_status_bar"))->y() - 12;
    EXPECT_GE(buttons->y(), bandTop);
    EXPECT_LE(buttons->geometry().bottom(), bandBottom);
    EXPECT_LE(std::abs((buttons->y() - bandTop) - (bandBottom - buttons->geometry().bottom())), 2) << "centred in the band";
    m_plans->add(AddWaypoint{route({QStringLiteral("D")}).front(), std::nullopt});
    ASSERT_TRUE(test::waitUntil([&] { return m_plans->state().editingFlightPlan->waypoints.size() == 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(info->y(), panel().bottom() + 1 + 8);
    EXPECT_GE(buttons->y(), info->geometry().bottom() + 1 + 8);

    // Planning over: the boxes go back across the top, the buttons to their usual place.
    m_plans->add(ExitFlightPlanningMode{});
    ASSERT_TRUE(test::waitUntil([&] { return !m_planning->panel(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(info->y(), 12);
    EXPECT_LT(buttons->y(), 500);
}

TEST_F(MapRoutePlanningTest, DirectToWithoutAPositionSaysSo)
{
    plan(route({QStringLiteral("A"), QStringLiteral("B")}));
    m_planning->directTo(1);
    EXPECT_EQ(MessageArea::of(m_screen)->text(), QStringLiteral("No GPS signal available"));
    EXPECT_EQ(MessageArea::of(m_screen)->kind(), MessageArea::Kind::error);
}

TEST_F(MapRoutePlanningTest, ATypedIdentifierIsResolvedAndInsertedWhereAsked)
{
    plan(route({QStringLiteral("A"), QStringLiteral("B")}));
    auto adding = m_planning->addIdentifier(QStringLiteral("KAPA"), 1);
    EXPECT_TRUE(test::runTask(std::move(adding)));
    ASSERT_TRUE(test::waitUntil([&] { return m_plans->state().editingFlightPlan->waypoints.size() == 3; }));
    EXPECT_EQ(idsOf(m_plans->state().editingFlightPlan->waypoints), (QStringList{QStringLiteral("A"), QStringLiteral("KAPA"), QStringLiteral("B")}));
    auto missing = m_planning->addIdentifier(QStringLiteral("NOWHERE"), std::nullopt);
    EXPECT_FALSE(test::runTask(std::move(missing)));
}


TEST_F(MapRoutePlanningTest, TheHeaderSetsTheCruiseAltitudeAndSaveStoresTheRouteAsANewPlan)
{
    m_backend.script(QStringLiteral("flightPlans:create"), {test::FakeConvexBackend::Answer::success(QStringLiteral("plan_9"))});
    plan(route({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QTest::mouseClick(m_planning->panel()->altitudeInput(), Qt::LeftButton);
    QPushButton* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (row = m_host->findChild<QPushButton*>(QStringLiteral("altitude_5500"))) != nullptr; }));
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return m_plans->state().editingFlightPlan->cruiseAltitude == 5500; }));

    QTest::mouseClick(m_planning->panel()->actionRow()->button(QStringLiteral("Save")), Qt::LeftButton);
    SaveRouteDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = m_host->findChild<SaveRouteDialog*>()) != nullptr; }));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("A to C"));
    dialog->nameField()->setText(QStringLiteral(" Practice "));
    dialog->save();
    ASSERT_TRUE(test::waitUntil([&] { return m_backend.count(QStringLiteral("flightPlans:create")) == 1; }));
    const QJsonObject sent = m_backend.callsTo(QStringLiteral("flightPlans:create")).front();
    EXPECT_EQ(sent.value(QStringLiteral("name")).toString(), QStringLiteral("Practice"));
    EXPECT_EQ(sent.value(QStringLiteral("departure")).toString(), QStringLiteral("A"));
    EXPECT_EQ(sent.value(QStringLiteral("destination")).toString(), QStringLiteral("C"));
    EXPECT_EQ(sent.value(QStringLiteral("cruiseAltitude")).toInt(), 5500);
    ASSERT_TRUE(test::waitUntil([&] { return MessageArea::of(m_screen)->text() == QStringLiteral("Route \"Practice\" saved"); }));
    m_server.waitUntilQuiet();
}

TEST_F(MapRoutePlanningTest, TheHubComesBackAfterEachEntryUntilDismissed)
{
    plan(route({QStringLiteral("A")}));
    FilingServices filing;
    filing.preferences = &m_prefs;
    filing.clock = &m_clock;
    MapIfrHub hub(*m_planning, filing);
    int openings = 0;
    QObject::connect(&hub, &MapIfrHub::opened, [&] { ++openings; });
    bool done = false;
    auto loop = [&]() -> QCoro::Task<> {
        auto showing = hub.showIfrHub(m_screen);
        co_await std::move(showing);
        done = true;
    };
    QCoro::Task<> running = loop();
    ASSERT_EQ(openings, 1);
    auto* plans = m_host->findChild<QAbstractButton*>(QStringLiteral("key_hub_flight_plans"));
    ASSERT_NE(plans, nullptr);
    // Suggested routes needs two waypoints: nothing opens, and the hub is back.
    QTest::mouseClick(m_host->findChild<QAbstractButton*>(QStringLiteral("hub_suggested_routes")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return openings == 2; }));
    EXPECT_FALSE(done);
    for (AdaptiveSheet* sheet : m_host->findChildren<AdaptiveSheet*>()) {
        sheet->dismiss();
    }
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(openings, 2);
}

} // namespace
} // namespace qm
