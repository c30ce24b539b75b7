// The moving map with an offline chart under the own ship, traffic, airspace and TFR shapes and
// the chrome in its main states, and the traffic details sheet.
#include "gallery/datapack_gallery.h"
#include "gallery/gallery_map_fixtures.h"
#include "gallery/gallery_registry.h"
#include "gallery/gallery_weather_fixtures.h"

#include "core/preferences/preferences_store.h"
#include "domain/common/geodesy.h"
#include "platform/location/location_service.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/map/weather_point_query_sheet.h"
#include "presentation/map/traffic_details_sheet.h"
#include "support/fake_position_source.h"
#include "support/mbtiles_fixture.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <random>

namespace qm::gallery {
namespace {

QJsonObject galleryRing(LatLng center, double radiusNm)
{
    QJsonArray ring;
    for (int b = 0; b <= 360; b += 15) {
        const LatLng p = Geodesy::destinationPoint(center, radiusNm * 1852.0, b);
        ring.append(QJsonArray{p.longitude, p.latitude});
    }
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), QJsonArray{ring}}};
}

// Everything a map screen in the gallery stands on: services, a location holder fed by hand,
// and a host whose scope holds it.
struct MapGalleryWorld {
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
    QElapsedTimer shown;

    MapGalleryWorld(bool withChart, bool infoBoxes)
    {
        endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        if (withChart) {
            QDir().mkpath(dir.filePath(QStringLiteral("charts")));
            writeGalleryChart(dir.filePath(QStringLiteral("charts/vfr_sectionals.mbtiles")));
            prefs.setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr_sectionals"));
        }
        prefs.setBool(QStringLiteral("show_info_boxes"), infoBoxes);
        prefs.setDouble(QStringLiteral("map_latitude"), kGalleryLat);
        prefs.setDouble(QStringLiteral("map_longitude"), kGalleryLng);
        prefs.setDouble(QStringLiteral("map_zoom"), 9.3);
    }
    ~MapGalleryWorld() { location.close(); }

    // A few fixes along the way, so the breadcrumbs show, then the current one.
    void fly(double speed)
    {
        for (int i = 6; i >= 0; --i) {
            LocationState s;
            s.status = LocationStatus::tracking;
            // Standing still, every fix is the same place: no trail behind the own ship.
            s.position = Geodesy::destinationPoint({kGalleryLat, kGalleryLng}, speed > 0 ? i * 1500.0 : 0.0, 150);
            s.speed = speed;
            s.heading = 330;
            s.altitude = 1372;
            s.accuracy = 4.6;
            s.verticalAccuracy = 6;
            location.emit(s);
            clock.advance(5000);
        }
    }
};

MapScreen* galleryMapScreen(GalleryCanvas& canvas, MapGalleryWorld& world)
{
    auto* host = new QWidget;
    auto* scope = new HolderScope(host);
    scope->adopt(world.location);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new MapScreen(MapScreenServices{world.network, world.cache, world.clock, world.prefs, world.endpoints,
                                     world.dir.path(), nullptr},
        MapRouteArgs{}, host);
    layout->addWidget(screen);
    canvas.setContent(host);
    canvas.waitFor([&world] { return world.shown.isValid() && world.shown.elapsed() > 2500; });
    return screen;
}

