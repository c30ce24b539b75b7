// The scaffold around the tabs in the application's own window (its rail, pins and real screens),
// the router's page for a location without a screen, and both forms of the adaptive sheet, at the
// desktop and compact sizes.
#include "gallery/gallery_main_window.h"
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/preferences/quick_access_settings_service.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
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
    // The application's own window: the rail with the two pins and the real screen of each tab.
    const auto pinned = [](const QString& location, std::function<void(MainWindow&)> ready = {}) {
        return [location, ready](GalleryCanvas& canvas) {
            auto* world = canvas.keep(std::make_unique<MainWindowGalleryWorld>());
            QuickAccessSettingsService pins(world->services->preferences());
            pins.toggle(QStringLiteral("logbook"));
            pins.toggle(QStringLiteral("checklists"));
            galleryMainWindow(canvas, *world, location, ready);
        };
    };
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("two_pins_map"), {kDesktop, kCompact}, pinned(QStringLiteral("/map")));
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("two_pins_logbook_selected"), {kDesktop, kCompact},
                 pinned(QStringLiteral("/logbook")));
    // Planning on the map: "Route" is the selected item.
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("planning_mode_route_selected"), {kDesktop, kCompact},
                 pinned(QStringLiteral("/map"), [](MainWindow& window) {
                     if (FlightPlanBloc* plans = window.sessionScope()->local<FlightPlanBloc>()) {
                         plans->add(EnterFlightPlanningMode{});
                     }
                 }));
    // The router's own page for a location whose screen it was not given.
    registry.add(QStringLiteral("app_scaffold"), QStringLiteral("placeholder_page"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) { shellGalleryRouter(canvas, QStringLiteral("/weather")); });
    // The dialog on the desktop, the bottom sheet on the compact window, over the real map.
    registry.add(QStringLiteral("adaptive_sheet"), QStringLiteral("open_over_map"), {kDesktop, kCompact},
                 pinned(QStringLiteral("/map"), [](MainWindow& window) {
                     AdaptiveSheet::open(window.router(), [](AdaptiveSheet&) { return shellGallerySheetContent(); });
                 }));
}

} // namespace qm::gallery
