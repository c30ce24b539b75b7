// The scaffold around the tabs, a page whose screen is still to come, and both forms of the
// adaptive sheet, at the desktop and compact sizes.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/preferences/quick_access_settings_service.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "support/fake_network.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

// A preferences file with the two quick-access tools pinned.
struct ShellGalleryPrefs {
    test::TempDir dir;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};

    ShellGalleryPrefs()
    {
        QuickAccessSettingsService pins(prefs);
        pins.toggle(QStringLiteral("logbook"));
        pins.toggle(QStringLiteral("checklists"));
    }
};

// The router with its scaffold on the given location.
AppRouter* shellGalleryRouter(GalleryCanvas& canvas, const QString& location)
{
    auto* state = canvas.keep(std::make_unique<ShellGalleryPrefs>());
    auto* router = new AppRouter(state->prefs);
    canvas.setContent(router);
    canvas.afterShow([router, location] {
        router->start();
        if (location != QStringLiteral("/map")) {
            router->go(location);
        }
    });
    return router;
}

// The session's flight-plan holder over services that reach nothing, for the planning pictures.
struct ShellGalleryFlightPlans {
    test::TempDir dir;
    ManualClock clock;
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(),
                                     std::make_unique<test::FakeResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache cache{dir.path(), clock};
    SyncService sync{cache, connectivity, convex, clock};
    FlightPlanBloc bloc{FlightPlanServices{convex, cache, connectivity, sync}, FlightPlanBloc::CurrentRouteRow::ignored, clock};

    ~ShellGalleryFlightPlans() { bloc.close(); }
};

// Sample sheet content: a title and a few lines, as a detail sheet has them.
QWidget* shellGallerySheetContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("KPAO  Palo Alto"));
    title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    column->addWidget(title);
    for (const char* line : {"Elevation 7 ft", "CTAF 118.6", "Runway 13/31  2,443 × 70 ft"}) {
        auto* text = new QLabel(QString::fromUtf8(line));
        text->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
        column->addWidget(text);
    }
    column->addStretch(1);
    return content;
}

} // namespace

QM_GALLERY_ENTRIES(shell)
{
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("two_pins_map"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) { shellGalleryRouter(canvas, QStringLiteral("/map")); });
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("two_pins_logbook_selected"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) { shellGalleryRouter(canvas, QStringLiteral("/logbook")); });
    // Planning on the map: "Route" is the selected item.
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("planning_mode_route_selected"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) {
                     auto* flightPlans = canvas.keep(std::make_unique<ShellGalleryFlightPlans>());
                     (new HolderScope(canvas.window()))->adopt(flightPlans->bloc);
                     shellGalleryRouter(canvas, QStringLiteral("/map"));
                     canvas.afterShow([flightPlans] { flightPlans->bloc.add(EnterFlightPlanningMode{}); });
                 });
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("placeholder_page"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) { shellGalleryRouter(canvas, QStringLiteral("/weather")); });
    // The dialog on the desktop, the bottom sheet on the compact window.
    registry.add(QStringLiteral("adaptive_sheet"), QStringLiteral("open_over_map"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        AppRouter* router = shellGalleryRouter(canvas, QStringLiteral("/map"));
        canvas.afterShow([router] { AdaptiveSheet::open(router, [](AdaptiveSheet&) { return shellGallerySheetContent(); }); });
    });
}

} // namespace qm::gallery