// Traffic, airspace, a TFR and an IFR AIRMET around the aircraft.
void galleryShapesAndTraffic(MapScreen* screen)
{
    screen->updateInputs([](MapLayerInputs& in) {
        in.switches.showTraffic = true;
        in.switches.showTfrs = true;
        in.switches.showSigmets = true;
        in.traffic.hasActiveSource = true;
        in.traffic.isLive = true;
        in.traffic.statusText = QStringLiteral("ADS-B 4T");
        in.traffic.interpolatedActiveTraffic = {
            galleryTarget("A1B2C3", "N512SP", 0.12, -0.22, 5100, 90),
            galleryTarget("A7C0F1", "ASA331", -0.10, 0.16, 3800, 200, TrafficAlertStatus::trafficAdvisory),
            galleryTarget("AB12CD", nullptr, 0.20, 0.24, 7600, 300),
            galleryTarget("A00001", "N1234", -0.16, -0.30, 4200, 45),
        };
        Airspace classB;
        classB.airspaceClass = AirspaceClass::classB;
        classB.geometry = galleryRing({47.45, -122.31}, 10);
        Airspace classD;
        classD.airspaceClass = AirspaceClass::classD;
        classD.geometry = galleryRing({47.62, -122.06}, 4.3);
        in.airspaces = std::make_shared<const std::vector<Airspace>>(std::vector<Airspace>{classB, classD});
        Tfr tfr;
        tfr.tfrType = TfrType::specialEvents;
        tfr.effectiveDate = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
        tfr.expireDate = tfr.effectiveDate.addYears(20);
        tfr.centerLat = 47.59;
        tfr.centerLon = -122.33;
        tfr.radiusNm = 3;
        in.tfrs = std::make_shared<const std::vector<Tfr>>(std::vector<Tfr>{tfr});
        Sigmet airmet;
        airmet.hazard = QStringLiteral("IFR");
        QJsonArray area;
        for (const auto& [lat, lng] : {std::pair{47.05, -123.20}, std::pair{47.42, -122.95}, std::pair{47.38, -122.55},
                 std::pair{47.02, -122.40}, std::pair{46.90, -122.90}, std::pair{47.05, -123.20}}) {
            area.append(QJsonArray{lng, lat});
        }
        airmet.geometry = QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), QJsonArray{area}}};
        in.sigmets = std::make_shared<const std::vector<Sigmet>>(std::vector<Sigmet>{airmet});
    });
}

InfoBarNavigation galleryNavigation(ActiveNavigationStatus status)
{
    InfoBarNavigation nav;
    nav.status = status;
    nav.hasValidMetrics = status == ActiveNavigationStatus::tracking;
    NavigationMetrics m;
    Waypoint next;
    next.type = WaypointType::airport;
    next.identifier = QStringLiteral("KPAE");
    m.nextWaypoint = next;
    m.distanceToNextNm = 18.4;
    m.bearingToNext = 352;
    m.eteToNext = std::chrono::seconds(9 * 60 + 10);
    m.distanceRemainingNm = 61.2;
    m.eteRemaining = std::chrono::seconds(31 * 60);
    m.crossTrackNm = 0.3;
    nav.metrics = m;
    return nav;
}

void galleryMovingMap(GalleryCanvas& canvas, ActiveNavigationStatus status)
{
    auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(true, true));
    MapScreen* screen = galleryMapScreen(canvas, *world);
    canvas.afterShow([world, screen, status] {
        QCoreApplication::processEvents();
        world->fly(61);
        galleryShapesAndTraffic(screen);
        screen->setNavigation(galleryNavigation(status));
        screen->updateInputs([](MapLayerInputs& in) { in.switches.showWeatherRadar = true; });
        MapLayerHealth health;
        health.erroredOverlays = {QStringLiteral("weather_radar")};
        screen->setLayerHealth(health);
        screen->setFlightRecording(true, world->clock.now().addSecs(-(65 * 60 + 30)));
        world->shown.start();
    });
}

// The weather overlays a registry would hand the map: two latest-frame tile overlays and one
// drawn by forecast layer name.
std::vector<MapOverlayInfo> galleryOverlays()
{
    MapOverlayInfo satellite{QStringLiteral("satellite_ir"), QStringLiteral("Satellite IR"), false, 0.75, 1200 * 1000};
    MapOverlayInfo echoTops{QStringLiteral("echo_tops"), QStringLiteral("Echo Tops"), false, 0.7, 600 * 1000};
    MapOverlayInfo ceilings{QStringLiteral("cloud_bases"), QStringLiteral("Cloud Bases"), true, 0.7};
    return {satellite, echoTops, ceilings};
}

enum class GalleryPanelState { healthy, failed, loading, outsideCoverage };

