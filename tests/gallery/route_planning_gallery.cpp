// The floating route panel (empty, and a route with a folded procedure), the add-waypoint sheet's
// frequencies tab, the route advisor with a preview open, the procedure sheet, and the route on the
// map while tracking and while a leg is dragged.
#include "gallery/gallery_registry.h"

#include "data/aviation/route_advisor_local_data_source.h"
#include "data/procedures/procedure_local_data_source.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_plan/add_waypoint_sheet.h"
#include "presentation/flight_plan/flight_route_layer.h"
#include "presentation/flight_plan/route_drag_layer.h"
#include "presentation/route/floating_route_panel.h"
#include "presentation/route/procedure_selection_sheet.h"
#include "presentation/route/route_advisor_sheet.h"
#include "support/fake_waypoint_sources.h"

#include <QApplication>
#include <QTimeZone>
#include <QLabel>

namespace qm::gallery {
namespace {

// Plain dark widget that stands in for the map behind panels and sheets. The fill uses the
// palette's Window colour, which a child widget paints only with autoFillBackground on. The colour
// equals the map background in routeMapIn.
QWidget* routeGalleryBackdrop()
{
    auto* backdrop = new QWidget;
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor(0x1B, 0x2A, 0x3A));
    backdrop->setPalette(palette);
    return backdrop;
}

// Leaving out the procedure marks a point that was entered on its own; points loaded from one
// procedure carry the same id.
Waypoint galleryPoint(const QString& id, WaypointType type, LatLng at, std::optional<QString> procedure = std::nullopt)
{
    Waypoint w;
    w.type = type;
    w.identifier = id;
    w.location = at;
    w.procedureId = procedure;
    return w;
}

std::vector<Waypoint> gallerySixPoints()
{
    // Shared by three neighbouring points, which makes them one run that the panel can fold. The
    // points before and after it carry no procedure id and so bound the run.
    const QString star = QStringLiteral("KOLOE2");
    return {galleryPoint(QStringLiteral("KSFO"), WaypointType::airport, {37.62, -122.38}),
            galleryPoint(QStringLiteral("SNS"), WaypointType::navaid, {36.66, -121.60}),
            galleryPoint(QStringLiteral("KOLOE"), WaypointType::fix, {35.90, -120.90}, star),
            galleryPoint(QStringLiteral("REYES"), WaypointType::fix, {35.20, -120.20}, star),
            galleryPoint(QStringLiteral("SADDE"), WaypointType::fix, {34.60, -119.40}, star),
            galleryPoint(QStringLiteral("KLAX"), WaypointType::airport, {33.94, -118.41})};
}

// Holds the clock at one fixed moment, so times worked out from it are the same on every run. The
// moment is given in UTC, which keeps the machine's time zone out of the picture.
struct RouteGalleryClock {
    ManualClock clock;
    RouteGalleryClock() { clock.setNowMs(QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch()); }
};

// Builds the route panel over the backdrop with a plan and an aircraft, and places it once the
// window has its size. An empty route still gets the altitude, profile and aircraft, so the two
// panel scenes differ in their waypoints alone.
void panelIn(GalleryCanvas& canvas, std::vector<Waypoint> route)
{
    // Handed to the canvas because the panel is given this clock and is still in use after the
    // function returns.
    auto* time = canvas.keep(std::make_unique<RouteGalleryClock>());
    auto* backdrop = routeGalleryBackdrop();
    canvas.setContent(backdrop);
    FloatingRoutePanelCallbacks callbacks;
    // These three actions are set to functions that do nothing, so the panel sees them as present
    // although pressing them has no effect.
    callbacks.actions.onLoad = [] {};
    callbacks.actions.onSave = [] {};
    callbacks.actions.onBrief = [] {};
    auto* panel = new FloatingRoutePanel(nullptr, time->clock, nullptr, callbacks, backdrop);
    FloatingRoutePanelInputs inputs;
    EditingFlightPlan plan;
    plan.waypoints = std::move(route);
    plan.cruiseAltitude = 8500;
    // Has to equal the name of a profile in the aircraft below; the plan refers to the profile by
    // name only.
    plan.selectedProfileName = QStringLiteral("Economy");
    // The plan is assigned after all its fields are filled, since later changes to the local
    // variable would not reach the inputs. The same goes for the aircraft below.
    inputs.flightPlan = plan;
    Aircraft aircraft;
    aircraft.id = QStringLiteral("a1");
    aircraft.tailNumber = QStringLiteral("N512SR");
    PerformanceProfile economy;
    economy.name = QStringLiteral("Economy");
    aircraft.performanceProfiles = {economy};
    inputs.selectedAircraft = aircraft;
    panel->setInputs(inputs);
    // Deferred because the geometry is derived from the window's size. The canvas is captured by
    // reference and must still exist when this runs.
    canvas.afterShow([&canvas, panel] {
        const QSize size = canvas.window()->size();
        const RoutePanelGeometry geometry = FloatingRoutePanel::routePanelGeometry(QSizeF(size));
        panel->setScreenSize(size);
        // The panel spans the window less its side margins. With a window 1280 wide and margins of
        // 16 on each side, the width would be 1280 - 32 = 1248.
        const int width = size.width() - static_cast<int>(geometry.left + geometry.right);
        // The preferred height is asked for a given width, so the width must be settled first, and
        // the screen size is set before that as well.
        panel->setGeometry(static_cast<int>(geometry.left), 4, width, panel->preferredHeight(width));
        // Qt does not show a child that is added to an already visible parent, so the panel is
        // shown explicitly.
        panel->show();
    });
}

// Opens the add-waypoint sheet on its frequencies tab with hand-made nearby data. Opening waits
// until the canvas is shown, because the sheet is attached to the canvas window.
void addWaypointFrequenciesIn(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<test::FakeWaypointWorld>());
    canvas.setContent(routeGalleryBackdrop());
    canvas.afterShow([&canvas, world] {
        AddWaypointSheetInputs inputs;
        inputs.position = {39.8283, -104.6795};
        inputs.currentPosition = LatLng{39.70, -104.80};
        inputs.searchService = world->service();
        // Marks the lookup as finished, so the TRACON given below stands as a result and not as
        // something still being fetched.
        inputs.nearby.traconLookupComplete = true;
        inputs.nearby.traconId = QStringLiteral("D01");
        inputs.nearby.traconName = QStringLiteral("Denver TRACON");
        inputs.nearby.artccId = QStringLiteral("ZDV");
        inputs.nearby.artccName = QStringLiteral("Denver Center");
        // A null sector leaves sectorization unset, which differs from setting an empty text. The
        // distance is taken as given and not computed: all rows share one location, yet the KAPA
        // row says 18.1 and the others 2.3.
        const auto freq = [](FrequencyType type, double mhz, const char* airport, double nm, const char* name, const char* sector) {
            NearbyAtcFrequency f;
            f.frequency.type = type;
            f.frequency.frequency = mhz;
            f.frequency.name = QString::fromLatin1(name);
            if (sector) {
                f.frequency.sectorization = QString::fromLatin1(sector);
            }
            f.airportDisplayId = QString::fromLatin1(airport);
            f.airportDistanceNm = nm;
            f.location = {39.86, -104.67};
            return f;
        };
        // The list mixes cases on purpose-built rows: two Denver Approach frequencies with
        // complementary sectors, 126.55 listed under both KDEN and KAPA, and rows without a
        // sector. Removing the KAPA row would lose the repeated frequency.
        inputs.nearby.atcFrequencies = {freq(FrequencyType::approach, 126.55, "KDEN", 2.3, "Denver Approach", "270-090"),
                                        freq(FrequencyType::approach, 119.3, "KDEN", 2.3, "Denver Approach", "090-270"),
                                        freq(FrequencyType::departure, 128.25, "KDEN", 2.3, "Denver Departure", nullptr),
                                        freq(FrequencyType::approach, 126.55, "KAPA", 18.1, "Denver Approach", nullptr),
                                        freq(FrequencyType::center, 133.4, "KDEN", 2.3, "Denver Center", nullptr)};
        AdaptiveSheet* sheet = AddWaypointSheet::open(canvas.window(), inputs, AddWaypointSheetCallbacks{});
        // open returns the surrounding AdaptiveSheet, so the actual content is looked up inside
        // it. The content must already exist when open returns, and tab index 2 must stay the
        // frequencies tab.
        sheet->findChild<AddWaypointSheet*>()->setTab(2);
    });
}

