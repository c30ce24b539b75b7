/*
 * Runs the map and the settings screens in one window and checks that a change in one shows in the
 * other. Speed units travel through the shared PreferencesBloc, the info box layout through the
 * shared PreferencesStore, and positions through a LocationBloc whose states the test emits
 * itself. The last test follows user waypoints from the repository to the map's inputs and back
 * through the save dialog and the delete sheet. The fixture waits until map and preferences have
 * loaded, and its destructor takes things down in a fixed order.
 */
#include "core/preferences/preferences_store.h"
#include "data/preferences/info_box_settings_service.h"
#include "data/sync/sync_test_fixture.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/navigation/navigation_info_bar.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/info_box_settings_screen.h"
#include "presentation/settings/units_settings_screen.h"
#include "presentation/waypoints/map_user_waypoints.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/user_waypoint_actions_sheet.h"
#include "support/fake_position_source.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

// The moving map and the settings screens in one window over the session's real holders: what a
// settings screen changes, the map shows at once.
class SettingsWithMapTest : public test::SyncTestFixture {
protected:
    SettingsWithMapTest()
    {
        // Called without an object, so what it forgets is not tied to one repository; clearing it
        // keeps an earlier test from affecting this one's first refresh.
        UserWaypointsRepository::forgetLastRefresh();
        // Points the street tiles at the local machine, so no outside tile server is needed. It
        // has to be set before the endpoints go into the services below.
        m_endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        m_locationService = std::make_unique<LocationService>(m_clock, [](QObject* parent) {
            auto* source = new test::FakePositionSource(parent);
            // The source leaves its request pending, so the positions the map sees come from
            // publish.
            source->answer = test::FakePositionSource::Answer::pending;
            return source;
        });
        m_location = std::make_unique<LocationBloc>(*m_locationService, m_clock);
        m_scope = new HolderScope(&m_window);
        // Adopted, not provided: the fixture keeps ownership through its unique_ptr and closes
        // this holder itself in the destructor.
        m_scope->adopt(*m_location);
        m_scope->provide<PreferencesBloc>([this] { return std::make_unique<PreferencesBloc>(*m_convex, m_clock); },
                                          [](PreferencesBloc& b) { b.add(LoadPreferences{}); });
        m_window.resize(1000, 700);
        // The pilot has the map's info boxes switched on.
        m_prefs.setBool(QStringLiteral("show_info_boxes"), true);
        MapScreenServices services{m_network, m_tiles, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr};
        m_map = new MapScreen(services, {}, &m_window);
        m_map->setGeometry(0, 0, 1000, 700);
        m_window.show();
        // EXPECT, not ASSERT: a fatal assertion returns from the function, which GoogleTest does
        // not support in a constructor.
        EXPECT_TRUE(test::waitUntil([this] { return m_map->mapView()->isReady() && !m_map->charts().isLoading(); }));
        auto* prefs = HolderScope::find<PreferencesBloc>(m_map);
        // Waits for the first load to end, so its answer cannot arrive in the middle of a test's
        // own unit change.
        EXPECT_TRUE(test::waitUntil([prefs] { return prefs->state().status != PreferencesStatus::initial && prefs->state().status != PreferencesStatus::loading; }));
    }
    ~SettingsWithMapTest() override
    {
        m_server.waitUntilQuiet();
        // The map goes first, while the holders it uses are still open. Deleting it also takes it
        // off m_window's list of children, so the window does not delete it again.
        delete m_map;
        m_scope->closeAll();
        m_location->close();
    }

    // Emits a finished state directly on the bloc, past the location service. The time comes from
    // the fixture's clock, so the fix is fresh by that clock.
    void publish(double speedMps)
    {
        LocationState state;
        state.status = LocationStatus::tracking;
        state.position = LatLng{47.5, -122.3};
        state.speed = speedMps;
        state.heading = 90.0;
        state.lastUpdate = m_clock.now();
        m_location->emit(state);
    }

    // Searches under the map only. The info box screen has a NavigationInfoBar of its own as
    // preview, but that one sits under m_window, beside the map.
    QStringList barTexts() const { return m_map->findChild<NavigationInfoBar*>()->shownTexts(); }

    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    TileNetwork m_network;
    TileImageCache m_tiles;
    Endpoints m_endpoints;
    // Declared before m_location, which holds on to it: members are destroyed in reverse order, so
    // the bloc goes first.
    std::unique_ptr<LocationService> m_locationService;
    std::unique_ptr<LocationBloc> m_location;
    QWidget m_window;
    HolderScope* m_scope = nullptr;
    MapScreen* m_map = nullptr;
};

