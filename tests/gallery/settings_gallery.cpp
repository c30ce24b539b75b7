// The settings tab in its sync states, the units, info-box and quick-access screens, the user
// waypoint screen with its dialogs and sheet, the accept dialog and the state picker.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/preferences/quick_access_settings_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "domain/waypoints/share_envelope.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/holder_scope.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/info_box_settings_screen.h"
#include "presentation/settings/quick_access_settings_screen.h"
#include "presentation/settings/settings_screen.h"
#include "presentation/settings/units_settings_screen.h"
#include "presentation/settings/us_state_picker_map.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/waypoints/accept_waypoint_dialog.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/user_waypoint_actions_sheet.h"
#include "presentation/waypoints/user_waypoints_screen.h"
#include "support/fake_network.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

// Session services that never reach the network, a signed-in cache, and the session's holders.
struct SettingsGalleryWorld {
    test::TempDir dir;
    ManualClock clock;
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(),
                                     std::make_unique<test::FakeResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache cache{dir.path(), clock};
    SyncService sync{cache, connectivity, convex, clock};
    SyncBloc syncBloc{sync, connectivity, cache};
    PreferencesBloc preferences{convex, clock};
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};

    SettingsGalleryWorld() { cache.setCurrentUser(QStringLiteral("pilot")); }
    ~SettingsGalleryWorld()
    {
        syncBloc.close();
        preferences.close();
    }
    UserWaypointsRepository waypoints() { return UserWaypointsRepository({convex, cache, sync}, clock); }
    void addWaypoints()
    {
        UserWaypointsRepository::forgetLastRefresh();
        test::runTask(waypoints().create(QStringLiteral("CAMP1"), QStringLiteral("Gravel bar, land to the west"), 47.12346, -122.5));
        test::runTask(waypoints().create(QStringLiteral("FARMSTRP"), std::nullopt, 44.0521, -121.3153));
        test::runTask(waypoints().create(QStringLiteral("LAKE2"), QStringLiteral("Float plane dock on the north shore, fuel by "
                                                                                   "arrangement; call ahead on 122.8"), 45.7, -121.6));
    }
};

// The holders above a screen, as the session view places them.
QWidget* withSession(SettingsGalleryWorld& world, QWidget* screen)
{
    auto* session = new QWidget;
    auto* scope = new HolderScope(session);
    scope->adopt(world.syncBloc);
    scope->adopt(world.preferences);
    auto* column = new QVBoxLayout(session);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(screen);
    return session;
}

const AppInfo kGalleryInfo{QStringLiteral("1.4.0"), QStringLiteral("27"), QStringLiteral("Quillmarsh Aviation"), QStringLiteral("OpenSky Network")};

void settingsIn(GalleryCanvas& canvas, const SyncState& state)
{
    auto* world = canvas.keep(std::make_unique<SettingsGalleryWorld>());
    world->syncBloc.emit(state);
    canvas.setContent(withSession(*world, new SettingsScreen(nullptr, kGalleryInfo)));
}

} // namespace