// Gives the same two routes whatever airports and positions are asked for. Neither coroutine waits
// on anything, so results are ready as soon as they are awaited.
class GalleryRoutes : public RouteAdvisorLocalDataSource {
public:
    QCoro::Task<QList<SuggestedRoute>> getSuggestedRoutes(QString, QString, LatLng, LatLng) override
    {
        SuggestedRoute tec;
        tec.source = SuggestedRouteSource::tec;
        tec.route = QStringLiteral("SNS V25 PRB V25 GVO");
        tec.type = QStringLiteral("TEC");
        tec.altitude = QStringLiteral("050-100");
        tec.origin = QStringLiteral("SFO");
        tec.destination = QStringLiteral("LAX");
        SuggestedRoute preferred;
        preferred.source = SuggestedRouteSource::preferred;
        // SNS and AVE are among the airports advisorIn puts in the fake world, while BOGUS is not.
        // The route therefore mixes names listed there with one that is not.
        preferred.route = QStringLiteral("SNS J88 AVE BOGUS");
        preferred.type = QStringLiteral("H");
        preferred.altitude = QStringLiteral("180-450");
        // The origin differs from the KSFO departure the sheet is opened with, whereas the TEC
        // route above starts at SFO.
        preferred.origin = QStringLiteral("OAK");
        preferred.destination = QStringLiteral("LAX");
        // The order matters to advisorIn, which opens the preview by index: 0 is the TEC route and
        // 1 the preferred one, as long as the sheet lists them in this order.
        co_return QList<SuggestedRoute>{tec, preferred};
    }
    QCoro::Task<bool> hasRouteData() override { co_return true; }
};