// The map with the layers panel open, its layers switched on and their holders in one state.
void galleryLayersPanel(GalleryCanvas& canvas, GalleryPanelState state)
{
    auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(true, false));
    PreferencesStore& prefs = world->prefs;
    for (const char* key : {"show_weather_radar", "show_tfrs", "show_sigmets", "show_fuel_prices", "show_overlay_satellite_ir", "show_obstacles"}) {
        prefs.setBool(QString::fromLatin1(key), true);
    }
    prefs.setString(QStringLiteral("metar_overlay_type"), QStringLiteral("flightCategories"));
    MapScreen* screen = galleryMapScreen(canvas, *world);
    screen->setWeatherOverlays(galleryOverlays());
    screen->connectLayers([state](MapLayerConnections& c) {
        c.cheapestFuelPrices = [state](QString) -> QCoro::Task<QHash<QString, double>> {
            if (state == GalleryPanelState::failed) {
                throw std::runtime_error("FBO directory not installed");
            }
            co_return QHash<QString, double>{};
        };
    });
    canvas.afterShow([world, screen, state] {
        QCoreApplication::processEvents();
        world->fly(61);
        const QDateTime now = world->clock.now();
        screen->updateHolderStates([state, now](MapHolderStates& s) {
            const bool loading = state == GalleryPanelState::loading;
            const bool failed = state == GalleryPanelState::failed;
            s.metarStatus = loading ? MapHolderStatus::loading : MapHolderStatus::loaded;
            s.metarsEmpty = loading;
            s.metarsUpdated = now.addSecs(-4 * 60);
            s.sigmetStatus = failed ? MapHolderStatus::error : (loading ? MapHolderStatus::initial : MapHolderStatus::loaded);
            s.sigmetsEmpty = loading;
            s.sigmetsUpdated = now.addSecs(-12 * 60);
            s.tfrStatus = failed ? MapHolderStatus::error : (loading ? MapHolderStatus::loading : MapHolderStatus::loaded);
            s.tfrsEmpty = failed || loading;
            s.tfrsUpdated = now.addSecs(-31 * 60);
        });
        MapLayerController& layers = screen->layers();
        if (state == GalleryPanelState::failed) {
            for (int i = 0; i < 10; ++i) {
                layers.recordTileError(QStringLiteral("weather_radar"));
                layers.recordTileError(QStringLiteral("satellite_ir"));
            }
        }
        if (state == GalleryPanelState::outsideCoverage) {
            layers.updateConusCoverage({19.0, -160.5, 22.5, -154.5});
        }
        QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("key_map_layers_button")), Qt::LeftButton);
        world->shown.start();
    });
}

Sigmet galleryAdvisory(const char* type, const char* hazard, std::optional<int> low)
{
    Sigmet s;
    s.sigmetType = QString::fromLatin1(type);
    s.hazard = QString::fromLatin1(hazard);
    s.altitudeLowFt = low;
    return s;
}

// The map under one of its tap sheets.
void galleryMapSheet(GalleryCanvas& canvas, std::function<void(MapScreen*, MapGalleryWorld&)> open)
{
    auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(true, false));
    MapScreen* screen = galleryMapScreen(canvas, *world);
    canvas.afterShow([world, screen, open] {
        QCoreApplication::processEvents();
        world->fly(61);
        open(screen, *world);
        world->shown.start();
    });
}

} // namespace

// Obstacles around the aircraft (4,501 ft, trusted): tops 50 ft, 600 ft and 2,500 ft below it,
// small and tall, lit and unlit.
void galleryObstacles(MapScreen* screen)
{
    screen->layers().setObstacles(true);
    screen->updateInputs([](MapLayerInputs& in) {
        std::vector<Obstacle> obstacles;
        const struct {
            double dLat, dLng;
            int agl, amsl;
            const char* lighting;
        } spots[] = {{0.03, -0.06, 1200, 4450, "D"}, {-0.04, 0.05, 400, 3900, "R"}, {0.06, 0.09, 300, 2000, "N"},
                     {-0.08, -0.10, 1500, 2600, "H"}, {0.10, -0.02, 250, 4490, ""}, {-0.02, 0.14, 900, 3000, "L"}};
        int n = 0;
        for (const auto& spot : spots) {
            Obstacle o;
            o.id = QStringLiteral("OB%1").arg(n++);
            o.location = {kGalleryLat + 2.5 * spot.dLat, kGalleryLng + 2.5 * spot.dLng};
            o.aglHeight = spot.agl;
            o.amslHeight = spot.amsl;
            o.obstacleType = QStringLiteral("TOWER");
            o.lighting = QString::fromLatin1(spot.lighting);
            obstacles.push_back(o);
        }
        in.obstacles = std::make_shared<const std::vector<Obstacle>>(std::move(obstacles));
    });
}

