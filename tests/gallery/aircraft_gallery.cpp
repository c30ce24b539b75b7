// The settings page's aircraft entry, the aircraft list and editor, and the weight-and-balance
// profile and calculator, reached through their routes over a fake backend and a local cache.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/user_data_cache.h"
#include "presentation/aircraft/aircraft_routes.h"
#include "presentation/common/app_router.h"
#include "presentation/settings/settings_screen.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qm::gallery {
namespace {

QJsonObject aircraftGalleryJson(const QString& id, const QString& tail, const QString& type, std::optional<int> year, bool isDefault,
                                double cruise, double burn, double usable, bool gps, bool ap, bool adsb, const QString& suffix)
{
    QJsonObject o{{QStringLiteral("_id"), id},
                  {QStringLiteral("tailNumber"), tail},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("cruiseSpeedKts"), cruise},
                  {QStringLiteral("fuelBurnGph"), burn},
                  {QStringLiteral("usableFuelGal"), usable},
                  {QStringLiteral("emptyWeightLbs"), 1650},
                  {QStringLiteral("maxGrossWeightLbs"), 2550},
                  {QStringLiteral("hasGps"), gps},
                  {QStringLiteral("hasAutopilot"), ap},
                  {QStringLiteral("hasAdsb"), adsb},
                  {QStringLiteral("equipmentSuffix"), suffix},
                  {QStringLiteral("isDefault"), isDefault},
                  {QStringLiteral("createdAt"), 1},
                  {QStringLiteral("updatedAt"), 2}};
    if (year) {
        o.insert(QStringLiteral("year"), *year);
    }
    return o;
}

QJsonArray aircraftGalleryFleet()
{
    return QJsonArray{aircraftGalleryJson(QStringLiteral("a1"), QStringLiteral("N734XY"), QStringLiteral("Cessna 172N Skyhawk"), 1978, true, 120, 8.5, 53,
                                          true, false, true, QStringLiteral("/G")),
                      aircraftGalleryJson(QStringLiteral("a2"), QStringLiteral("C-GABC"), QStringLiteral("Piper PA-28-181 Archer"), std::nullopt, false,
                                          125, 9.5, 48, true, true, true, QStringLiteral("/G")),
                      aircraftGalleryJson(QStringLiteral("a3"), QStringLiteral("abc123"), QStringLiteral("Cub"), 1946, false, 65, 4.5, 12, false, false,
                                          false, QStringLiteral("/X"))};
}

Aircraft aircraftGalleryEdited()
{
    Aircraft a = Aircraft::fromJson(aircraftGalleryFleet().at(0).toObject(), 0);
    a.climbRateFpm = 700;
    a.climbSpeedKias = 79;
    a.vr = 55;
    a.vy = 74;
    a.vne = 163;
    a.performanceProfiles = {PerformanceProfile{QStringLiteral("65% Economy"), 112, 7.2, false},
                             PerformanceProfile{QStringLiteral("75% Cruise"), 120, 8.5, true}};
    return a;
}

WeightBalanceProfile aircraftGalleryProfile()
{
    WeightBalanceProfile p;
    p.id = QStringLiteral("wb1");
    p.aircraftId = QStringLiteral("a1");
    p.name = QStringLiteral("Normal");
    p.emptyWeightLbs = 1510;
    p.emptyWeightArm = 38.5;
    p.maxGrossWeightLbs = 2550;
    p.stations = {WBStation{QStringLiteral("Front Seats"), 37, 0, false}, WBStation{QStringLiteral("Rear Seats"), 73, 0, false},
                  WBStation{QStringLiteral("Fuel"), 48, 318, true}, WBStation{QStringLiteral("Baggage"), 95, 120, false}};
    p.envelope = {{1500, 35}, {1950, 35}, {2550, 41}, {2550, 47.3}, {1500, 47.3}};
    return p;
}

// The routes over a fake backend answering the fleet (or nothing), and a cache holding the
// weight-and-balance profile; no session, so weight and balance reads the cache.
struct AircraftGalleryWorld {
    test::TempDir dir;
    ManualClock clock;
    test::FakeHttpServer server;
    test::FakeConvexBackend backend{server};
    std::unique_ptr<ConvexClientProvider> convex;
    UserDataCache cache{dir.path(), clock};
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(), std::make_unique<test::FakeResolver>(), clock};
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};

    explicit AircraftGalleryWorld(bool withFleet)
    {
        server.start();
        backend.script(QStringLiteral("aircraft:list"), {test::FakeConvexBackend::Answer::success(withFleet ? aircraftGalleryFleet() : QJsonArray())});
        convex = std::make_unique<ConvexClientProvider>(server.baseUrl(), clock);
        cache.setCurrentUser(QStringLiteral("pilot"));
        test::runTask(cache.cacheWeightBalance({aircraftGalleryProfile()}));
    }
};

