// The planning screen (empty and with active and draft plans), the flight-plan list, the plan
// editor (new and a saved plan with waypoints), the load-route sheet, the save-route dialog, the
// cruise-altitude picker with winds, the aircraft menu, and the IFR hub's menu.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "domain/common/geodesy.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/flight_plan/flight_plan_list_screen.h"
#include "presentation/flight_plan/planning_routes.h"
#include "presentation/flight_plan/planning_screen.h"
#include "presentation/map/map_ifr_hub.h"
#include "presentation/route/aircraft_selector.h"
#include "presentation/route/altitude_input.h"
#include "presentation/route/load_route_sheet.h"
#include "presentation/route/save_route_dialog.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>

namespace qm::gallery {
namespace {

Waypoint planningGalleryPoint(const QString& id, WaypointType type, LatLng at, std::optional<int> altitude = std::nullopt)
{
    Waypoint w;
    w.type = type;
    w.identifier = id;
    w.location = at;
    w.altitude = altitude;
    return w;
}

FlightPlan planningGalleryPlan(const QString& id, const QString& name, FlightPlanStatus status, std::vector<Waypoint> points, qint64 updatedMs)
{
    FlightPlan plan;
    plan.id = id;
    plan.name = name;
    plan.status = status;
    plan.waypoints = std::move(points);
    plan.departure = plan.waypoints.empty() ? QString() : plan.waypoints.front().identifier;
    plan.destination = plan.waypoints.empty() ? QString() : plan.waypoints.back().identifier;
    plan.createdAt = QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC);
    plan.updatedAt = plan.createdAt;
    plan.cruiseAltitude = 8500;
    return plan;
}

std::vector<FlightPlan> planningGalleryPlans()
{
    using T = WaypointType;
    const qint64 march = QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch();
    return {
        planningGalleryPlan(QStringLiteral("p1"), QStringLiteral("Bay to LA"), FlightPlanStatus::active,
                            {planningGalleryPoint(QStringLiteral("KSFO"), T::airport, {37.62, -122.38}),
                             planningGalleryPoint(QStringLiteral("SNS"), T::navaid, {36.66, -121.60}, 6500),
                             planningGalleryPoint(QStringLiteral("KLAX"), T::airport, {33.94, -118.41})},
                            march),
        planningGalleryPlan(QStringLiteral("p2"), QStringLiteral("Aspen lunch"), FlightPlanStatus::filed,
                            {planningGalleryPoint(QStringLiteral("KAPA"), T::airport, {39.57, -104.85}),
                             planningGalleryPoint(QStringLiteral("KASE"), T::airport, {39.22, -106.87})},
                            march - 86'400'000),
        planningGalleryPlan(QStringLiteral("p3"), QStringLiteral("Checkout flight to Eagle County with a long name"), FlightPlanStatus::draft,
                            {planningGalleryPoint(QStringLiteral("KBJC"), T::airport, {39.91, -105.12}),
                             planningGalleryPoint(QStringLiteral("39.70,-105.90"), T::coordinate, {39.70, -105.90}),
                             planningGalleryPoint(QStringLiteral("KEGE"), T::airport, {39.64, -106.92})},
                            march - 3 * 86'400'000),
        planningGalleryPlan(QStringLiteral("p4"), QStringLiteral("Pattern work"), FlightPlanStatus::completed,
                            {planningGalleryPoint(QStringLiteral("KFNL"), T::airport, {40.45, -105.01})}, march - 9 * 86'400'000),
        planningGalleryPlan(QStringLiteral("p5"), QStringLiteral("Scrubbed trip"), FlightPlanStatus::cancelled, {}, march - 12 * 86'400'000),
    };
}

// The planning routes over a local cache holding the plans (no session: the plans come from it).
struct PlanningGalleryWorld {
    test::TempDir dir;
    ManualClock clock;
    test::FakeHttpServer server;
    test::FakeConvexBackend backend{server};
    std::unique_ptr<ConvexClientProvider> convex;
    UserDataCache cache{dir.path(), clock};
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(), std::make_unique<test::FakeResolver>(), clock};
    std::unique_ptr<SyncService> sync;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};

    explicit PlanningGalleryWorld(const std::vector<FlightPlan>& plans)
    {
        server.start();
        backend.script(QStringLiteral("aircraft:list"), {test::FakeConvexBackend::Answer::success(QJsonArray())});
        convex = std::make_unique<ConvexClientProvider>(server.baseUrl(), clock);
        cache.setCurrentUser(QStringLiteral("pilot"));
        test::runTask(cache.cacheFlightPlans(plans));
        sync = std::make_unique<SyncService>(cache, connectivity, *convex, clock);
    }
};