QM_GALLERY_ENTRIES(settings)
{
    const QSize tall(900, 1500);
    registry.add(QStringLiteral("settings_screen"), QStringLiteral("synced_one_queued"), {tall, QSize(400, 1500)},
                 [](GalleryCanvas& c) { settingsIn(c, {SyncStatus::synced, 1, true, true}); });
    registry.add(QStringLiteral("settings_screen"), QStringLiteral("offline_two_pending"), {tall},
                 [](GalleryCanvas& c) { settingsIn(c, {SyncStatus::pending, 2, false, true}); });
    registry.add(QStringLiteral("settings_screen"), QStringLiteral("syncing"), {tall},
                 [](GalleryCanvas& c) { settingsIn(c, {SyncStatus::syncing, 0, true, true}); });
    registry.add(QStringLiteral("settings_screen"), QStringLiteral("sync_error"), {tall},
                 [](GalleryCanvas& c) { settingsIn(c, {SyncStatus::error, 0, true, true}); });
    registry.add(QStringLiteral("settings_about_dialog"), QStringLiteral("open"), {kDesktop}, [](GalleryCanvas& c) {
        settingsIn(c, {SyncStatus::synced, 0, true, true});
        c.afterShow([&c] { SettingsScreen::showAboutDialog(c.window()->findChild<SettingsScreen*>(), kGalleryInfo); });
    });
    registry.add(QStringLiteral("settings_licenses"), QStringLiteral("open"), {kDesktop}, [](GalleryCanvas& c) {
        settingsIn(c, {SyncStatus::synced, 0, true, true});
        c.afterShow([&c] { SettingsScreen::showLicenses(c.window()->findChild<SettingsScreen*>(), kGalleryInfo); });
    });
    registry.add(QStringLiteral("settings_data_sources"), QStringLiteral("open"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        settingsIn(c, {SyncStatus::synced, 0, true, true});
        c.afterShow([&c] { SettingsScreen::showDataSourcesSheet(c.window()->findChild<SettingsScreen*>(), kGalleryInfo); });
    });
    registry.add(QStringLiteral("units_settings_screen"), QStringLiteral("mi_m_kmh_f"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        PreferencesState state = world->preferences.state();
        state.preferences.distanceUnits = DistanceUnits::sm;
        state.preferences.altitudeUnits = AltitudeUnits::m;
        state.preferences.speedUnits = SpeedUnits::kmh;
        state.preferences.temperatureUnits = TemperatureUnits::f;
        world->preferences.emit(state);
        c.setContent(withSession(*world, new UnitsSettingsScreen));
    });
    registry.add(QStringLiteral("info_box_settings_screen"), QStringLiteral("defaults"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        c.setContent(new InfoBoxSettingsScreen(world->prefs));
    });
    registry.add(QStringLiteral("quick_access_settings_screen"), QStringLiteral("two_pinned"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        world->prefs.setStringList(QuickAccessSettingsService::prefsKey, {QStringLiteral("logbook"), QStringLiteral("checklists")});
        c.setContent(new QuickAccessSettingsScreen(world->prefs));
    });
    registry.add(QStringLiteral("user_waypoints_screen"), QStringLiteral("empty"), {kDesktop}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        auto* screen = new UserWaypointsScreen(world->waypoints(), nullptr);
        c.setContent(screen);
        c.waitFor([screen] { return screen->shownState() == QStringLiteral("empty"); });
    });
    registry.add(QStringLiteral("user_waypoints_screen"), QStringLiteral("three"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        world->addWaypoints();
        auto* screen = new UserWaypointsScreen(world->waypoints(), nullptr);
        c.setContent(screen);
        c.waitFor([screen] { return screen->shownState() == QStringLiteral("list"); });
    });
    registry.add(QStringLiteral("save_waypoint_dialog"), QStringLiteral("create_taken_name"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        world->addWaypoints();
        c.setContent(new QWidget);
        c.afterShow([&c, world] {
            auto* dialog = SaveWaypointDialog::open(c.window(), {47.6062, -122.3321}, std::nullopt, world->waypoints());
            dialog->nameField()->setText(QStringLiteral("CAMP1"));
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        });
    });
    registry.add(QStringLiteral("save_waypoint_dialog"), QStringLiteral("edit"), {kDesktop}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        c.setContent(new QWidget);
        c.afterShow([&c, world] {
            UserWaypoint camp{QStringLiteral("local_1"), QStringLiteral("CAMP1"), 47.12346, -122.5, QStringLiteral("Gravel bar"), {}};
            SaveWaypointDialog::open(c.window(), camp.location(), camp, world->waypoints());
        });
    });
    registry.add(QStringLiteral("user_waypoint_actions_sheet"), QStringLiteral("with_position"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        c.setContent(new QWidget);
        c.afterShow([&c] {
            AdaptiveSheet::open(c.window(), [](AdaptiveSheet&) -> QWidget* {
                UserWaypoint camp{QStringLiteral("local_1"), QStringLiteral("CAMP1"), 47.12346, -122.5, QStringLiteral("Gravel bar, land to the west"), {}};
                return new UserWaypointActionsSheet(camp, QStringLiteral("12.4 nm"), {[] {}, [] {}, [] {}, [] {}, [] {}});
            });
        });
    });
    registry.add(QStringLiteral("user_waypoint_actions_sheet"), QStringLiteral("no_position"), {kDesktop}, [](GalleryCanvas& c) {
        c.setContent(new QWidget);
        c.afterShow([&c] {
            AdaptiveSheet::open(c.window(), [](AdaptiveSheet&) -> QWidget* {
                UserWaypoint camp{QStringLiteral("local_1"), QStringLiteral("FARMSTRP"), 44.0521, -121.3153, std::nullopt, {}};
                return new UserWaypointActionsSheet(camp, std::nullopt, {[] {}, {}, [] {}, [] {}, [] {}});
            });
        });
    });
    registry.add(QStringLiteral("user_waypoint_delete_confirm"), QStringLiteral("open"), {kDesktop}, [](GalleryCanvas& c) {
        c.setContent(new QWidget);
        c.afterShow([&c] {
            confirmUserWaypointDelete(c.window(), {QStringLiteral("id"), QStringLiteral("CAMP1"), 1, 2, std::nullopt, {}});
        });
    });
    const QString three = ShareEnvelope::shareText(
        ShareEnvelope::encodeWaypoints({{QStringLiteral("CAMP1"), 47.12346, -122.5, QStringLiteral("Gravel bar")},
                                        {QStringLiteral("RIVER"), 45.5, -120.25, std::nullopt},
                                        {QStringLiteral("LAKE2"), 45.7, -121.6, QStringLiteral("Dock on the north shore")}}),
        QStringLiteral("Quillmarsh waypoints (3)"));
    registry.add(QStringLiteral("accept_waypoint_dialog"), QStringLiteral("decoded"), {kDesktop, kCompact}, [three](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        c.setContent(new QWidget);
        c.afterShow([&c, world, three] { AcceptWaypointDialog::open(c.window(), world->waypoints(), three); });
    });
    registry.add(QStringLiteral("accept_waypoint_dialog"), QStringLiteral("damaged"), {kDesktop}, [three](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        c.setContent(new QWidget);
        QString damaged = three;
        damaged.chop(3);
        c.afterShow([&c, world, damaged] { AcceptWaypointDialog::open(c.window(), world->waypoints(), damaged + QStringLiteral("zzz")); });
    });
    registry.add(QStringLiteral("accept_waypoint_dialog"), QStringLiteral("outcomes"), {kDesktop}, [three](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SettingsGalleryWorld>());
        world->addWaypoints();
        c.setContent(new QWidget);
        AcceptWaypointDialog** opened = c.keep(std::make_unique<AcceptWaypointDialog*>(nullptr));
        c.afterShow([&c, world, three, opened] {
            *opened = AcceptWaypointDialog::open(c.window(), world->waypoints(), three);
            QTest::mouseClick((*opened)->saveButton(), Qt::LeftButton);
        });
        c.waitFor([opened] { return *opened && (*opened)->outcomes().has_value(); });
    });
    registry.add(QStringLiteral("us_state_picker_map"), QStringLiteral("coloured"), {kDesktop, kCompact}, [](GalleryCanvas& c) {
        auto* host = new QWidget;
        host->setStyleSheet(QStringLiteral("background: #020617;"));
        auto* column = new QVBoxLayout(host);
        column->addWidget(new UsStatePickerMap(
            [](const QString& code) {
                static const QStringList installed{"CA", "OR", "WA", "CO", "TX", "NY", "FL", "RI", "DE"};
                return installed.contains(code) ? QColor(0x16, 0xA3, 0x4A) : code == QStringLiteral("AZ") ? QColor(0x25, 0x63, 0xEB)
                                                                                                           : QColor(0x33, 0x41, 0x55);
            },
            [](const QString&) {}, [](bool) {}));
        column->addStretch();
        c.setContent(host);
    });
}

} // namespace qm::gallery
