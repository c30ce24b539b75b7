// The route panel's figures and views: the navigation log of an eight-leg trip (climb and descent
// rows, winds, fuel remaining running amber then red) and the vertical profile over a ridge with
// an obstacle in conflict, each inside the floating route panel.
#include "gallery/gallery_registry.h"

#include "data/aviation/obstacle_local_data_source.h"
#include "data/terrain/terrain_service.h"
#include "presentation/common/message_area.h"
#include "presentation/route/floating_route_panel.h"
#include "presentation/route/nav_log_view.h"
#include "presentation/route/route_profile_cubit.h"
#include "presentation/route/route_profile_view.h"
#include "support/nav_log_fixture.h"
#include "support/temp_dir.h"
#include "support/terrain_fixture.h"

#include <cmath>

namespace qm::gallery {
namespace {

struct RouteViewsWorld {
    ManualClock clock;
    test::TempDir temp;
    std::unique_ptr<TerrainService> terrain;
    RouteViewsWorld() { clock.setNowMs(QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch()); }
};

// The obstacles of the gallery's ridge route, answered at once.
class RouteViewsObstacles : public ObstacleLocalDataSource {
public:
    QList<Obstacle> obstacles;
    QCoro::Task<QList<Obstacle>> getObstaclesInBounds(const LatLngBounds&, ObstacleFilter) override { co_return obstacles; }
};

QWidget* routeViewsBackdrop()
{
    auto* backdrop = new QWidget;
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor(0x1B, 0x2A, 0x3A));
    backdrop->setPalette(palette);
    new MessageArea(backdrop);
    return backdrop;
}

FloatingRoutePanel* routeViewsPanel(GalleryCanvas& canvas, RouteViewsWorld& world, QWidget* backdrop, EditingFlightPlan plan,
                                    std::optional<Aircraft> aircraft, std::optional<WindsAloftForecast> forecast, RoutePanelViewServices services,
                                    FieldElevations fields = {})
{
    auto* panel = new FloatingRoutePanel(nullptr, world.clock, nullptr, FloatingRoutePanelCallbacks{}, backdrop);
    panel->setViewServices(std::move(services));
    FloatingRoutePanelInputs inputs;
    inputs.flightPlan = std::move(plan);
    inputs.selectedAircraft = aircraft;
    if (aircraft) {
        inputs.aircraftList = {*aircraft};
    }
    inputs.windsAloftForTime = [forecast](LatLng, QDateTime) { return forecast; };
    inputs.fieldElevations = fields;
    panel->setInputs(inputs);
    // Placed as the map places it, again whenever the panel wants another height.
    const auto place = [&canvas, panel] {
        if (!canvas.window()) {
            return;
        }
        const QSize size = canvas.window()->size();
        const RoutePanelGeometry geometry = FloatingRoutePanel::routePanelGeometry(QSizeF(size));
        panel->setScreenSize(size);
        const int width = size.width() - static_cast<int>(geometry.left + geometry.right);
        panel->setGeometry(static_cast<int>(geometry.left), 4, width, panel->preferredHeight(width));
    };
    QObject::connect(panel, &FloatingRoutePanel::preferredHeightChanged, panel, place);
    canvas.afterShow([panel, place] {
        place();
        panel->show();
    });
    return panel;
}

void navLogIn(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<RouteViewsWorld>());
    auto* backdrop = routeViewsBackdrop();
    canvas.setContent(backdrop);
    EditingFlightPlan plan = test::navLogPlan({8, 30, 45, 45, 45, 40, 22, 12}, 8500,
                                              {QStringLiteral("KAPA"), QStringLiteral("KIOWA"), QStringLiteral("HGO"), QStringLiteral("LIMON"),
                                               QStringLiteral("GLD"), QStringLiteral("HLC"), QStringLiteral("RUSSL"), QStringLiteral("OKOCE"),
                                               QStringLiteral("KSLN")});
    plan.name = QStringLiteral("Denver to Salina");
    const QDateTime from(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    WindsAloftForecast forecast = test::navLogForecast(QStringLiteral("GLD"), {39.37, -101.70}, 280, 24, from, from.addSecs(6 * 3600), from);
    // Light and variable near the ground, so the first climb leg reads "L/V".
    forecast.levels.front() = WindsAloftLevel{3000, std::nullopt, 0, std::nullopt};
    // Centennial and Salina as the aviation database gives them.
    FloatingRoutePanel* panel = routeViewsPanel(canvas, *world, backdrop, plan, test::navLogAircraft(17.5), forecast, {}, {5885, 1288});
    panel->setDepartureTime(QDateTime(QDate(2026, 3, 7), QTime(15, 0), Qt::UTC));
    panel->setView(FloatingRoutePanel::View::navLog);
}

// A grid over the Front Range: plains near 5,500 ft and a ridge that reaches past 10,000 ft at 105.2 W.
void writeRidgeTerrain(const QString& path)
{
    const TerrainGridHeader header{39.0, -106.0, 40.0, -104.0, 60, 120, 60.0};
    std::vector<qint16> elevations;
    elevations.reserve(60 * 120);
    for (int row = 0; row < 60; ++row) {
        const double lat = 40.0 - (row + 0.5) / 60.0;
        for (int col = 0; col < 120; ++col) {
            const double lon = -106.0 + (col + 0.5) / 60.0;
            const double ridge = 5300.0 * std::exp(-std::pow((lon + 105.2) / 0.12, 2));
            const double hills = 380.0 * std::sin(lon * 23.0) * std::cos(lat * 17.0) + 250.0 * std::sin(lon * 61.0);
            elevations.push_back(static_cast<qint16>(5400.0 + ridge + hills - 600.0 * (lon + 106.0)));
        }
    }
    test::writeTerrainFile(path, header, test::terrainBlob(elevations));
}

void profileIn(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<RouteViewsWorld>());
    world->terrain = std::make_unique<TerrainService>(world->temp.path());
    writeRidgeTerrain(world->terrain->databasePath());
    auto obstacles = std::make_shared<RouteViewsObstacles>();
    const auto obstacle = [](const char* id, double lat, double lon, int amsl) {
        Obstacle o;
        o.id = QString::fromLatin1(id);
        o.location = {lat, lon};
        o.amslHeight = amsl;
        return o;
    };
    obstacles->obstacles = {obstacle("T1", 39.52, -105.70, 7200), obstacle("T2", 39.47, -105.21, 10300), obstacle("T3", 39.55, -104.95, 6900),
                            obstacle("T4", 39.45, -104.70, 5900), obstacle("T5", 39.50, -104.45, 6300)};
    auto* backdrop = routeViewsBackdrop();
    canvas.setContent(backdrop);
    EditingFlightPlan plan;
    plan.cruiseAltitude = 10500;
    for (const auto& [id, lon] : {std::pair{QStringLiteral("KLXV"), -105.85}, std::pair{QStringLiteral("BRK"), -105.0},
                                  std::pair{QStringLiteral("KAPA"), -104.30}}) {
        Waypoint w;
        w.identifier = id;
        w.location = {39.5, lon};
        plan.waypoints.push_back(w);
    }
    TerrainService* terrain = world->terrain.get();
    Clock* clock = &world->clock;
    RoutePanelViewServices services;
    services.profileHolder = [terrain, obstacles, clock] { return std::make_unique<RouteProfileCubit>(*terrain, obstacles, *clock); };
    FloatingRoutePanel* panel = routeViewsPanel(canvas, *world, backdrop, plan, std::nullopt, std::nullopt, services);
    panel->setView(FloatingRoutePanel::View::profile);
    canvas.waitFor([panel] {
        const RouteProfileView* view = panel->profileView();
        return view && view->holder() && !view->holder()->state().loading;
    });
}

} // namespace

QM_GALLERY_ENTRIES(route_views)
{
    registry.add(QStringLiteral("nav_log_view"), QStringLiteral("eight_legs_amber_and_red_fuel"), {kDesktop, kCompact},
                 [](GalleryCanvas& c) { navLogIn(c); });
    registry.add(QStringLiteral("route_profile_view"), QStringLiteral("ridge_with_conflict"), {kDesktop, kCompact},
                 [](GalleryCanvas& c) { profileIn(c); });
}

} // namespace qm::gallery