AppRouter* planningGalleryRouter(GalleryCanvas& canvas, const std::vector<FlightPlan>& plans, const QString& location)
{
    auto* world = canvas.keep(std::make_unique<PlanningGalleryWorld>(plans));
    auto* router = new AppRouter(world->prefs);
    PlanningRoutes::registerAll(*router, FlightPlanServices{*world->convex, world->cache, world->connectivity, *world->sync}, world->clock);
    canvas.setContent(router);
    canvas.afterShow([router, location] {
        router->start();
        router->go(location);
    });
    return router;
}

QWidget* planningGalleryBackdrop()
{
    auto* backdrop = new QWidget;
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor(0x1B, 0x2A, 0x3A));
    backdrop->setPalette(palette);
    return backdrop;
}

EditingFlightPlan planningGalleryEditing()
{
    EditingFlightPlan route = EditingFlightPlan::fromFlightPlan(planningGalleryPlans().front());
    return route;
}

} // namespace

QM_GALLERY_ENTRIES(planning)
{
    const QList<QSize> both{kDesktop, kCompact};
    registry.add(QStringLiteral("planning"), QStringLiteral("empty"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = planningGalleryRouter(canvas, {}, QStringLiteral("/planning"));
        canvas.waitFor([router] {
            auto* screen = router->findChild<PlanningScreen*>();
            return screen && screen->shownBody() == QStringLiteral("empty");
        });
    });
    registry.add(QStringLiteral("planning"), QStringLiteral("plans"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = planningGalleryRouter(canvas, planningGalleryPlans(), QStringLiteral("/planning"));
        canvas.waitFor([router] {
            auto* screen = router->findChild<PlanningScreen*>();
            return screen && screen->shownBody() == QStringLiteral("list");
        });
    });
    registry.add(QStringLiteral("flight_plans"), QStringLiteral("grouped"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = planningGalleryRouter(canvas, planningGalleryPlans(), QStringLiteral("/flight-plans"));
        canvas.waitFor([router] {
            auto* screen = router->findChild<FlightPlanListScreen*>();
            return screen && screen->shownBody() == QStringLiteral("list");
        });
    });
    registry.add(QStringLiteral("flight_plans"), QStringLiteral("empty"), {kDesktop}, [](GalleryCanvas& canvas) {
        AppRouter* router = planningGalleryRouter(canvas, {}, QStringLiteral("/flight-plans"));
        canvas.waitFor([router] {
            auto* screen = router->findChild<FlightPlanListScreen*>();
            return screen && screen->shownBody() == QStringLiteral("empty");
        });
    });
    registry.add(QStringLiteral("flight_plan_edit"), QStringLiteral("new"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = planningGalleryRouter(canvas, {}, QStringLiteral("/flight-plans/new"));
        canvas.waitFor([router] {
            auto* name = router->findChild<QLineEdit*>(QStringLiteral("key_plan_name_field"));
            return name && name->isVisible();
        });
    });
    registry.add(QStringLiteral("flight_plan_edit"), QStringLiteral("saved_plan"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = planningGalleryRouter(canvas, planningGalleryPlans(), QStringLiteral("/flight-plans/edit/p1"));
        canvas.waitFor([router] {
            auto* name = router->findChild<QLineEdit*>(QStringLiteral("key_plan_name_field"));
            return name && name->isVisible() && name->text() == QStringLiteral("Bay to LA");
        });
    });
    registry.add(QStringLiteral("load_route_sheet"), QStringLiteral("plans"), both, [](GalleryCanvas& canvas) {
        canvas.setContent(planningGalleryBackdrop());
        canvas.afterShow([&canvas] {
            QCoro::Task<std::optional<FlightPlan>> t = LoadRouteSheet::show(canvas.window(), planningGalleryPlans(), false, {});
            Q_UNUSED(t);
        });
    });
    registry.add(QStringLiteral("load_route_sheet"), QStringLiteral("empty"), {kDesktop}, [](GalleryCanvas& canvas) {
        canvas.setContent(planningGalleryBackdrop());
        canvas.afterShow([&canvas] {
            QCoro::Task<std::optional<FlightPlan>> t = LoadRouteSheet::show(canvas.window(), {}, false, {});
            Q_UNUSED(t);
        });
    });
    registry.add(QStringLiteral("save_route_dialog"), QStringLiteral("error"), both, [](GalleryCanvas& canvas) {
        canvas.setContent(planningGalleryBackdrop());
        canvas.afterShow([&canvas] {
            QCoro::Task<std::optional<QString>> t = SaveRouteDialog::show(canvas.window(), planningGalleryEditing());
            Q_UNUSED(t);
            if (auto* dialog = canvas.window()->findChild<SaveRouteDialog*>()) {
                dialog->nameField()->setText(QStringLiteral("   "));
                dialog->save();
            }
        });
    });
    registry.add(QStringLiteral("altitude_picker"), QStringLiteral("ifr_eastbound_winds"), both, [](GalleryCanvas& canvas) {
        auto* backdrop = planningGalleryBackdrop();
        canvas.setContent(backdrop);
        auto* input = new AltitudeInput([](std::optional<int>) {}, backdrop);
        input->move(20, 20);
        WindsAloftForecast winds;
        WindsAloftLevel low;
        low.altitudeFt = 3000;
        low.windDirDegrees = 250;
        low.windSpeedKt = 15;
        WindsAloftLevel high;
        high.altitudeFt = 18000;
        high.windDirDegrees = 80;
        high.windSpeedKt = 30;
        winds.levels = {low, high};
        const LatLng start{39.57, -104.85};
        std::vector<Waypoint> route = {planningGalleryPoint(QStringLiteral("KAPA"), WaypointType::airport, start),
                                       planningGalleryPoint(QStringLiteral("KGLD"), WaypointType::airport,
                                                            Geodesy::destinationPoint(start, 200 * 1852.0, 93.4))};
        input->setValues(9000, winds, route);
        // About what the database gives for Denver's airports.
        input->setMagneticVariation(8.0);
        input->setIfr(true);
        canvas.afterShow([input] {
            QCoro::Task<> t = input->showPicker();
            Q_UNUSED(t);
        });
    });
    registry.add(QStringLiteral("altitude_picker"), QStringLiteral("custom_dialog"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* backdrop = planningGalleryBackdrop();
        canvas.setContent(backdrop);
        auto* input = new AltitudeInput([](std::optional<int>) {}, backdrop);
        input->setValues(7000, std::nullopt, {});
        input->setIfr(true);
        canvas.afterShow([input] {
            QCoro::Task<> t = input->showCustomDialog();
            Q_UNUSED(t);
        });
    });
    registry.add(QStringLiteral("aircraft_selector"), QStringLiteral("menu"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* backdrop = planningGalleryBackdrop();
        canvas.setContent(backdrop);
        auto* selector = new AircraftSelector([](std::optional<Aircraft>) {}, [] {}, backdrop);
        selector->move(20, 20);
        Aircraft a;
        a.id = QStringLiteral("a1");
        a.tailNumber = QStringLiteral("N734XY");
        a.type = QStringLiteral("C172");
        a.cruiseSpeedKts = 122;
        a.isDefault = true;
        Aircraft b = a;
        b.id = QStringLiteral("a2");
        b.tailNumber = QStringLiteral("N512SR");
        b.type = QStringLiteral("SR22");
        b.cruiseSpeedKts = 170;
        b.isDefault = false;
        selector->setAircraft({a, b}, b);
        canvas.afterShow([selector] { selector->openMenu(); });
    });
    registry.add(QStringLiteral("ifr_hub"), QStringLiteral("active_plan"), both, [](GalleryCanvas& canvas) {
        canvas.setContent(planningGalleryBackdrop());
        canvas.afterShow([&canvas] {
            FiledPlan plan;
            plan.departure = QStringLiteral("KSFO");
            plan.destination = QStringLiteral("KLAX");
            plan.status = FilingStatus::active;
            const std::vector<MapIfrHub::Entry> rows = MapIfrHub::entries(plan);
            AdaptiveSheetOptions options;
            options.dialogMaxWidth = 400;
            options.dialogMaxHeight = 440;
            options.initialChildSize = 0.46;
            AdaptiveSheet::open(canvas.window(), [rows](AdaptiveSheet& sheet) { return MapIfrHub::menu(sheet, rows); }, options);
        });
    });
}

} // namespace qm::gallery