QM_GALLERY_ENTRIES(map)
{
    registry.add(QStringLiteral("map_screen"), QStringLiteral("obstacle_markers"), {kDesktop}, [](GalleryCanvas& canvas) {
        galleryMapSheet(canvas, [](MapScreen* screen, MapGalleryWorld&) { galleryObstacles(screen); });
    });
    registry.add(QStringLiteral("map_screen"), QStringLiteral("navigating_chart_traffic_shapes"), {kDesktop, kCompact},
        [](GalleryCanvas& canvas) { galleryMovingMap(canvas, ActiveNavigationStatus::tracking); });
    registry.add(QStringLiteral("map_screen"), QStringLiteral("arrived"), {kDesktop, kCompact},
        [](GalleryCanvas& canvas) { galleryMovingMap(canvas, ActiveNavigationStatus::arrived); });
    registry.add(QStringLiteral("map_screen"), QStringLiteral("standing_still_no_chart"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(false, true));
        MapScreen* screen = galleryMapScreen(canvas, *world);
        canvas.afterShow([world, screen] {
            QCoreApplication::processEvents();
            world->fly(0);
            screen->update();
            world->shown.start();
        });
    });
    // The real data pack's VFR chart under the map, when the pack is built.
    if (const QString real = QDir(packChartsDir()).filePath(QStringLiteral("vfr_sectionals.mbtiles")); QFile::exists(real)) {
        registry.add(QStringLiteral("map_screen"), QStringLiteral("data_pack_vfr_chart"), {kDesktop, kCompact}, [real](GalleryCanvas& canvas) {
            auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(false, false));
            QDir().mkpath(world->dir.filePath(QStringLiteral("charts")));
            QFile::link(real, world->dir.filePath(QStringLiteral("charts/vfr_sectionals.mbtiles")));
            world->prefs.setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr_sectionals"));
            world->prefs.setDouble(QStringLiteral("map_latitude"), 37.6);
            world->prefs.setDouble(QStringLiteral("map_longitude"), -122.1);
            MapScreen* screen = galleryMapScreen(canvas, *world);
            canvas.afterShow([world, screen] {
                QCoreApplication::processEvents();
                screen->update();
                world->shown.start();
            });
        });
    }
    registry.add(QStringLiteral("map_screen"), QStringLiteral("chart_selector_open"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(true, false));
        MapScreen* screen = galleryMapScreen(canvas, *world);
        canvas.afterShow([world, screen] {
            QCoreApplication::processEvents();
            world->fly(61);
            QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("map_charts_button")), Qt::LeftButton);
            world->shown.start();
        });
    });
    registry.add(QStringLiteral("map_screen"), QStringLiteral("layers_panel_open"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(true, true));
        MapScreen* screen = galleryMapScreen(canvas, *world);
        canvas.afterShow([world, screen] {
            QCoreApplication::processEvents();
            world->fly(61);
            QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("key_map_layers_button")), Qt::LeftButton);
            world->shown.start();
        });
    });
    registry.add(QStringLiteral("map_screen"), QStringLiteral("loading_veil"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        // The veil as start-up shows it: over the street map (blank offline) until the chart opens.
        auto* world = canvas.keep(std::make_unique<MapGalleryWorld>(false, false));
        MapScreen* screen = galleryMapScreen(canvas, *world);
        canvas.afterShow([world, screen] {
            QCoreApplication::processEvents();
            world->shown.start();
        });
        canvas.waitFor([world, screen] {
            if (!world->shown.isValid() || world->shown.elapsed() < 500) {
                return false;
            }
            QWidget* veil = screen->findChild<QWidget*>(QStringLiteral("map_loading_veil"));
            veil->show();
            veil->raise();
            return true;
        });
    });
    registry.add(QStringLiteral("map_layers_panel"), QStringLiteral("healthy"), {kDesktop, kCompact},
        [](GalleryCanvas& canvas) { galleryLayersPanel(canvas, GalleryPanelState::healthy); });
    registry.add(QStringLiteral("map_layers_panel"), QStringLiteral("failed"), {kDesktop, kCompact},
        [](GalleryCanvas& canvas) { galleryLayersPanel(canvas, GalleryPanelState::failed); });
    registry.add(QStringLiteral("map_layers_panel"), QStringLiteral("loading"), {kDesktop, kCompact},
        [](GalleryCanvas& canvas) { galleryLayersPanel(canvas, GalleryPanelState::loading); });
    registry.add(QStringLiteral("map_layers_panel"), QStringLiteral("outside_coverage"), {kDesktop, kCompact},
        [](GalleryCanvas& canvas) { galleryLayersPanel(canvas, GalleryPanelState::outsideCoverage); });
    // The panel's foot: airspace, obstacles with their colour legend, map.
    registry.add(QStringLiteral("map_layers_panel"), QStringLiteral("scrolled_to_obstacles"), {kCompact}, [](GalleryCanvas& canvas) {
        galleryLayersPanel(canvas, GalleryPanelState::healthy);
        canvas.afterShow([&canvas] {
            QCoreApplication::processEvents();
            if (auto* scroll = canvas.window()->findChild<QScrollArea*>(QStringLiteral("map_layers_scroll"))) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            }
        });
    });
    registry.add(QStringLiteral("map_tap_sheets"), QStringLiteral("overlapping_advisories"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        galleryMapSheet(canvas, [](MapScreen* screen, MapGalleryWorld&) {
            screen->taps().showSigmetPicker({galleryAdvisory("SIGMET", "CONVECTIVE", 0), galleryAdvisory("AIRMET", "TURB-LO", 0),
                galleryAdvisory("AIRMET", "ICE", 8000)});
        });
    });
    registry.add(QStringLiteral("map_tap_sheets"), QStringLiteral("convective_risk"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        galleryMapSheet(canvas, [](MapScreen* screen, MapGalleryWorld&) {
            ConvectiveOutlook outlook;
            outlook.day = 1;
            outlook.validFrom = QDateTime(QDate(2026, 6, 3), QTime(12, 0), Qt::UTC);
            outlook.validTo = QDateTime(QDate(2026, 6, 4), QTime(12, 0), Qt::UTC);
            ConvectiveRiskArea area{ConvectiveRisk::enhanced, QStringLiteral("ENH"), {}};
            outlook.riskAreas = {area};
            screen->taps().showRiskAreaDetail(area, outlook);
        });
    });
    registry.add(QStringLiteral("map_tap_sheets"), QStringLiteral("metar"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        galleryMapSheet(canvas, [](MapScreen* screen, MapGalleryWorld& world) {
            // Read from its raw report, observed 23 minutes before the gallery's time.
            const QDateTime observed = world.clock.now().addSecs(-23 * 60);
            const Metar metar = galleryMetarFromRaw(QStringLiteral("KBFI %1Z 17012G20KT 4SM -RA BR BKN014 OVC025 09/07 A2986 RMK AO2 SLP114")
                                                        .arg(observed.toUTC().toString(QStringLiteral("ddHHmm"))),
                                                    {47.53, -122.30}, world.clock.nowMs());
            screen->showMetarSheet(metar);
        });
    });
    registry.add(QStringLiteral("map_tap_sheets"), QStringLiteral("weather_point_query"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        galleryMapSheet(canvas, [](MapScreen* screen, MapGalleryWorld&) {
            const std::vector<WeatherPointQuerySheet::Row> rows = {{QStringLiteral("Wind"), WeatherPointQuerySheet::windText(214.6, 17.2)},
                {QStringLiteral("Ceiling"), MapTapHandler::ceilingReadout(1240, 4.0)},
                {QStringLiteral("Visibility"), MapTapHandler::visibilityReadout(4.0)}};
            AdaptiveSheetOptions options;
            options.dialogMaxWidth = 420;
            options.dialogMaxHeight = 360;
            options.initialChildSize = 0.35;
            AdaptiveSheet::open(screen, [rows](AdaptiveSheet&) -> QWidget* { return new WeatherPointQuerySheet({47.512, -122.296}, rows); },
                options);
        });
    });
    registry.add(QStringLiteral("traffic_details_sheet"), QStringLiteral("advisory_with_registration"), {QSize(600, 760)},
        [](GalleryCanvas& canvas) {
            AircraftRegistration registration;
            registration.nNumber = QStringLiteral("512SP");
            registration.mfr = QStringLiteral("CESSNA");
            registration.model = QStringLiteral("172S");
            registration.typeAircraft = QStringLiteral("4");
            registration.registrant = QStringLiteral("PUGET SOUND FLYERS LLC");
            registration.yearMfr = 2004;
            Traffic target = galleryTarget("A1B2C3", nullptr, 0, 0, 5125, 87, TrafficAlertStatus::trafficAdvisory);
            target.verticalRate = -512;
            auto* sheet = new TrafficDetailsSheet(target, 4500, 0, registration, AltitudeUnits::ft, SpeedUnits::kts);
            sheet->setAttribute(Qt::WA_StyledBackground);
            sheet->setStyleSheet(QStringLiteral("#traffic_details_sheet { background: #0F172A; }"));
            canvas.setContent(sheet);
        });
}

} // namespace qm::gallery
