// The assembled main window as the application builds it over its services: the navigation rail
// and the live map with an installed chart, a route, the own ship flying and traffic round it.
#include "gallery/gallery_main_window.h"
#include "gallery/gallery_map_fixtures.h"
#include "gallery/gallery_registry.h"

#include "platform/map/map_view.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/flight_plan/flight_plan_bloc.h"

namespace qm::gallery {
namespace {

void mainWindowGalleryIn(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<MainWindowGalleryWorld>());
    MainWindow* shown = galleryMainWindow(canvas, *world, QStringLiteral("/map"), [world](MainWindow& window) {
        world->fly();
        if (FlightPlanBloc* plans = window.sessionScope()->local<FlightPlanBloc>()) {
            // Tacoma Narrows over Seattle VOR to Paine Field.
            plans->add(AddWaypoint{galleryWaypoint("KTIW", WaypointType::airport, {47.2679, -122.5781}), std::nullopt});
            plans->add(AddWaypoint{galleryWaypoint("SEA", WaypointType::navaid, {47.4353, -122.3097}), std::nullopt});
            plans->add(AddWaypoint{galleryWaypoint("KPAE", WaypointType::airport, {47.9063, -122.2816}), std::nullopt});
        }
        world->traffic();
        world->shown.start();
    });
    canvas.waitFor([world, shown] {
        const MapView* map = shown->mapView();
        return map && map->layers().size() >= 3 && world->shown.isValid() && world->shown.elapsed() > 3000;
    });
}

// No aviation database yet: the map follows the own ship with traffic round it, and the "Get
// started" card finds open ground that hides neither.
void mainWindowGalleryGetStarted(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<MainWindowGalleryWorld>());
    MainWindow* shown = galleryMainWindow(canvas, *world, QStringLiteral("/map"), [world](MainWindow&) {
        world->fly();
        world->traffic();
        world->shown.start();
    });
    canvas.waitFor([world, shown] {
        const MapView* map = shown->mapView();
        return map && map->layers().size() >= 3 && world->shown.isValid() && world->shown.elapsed() > 3000;
    });
}

} // namespace

QM_GALLERY_ENTRIES(main_window)
{
    registry.add(QStringLiteral("main_window"), QStringLiteral("flying_chart_route_traffic"), {kDesktop, kCompact}, mainWindowGalleryIn);
    registry.add(QStringLiteral("main_window"), QStringLiteral("following_traffic_get_started"), {kDesktop, kCompact},
                 mainWindowGalleryGetStarted);
}

} // namespace qm::gallery