TEST_F(SettingsWithMapTest, KmhAndAToggledBoxReachTheMapsInfoBarAtOnce)
{
    // 10 m/s is about 19.4 knots, shown as 19, and exactly 36 km/h, the figure expected after the
    // unit change. A heading of 90 is padded to three digits.
    publish(10.0);
    ASSERT_TRUE(test::waitUntil([&] { return barTexts().contains(QStringLiteral("GS 19 KTS")); })) << barTexts().join(u'|').toStdString();
    ASSERT_TRUE(barTexts().contains(QStringLiteral("HDG 090°"))) << barTexts().join(u'|').toStdString();

    auto* units = new UnitsSettingsScreen(&m_window);
    units->show();
    QTest::mouseClick(units->findChild<QPushButton*>(QStringLiteral("units_speed_kmh")), Qt::LeftButton);
    // Checked straight after the click with no wait: the bar has to follow the choice itself, not
    // the backend's answer.
    EXPECT_TRUE(barTexts().contains(QStringLiteral("GS 36 KM/H"))) << barTexts().join(u'|').toStdString();

    auto* boxes = new InfoBoxSettingsScreen(m_prefs, &m_window);
    boxes->show();
    // The heading box was showing before, so this toggle switches it off. The bar is again read
    // without a wait.
    boxes->toggleBox(InfoBoxType::heading);
    EXPECT_FALSE(barTexts().join(u'|').contains(QStringLiteral("HDG"))) << barTexts().join(u'|').toStdString();
    EXPECT_TRUE(barTexts().contains(QStringLiteral("GS 36 KM/H")));
    // The preview shows the same boxes as the map, in the same order.
    EXPECT_EQ(boxes->preview()->content().metrics.front().label, QStringLiteral("GS"));
    // The speed choice was stored on the backend before the window goes.
    auto* prefs = HolderScope::find<PreferencesBloc>(m_map);
    // Both conditions are needed: the count shows that the backend was asked exactly once, and the
    // status that the bloc has finished handling the answer.
    EXPECT_TRUE(test::waitUntil([&] {
        return m_backend.count(QStringLiteral("preferences:update")) == 1 && prefs->state().status != PreferencesStatus::saving;
    }));
    // Both screens are children of m_window, which outlives the fixture's destructor body;
    // deleting them here takes them away before the holders are closed.
    delete boxes;
    delete units;
}

TEST_F(SettingsWithMapTest, TheMapDrawsSavesAndDeletesUserWaypoints)
{
    UserWaypointsRepository repository({*m_convex, *m_cache, *m_sync}, m_clock);
    auto* waypoints = new MapUserWaypoints(*m_map, repository, nullptr);
    // The start's refresh has its answer.
    ASSERT_TRUE(test::waitUntil([&] { return !waypoints->isRefreshing(); }));
    ASSERT_TRUE(run(repository.create(QStringLiteral("camp1"), std::nullopt, 47.6, -122.2)).isSuccess());
    ASSERT_TRUE(test::waitUntil([&] { return waypoints->shownCount() == 1; }));
    // Checked before it is dereferenced. The name was given as "camp1" and comes out in capitals.
    ASSERT_TRUE(m_map->inputs().userWaypoints);
    EXPECT_EQ(m_map->inputs().userWaypoints->front().name, QStringLiteral("CAMP1"));

    // A held press offers "Save Waypoint", which opens the dialog at the pressed point.
    Q_EMIT m_map->mapView()->longPressed(QPointF(200, 200), LatLng{47.7, -122.1});
    ASSERT_NE(waypoints->pressMenu(), nullptr);
    QAction* save = waypoints->pressMenu()->findChild<QAction*>(QStringLiteral("map_save_waypoint"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Save Waypoint"));
    save->trigger();
    auto* dialog = m_window.findChild<SaveWaypointDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField(), QStringLiteral("river"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return waypoints->shownCount() == 2; }));

    // Without a present position the sheet has no "Direct To"; Delete asks, then the marker goes.
    waypoints->showActions(m_map->inputs().userWaypoints->front());
    ASSERT_TRUE(test::waitUntil([&] { return m_window.findChild<UserWaypointActionsSheet*>() != nullptr; }));
    // This test never calls publish, so the map has no position to go direct from.
    EXPECT_EQ(m_window.findChild<QWidget*>(QStringLiteral("waypoint_action_direct_to")), nullptr);
    m_window.findChild<QPushButton*>(QStringLiteral("waypoint_action_delete"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return m_window.findChild<QPushButton*>(QStringLiteral("waypoint_delete_confirm")) != nullptr; }));
    m_window.findChild<QPushButton*>(QStringLiteral("waypoint_delete_confirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return waypoints->shownCount() == 1; }));
    // The count alone would not tell which waypoint went; the name shows that the chosen one was
    // deleted and the other kept.
    EXPECT_EQ(m_map->inputs().userWaypoints->front().name, QStringLiteral("RIVER"));
}

} // namespace
} // namespace qm