// Opens the advisor over the backdrop, waits for the routes, opens one preview and then waits
// until that preview has its caption. The fake world is kept by the canvas because the resolver
// works through its service.
void advisorIn(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<test::FakeWaypointWorld>());
    using W = test::FakeWaypointWorld;
    // Replaces the fake world's airports with identifiers that occur in the strings from
    // GalleryRoutes. It is done before the service is requested for the resolver.
    world->airports = {W::airport("SNS", "KSNS", "Salinas", {36.66, -121.60}), W::airport("PRB", "KPRB", "Paso Robles", {35.67, -120.63}),
                       W::airport("AVE", "KAVE", "Avenal", {35.65, -119.98})};
    canvas.setContent(routeGalleryBackdrop());
    canvas.afterShow([&canvas, world] {
        RouteAdvisorInputs inputs;
        inputs.departureId = QStringLiteral("KSFO");
        inputs.destinationId = QStringLiteral("KLAX");
        inputs.departureLocation = {37.62, -122.38};
        inputs.destinationLocation = {33.94, -118.41};
        inputs.cruiseAltitude = 8000;
        inputs.routeDataSource = std::make_shared<GalleryRoutes>();
        inputs.resolver = std::make_shared<RouteStringResolver>(world->service());
        // The inputs are captured by value, so the builder function does not depend on the locals
        // of this callback. The shared pointers in them keep the route source and the resolver
        // alive.
        AdaptiveSheet::open(canvas.window(), [inputs](AdaptiveSheet&) -> QWidget* { return new RouteAdvisorSheet(inputs, [](RouteAdvisorResult) {}); });
    });
    canvas.waitFor([&canvas] {
        auto* advisor = canvas.window()->findChild<RouteAdvisorSheet*>();
        // The condition also acts, and it is evaluated repeatedly. Testing expandedIndex makes the
        // toggle happen once: the first pass after loading opens preview 1, and later passes find
        // it open and leave it alone. Without the test a second pass could close it again.
        if (advisor && !advisor->isLoading() && !advisor->expandedIndex()) {
            advisor->togglePreview(1);
        }
        // Gives false while the advisor does not exist yet, and afterwards until the caption label
        // appears, so the wait covers resolving the route as well as loading the list.
        return advisor && advisor->findChild<QLabel*>(QStringLiteral("route_preview_caption")) != nullptr;
    });
}