AppRouter* aircraftGalleryRouter(GalleryCanvas& canvas, bool withFleet, const QString& location, std::any extra = {})
{
    auto* world = canvas.keep(std::make_unique<AircraftGalleryWorld>(withFleet));
    auto* router = new AppRouter(world->prefs);
    router->registerScreen(QStringLiteral("settings"), [](const RouteContext&) -> QWidget* { return new SettingsScreen(nullptr, AppInfo::builtIn()); });
    AircraftRoutes::registerAll(*router, {world->convex.get(), &world->cache, &world->connectivity, &world->prefs, &world->clock, {}});
    canvas.setContent(router);
    canvas.afterShow([router, location, extra] {
        router->start();
        router->go(location, extra);
    });
    return router;
}

QLabel* aircraftGalleryLabel(AppRouter* router, const QString& name) { return router->findChild<QLabel*>(name); }

void aircraftGalleryCalculator(GalleryCanvas& canvas, std::vector<QString> weights, QString verdict)
{
    AppRouter* router = aircraftGalleryRouter(canvas, true, QStringLiteral("/settings/aircraft/weight-balance/calculator"),
                                              Aircraft::fromJson(aircraftGalleryFleet().at(0).toObject(), 0));
    canvas.afterShow([router, weights] {
        test::waitUntil([router] { return router->findChild<QLineEdit*>(QStringLiteral("key_wb_station_0")) != nullptr; }, 3000);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (auto* edit = router->findChild<QLineEdit*>(QStringLiteral("key_wb_station_%1").arg(i))) {
                edit->setText(weights[i]);
            }
        }
    });
    canvas.waitFor([router, verdict] {
        QLabel* status = aircraftGalleryLabel(router, QStringLiteral("key_wb_result_status"));
        return status && status->text() == verdict;
    });
}

} // namespace

QM_GALLERY_ENTRIES(aircraft)
{
    const QList<QSize> both{kDesktop, kCompact};
    registry.add(QStringLiteral("settings"), QStringLiteral("aircraft_entry"), both,
                 [](GalleryCanvas& canvas) { aircraftGalleryRouter(canvas, true, QStringLiteral("/settings")); });
    registry.add(QStringLiteral("aircraft_list"), QStringLiteral("empty"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = aircraftGalleryRouter(canvas, false, QStringLiteral("/settings/aircraft"));
        canvas.waitFor([router] {
            QWidget* empty = router->findChild<QWidget*>(QStringLiteral("aircraft_list_empty"));
            return empty && empty->isVisible();
        });
    });
    registry.add(QStringLiteral("aircraft_list"), QStringLiteral("three_aircraft"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = aircraftGalleryRouter(canvas, true, QStringLiteral("/settings/aircraft"));
        canvas.waitFor([router] { return router->findChildren<QLabel*>(QStringLiteral("aircraft_tail")).size() == 3; });
    });
    registry.add(QStringLiteral("aircraft_edit"), QStringLiteral("adding"), both,
                 [](GalleryCanvas& canvas) { aircraftGalleryRouter(canvas, true, QStringLiteral("/settings/aircraft/edit")); });
    registry.add(QStringLiteral("aircraft_edit"), QStringLiteral("editing_with_card"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = aircraftGalleryRouter(canvas, true, QStringLiteral("/settings/aircraft/edit"), aircraftGalleryEdited());
        // The foot of the form: profiles, equipment and the figures card.
        canvas.afterShow([router] {
            if (auto* scroll = router->findChild<QAbstractScrollArea*>(QStringLiteral("aircraft_edit_scroll"))) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            }
        });
    });
    registry.add(QStringLiteral("wb_profile"), QStringLiteral("with_profile"), both, [](GalleryCanvas& canvas) {
        AppRouter* router = aircraftGalleryRouter(canvas, true, QStringLiteral("/settings/aircraft/weight-balance"),
                                                  Aircraft::fromJson(aircraftGalleryFleet().at(0).toObject(), 0));
        canvas.waitFor([router] { return router->findChild<QWidget*>(QStringLiteral("wb_station_0")) != nullptr; });
    });
    registry.add(QStringLiteral("wb_calculator"), QStringLiteral("within"), both, [](GalleryCanvas& canvas) {
        aircraftGalleryCalculator(canvas, {QStringLiteral("340"), QStringLiteral("150"), QStringLiteral("240"), QStringLiteral("40")}, QStringLiteral("WITHIN LIMITS"));
    });
    registry.add(QStringLiteral("wb_calculator"), QStringLiteral("overweight"), both, [](GalleryCanvas& canvas) {
        aircraftGalleryCalculator(canvas, {QStringLiteral("380"), QStringLiteral("340"), QStringLiteral("318"), QStringLiteral("130")}, QStringLiteral("OVERWEIGHT"));
    });
    registry.add(QStringLiteral("wb_calculator"), QStringLiteral("cg_out"), both, [](GalleryCanvas& canvas) {
        aircraftGalleryCalculator(canvas, {QStringLiteral("170"), QStringLiteral("400"), QStringLiteral("60"), QStringLiteral("120")}, QStringLiteral("CG OUT OF LIMITS"));
    });
}

} // namespace qm::gallery
