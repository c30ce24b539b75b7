// The map in planning mode: the route panel over the top left, the info boxes right below it, and
// the map buttons beside it on a wide window or below it on a tall one.
#include "gallery/gallery_map_fixtures.h"
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/location/location_service.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_route_planning.h"
#include "presentation/map/map_screen.h"
#include "support/fake_network.h"
#include "support/fake_position_source.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

struct MapRoutePanelGalleryWorld {
    test::TempDir dir;
    ManualClock clock;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    TileNetwork network;
    TileImageCache cache;
    Endpoints endpoints;
    LocationService service{clock, [](QObject* parent) {
                                auto* source = new test::FakePositionSource(parent);
                                source->answer = test::FakePositionSource::Answer::pending;
                                return source;
                            }};
    LocationBloc location{service, clock};
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(),
                                     std::make_unique<test::FakeResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache userData{dir.path(), clock};
    SyncService sync{userData, connectivity, convex, clock};
    FlightPlanBloc plans{FlightPlanServices{convex, userData, connectivity, sync}, FlightPlanBloc::CurrentRouteRow::ignored, clock};
    QElapsedTimer shown;

    MapRoutePanelGalleryWorld()
    {
        endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        prefs.setBool(QStringLiteral("show_info_boxes"), true);
        // The whole route, KBFI to KPDX, in the ground left below the panel and its strip.
        prefs.setDouble(QStringLiteral("map_latitude"), 47.3);
        prefs.setDouble(QStringLiteral("map_longitude"), -122.3);
        prefs.setDouble(QStringLiteral("map_zoom"), 7.2);
    }
    ~MapRoutePanelGalleryWorld()
    {
        plans.close();
        location.close();
    }
};

void mapWithRoutePanelIn(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<MapRoutePanelGalleryWorld>());
    auto* host = new QWidget;
    new MessageArea(host);
    auto* scope = new HolderScope(host);
    scope->adopt(world->location);
    scope->adopt(world->plans);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new MapScreen(MapScreenServices{world->network, world->cache, world->clock, world->prefs, world->endpoints,
                                                   world->dir.path(), nullptr},
                                 MapRouteArgs{}, host);
    layout->addWidget(screen);
    new MapRoutePlanning(*screen, MapRoutePlanningServices{world->clock, {}, {}, {}, {}, {}, {}, {}});
    canvas.setContent(host);
    canvas.afterShow([world] {
        FlightPlanBloc& plans = world->plans;
        plans.add(EnterFlightPlanningMode{});
        for (const Waypoint& w : {galleryWaypoint("KBFI", WaypointType::airport, {47.53, -122.30}),
                                  galleryWaypoint("SEA", WaypointType::navaid, {47.43, -122.31}),
                                  galleryWaypoint("OLM", WaypointType::navaid, {46.97, -122.90}),
                                  galleryWaypoint("KPDX", WaypointType::airport, {45.59, -122.60})}) {
            plans.add(AddWaypoint{w, std::nullopt});
        }
        // Southbound VFR: an even thousand plus 500.
        plans.add(SetCruiseAltitude{6500});
        world->shown.start();
    });
    canvas.waitFor([world] { return world->shown.isValid() && world->shown.elapsed() > 2500; });
}

} // namespace

QM_GALLERY_ENTRIES(map_route_panel)
{
    registry.add(QStringLiteral("map_route_panel"), QStringLiteral("planning"), {kDesktop, QSize(800, 1200)},
                 [](GalleryCanvas& c) { mapWithRoutePanelIn(c); });
}

} // namespace qm::gallery