// Supplies a small fixed set of procedures for the selection sheet, chosen by type and regardless
// of the airport asked for. The assembly methods return empty results, as the scene only lists
// procedures and never picks one.
class GalleryProcedures : public ProcedureLocalDataSource {
public:
    QCoro::Task<std::vector<Procedure>> getProceduresForAirport(QString, ProcedureType type) override
    {
        // Captures the requested type, so each row reports the type it was asked for. A missing
        // transition means the row stands for the procedure's common part.
        const auto row = [type](qint64 id, const char* procedure, std::optional<QString> transition, const char* routeType) {
            Procedure p;
            p.id = id;
            p.airportId = QStringLiteral("KSEA");
            p.procedureId = QString::fromLatin1(procedure);
            p.type = type;
            p.transitionId = transition;
            p.routeType = QString::fromLatin1(routeType);
            return p;
        };
        if (type == ProcedureType::star) {
            // Four rows but only two arrivals, since a procedure has one row per transition.
            // CHINS5 has a common row and a runway transition; HAWKZ7 has two named transitions
            // and no common row.
            co_return std::vector<Procedure>{row(1, "CHINS5", std::nullopt, "5"), row(2, "CHINS5", QStringLiteral("RW16B"), "6"),
                                             row(3, "HAWKZ7", QStringLiteral("ELN"), "4"), row(4, "HAWKZ7", QStringLiteral("YKM"), "4")};
        }
        if (type == ProcedureType::approach) {
            // The same pattern for approaches: I16R appears once by itself and once for each of
            // its transitions, OLM and SEA, while R34L has a single row.
            co_return std::vector<Procedure>{row(10, "I16R", std::nullopt, "I"), row(11, "I16R", QStringLiteral("OLM"), "A"),
                                             row(12, "I16R", QStringLiteral("SEA"), "A"), row(13, "R34L", std::nullopt, "R")};
        }
        // Any other type, departures included, gets an empty list, which is a normal answer and
        // not a failure.
        co_return std::vector<Procedure>{};
    }
    QCoro::Task<bool> hasProcedureData() override { co_return true; }
    QCoro::Task<ProcedureAssembly> assembleApproach(QString, QString, std::optional<QString>, bool, bool) override { co_return {}; }
    QCoro::Task<ProcedureAssembly> assembleSidStar(QString, QString, ProcedureType, std::optional<QString>, std::optional<QString>) override
    {
        co_return {};
    }
    QCoro::Task<ProcedureAssembly> assembleRunwayTransition(QString, QString, ProcedureType, QString) override { co_return {}; }
};

// Opens the selection sheet for KSEA in a dialog limited to 520 by 600, then waits for its list.
// The size options are captured by neither callback; they go to open directly.
void procedureSheetIn(GalleryCanvas& canvas)
{
    canvas.setContent(routeGalleryBackdrop());
    canvas.afterShow([&canvas] {
        AdaptiveSheetOptions options;
        options.dialogMaxWidth = 520;
        options.dialogMaxHeight = 600;
        AdaptiveSheet::open(canvas.window(), [](AdaptiveSheet&) -> QWidget* {
            return new ProcedureSelectionSheet(QStringLiteral("KSEA"), std::make_shared<GalleryProcedures>(), false, true,
                                               [](ProcedureSelectionResult) {});
        }, options);
    });
    canvas.waitFor([&canvas] {
        // Looked up anew on each pass, because the sheet is created only after the canvas is
        // shown. Until then the pointer is null and the wait goes on.
        auto* sheet = canvas.window()->findChild<ProcedureSelectionSheet*>();
        return sheet && !sheet->isLoading();
    });
}

// What the map view is built from. It goes to the canvas to keep, because the view uses these
// objects after routeMapIn has returned.
struct RouteMapWorld {
    ManualClock clock;
    TileNetwork network;
    TileImageCache cache;
};

// Draws one route in two ways: with navigation running, or with a leg pulled aside. The flag
// decides whether a navigation state is made and whether pointer events are played into the drag
// layer.
void routeMapIn(GalleryCanvas& canvas, bool dragging)
{
    auto* world = canvas.keep(std::make_unique<RouteMapWorld>());
    auto* map = new MapView(world->network, world->cache, world->clock);
    map->setBackgroundColor(QColor(0x1B, 0x2A, 0x3A));
    canvas.setContent(map);
    const std::vector<Waypoint> route = {galleryPoint(QStringLiteral("KSFO"), WaypointType::airport, {37.62, -122.38}),
                                         galleryPoint(QStringLiteral("SNS"), WaypointType::navaid, {36.66, -121.60}),
                                         galleryPoint(QStringLiteral("WP3"), WaypointType::coordinate, {35.90, -120.90}),
                                         galleryPoint(QStringLiteral("REYES"), WaypointType::fix, {35.20, -120.20}),
                                         galleryPoint(QStringLiteral("KLAX"), WaypointType::airport, {33.94, -118.41})};
    canvas.afterShow([map, route, dragging] {
        std::vector<LatLng> points;
        for (const Waypoint& w : route) {
            points.push_back(w.location);
        }
        // Needs the map's real size, hence the deferral. It must also come before the camera is
        // read below, as the screen positions of the leg depend on it. The margins keep the end
        // points 80 pixels away from the edges.
        map->fitBounds(LatLngBounds::fromPoints(points), QMarginsF(80, 80, 80, 80));
        std::optional<ActiveNavigationState> navigation;
        // While dragging, navigation stays empty, so the route is drawn as a plan and not as a
        // flight in progress.
        if (!dragging) {
            ActiveNavigationState state;
            state.status = ActiveNavigationStatus::tracking;
            state.waypoints = route;
            // Indices count from 0 in the route above, so 1 is SNS, the point after the departure
            // airport.
            state.completedWaypointIndices = {1};
            state.metrics.currentLegIndex = 1;
            navigation = state;
        }
        auto layer = std::make_shared<FlightRouteLayer>(std::nullopt, route, navigation);
        auto drag = std::make_shared<RouteDragLayer>([](bool) {}, [](LatLng, int) {});
        // The same points in the same order as the route layer's waypoints, so a leg grabbed in
        // the drag layer is the leg seen on the map.
        drag->setRoutePoints(points);
        map->setLayers({layer, drag});
        if (dragging) {
            // One copy of the camera serves all conversions below, so the press and the move agree
            // with each other.
            const MapCamera camera = *map->camera();
            const QPointF a = camera.latLngToScreen(points[2]);
            const QPointF b = camera.latLngToScreen(points[3]);
            // The middle is taken on the screen, not in degrees, so the press falls exactly on the
            // straight line between WP3 and REYES.
            const QPointF middle = (a + b) / 2.0;
            // The press must come before the move, since it is what picks the leg to pull.
            drag->pointerWatched({middle, camera.screenToLatLng(middle), camera});
            // Screen y grows downwards, so this is 90 pixels right and 60 up: a middle at (600,
            // 400) is pulled to (690, 340). No release follows, which leaves the drag in progress
            // for the picture.
            const QPointF pulled = middle + QPointF(90, -60);
            drag->watchedPointerMoved({pulled, camera.screenToLatLng(pulled), camera});
            // The events go straight to the layer and not through the map's own input handling, so
            // a repaint is requested here.
            map->update();
        }
    });
}

} // namespace

// The builders here only choose arguments; the work is in the functions above. Scenes that share a
// function, such as the two panels and the two maps, differ only in what is passed to it.
QM_GALLERY_ENTRIES(route_planning)
{
    registry.add(QStringLiteral("floating_route_panel"), QStringLiteral("empty"), {kDesktop, kCompact},
                 [](GalleryCanvas& c) { panelIn(c, {}); });
    registry.add(QStringLiteral("floating_route_panel"), QStringLiteral("six_waypoints_folded_procedure"), {kDesktop, kCompact},
                 [](GalleryCanvas& c) { panelIn(c, gallerySixPoints()); });
    registry.add(QStringLiteral("add_waypoint_sheet"), QStringLiteral("frequencies"), {kDesktop}, [](GalleryCanvas& c) { addWaypointFrequenciesIn(c); });
    registry.add(QStringLiteral("route_advisor_sheet"), QStringLiteral("preview_open"), {kDesktop}, [](GalleryCanvas& c) { advisorIn(c); });
    registry.add(QStringLiteral("procedure_selection_sheet"), QStringLiteral("arrival_tabs"), {kDesktop}, [](GalleryCanvas& c) { procedureSheetIn(c); });
    registry.add(QStringLiteral("route_on_map"), QStringLiteral("tracking"), {kDesktop}, [](GalleryCanvas& c) { routeMapIn(c, false); });
    registry.add(QStringLiteral("route_on_map"), QStringLiteral("dragging"), {kDesktop}, [](GalleryCanvas& c) { routeMapIn(c, true); });
}

} // namespace qm::gallery
