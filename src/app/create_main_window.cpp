#include "app/create_main_window.h"

#include "data/registry/registry_local_data_source_impl.h"
#include "data/procedures/approach_briefing_service.h"
#include "data/aviation/route_advisor_local_data_source.h"
#include "data/procedures/procedure_local_data_source_impl.h"
#include "presentation/route_briefing/route_briefing_route.h"
#include "presentation/approach/approach_briefing_sheet.h"
#include "presentation/approach/map_approach_overlay.h"
#include "presentation/airport/map_airport_holders.h"
#include "presentation/airport/plates_route.h"
#include "data/weather/weather_service.h"
#include "presentation/plates/map_plate_overlay.h"
#include "presentation/plates/plate_overlay_service.h"
#include "presentation/plates/plate_viewer_route.h"
#include "presentation/plates/route_plate_prerenderer.h"
#include "presentation/airport/airport_plates_lookup.h"
#include "app/app_services.h"
#include "core/preferences/preferences_store.h"
#include "core/config/app_info.h"
#include "core/di/service_container.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/weather/weather_repository_impl.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "data/connectivity/connectivity_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "data/plates/pdf_render_workers.h"
#include "presentation/common/app_router.h"
#include "data/plates/plates_download_service.h"
#include "data/plates/plates_local_data_source_impl.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "data/share/share_service.h"
#include "data/terrain/terrain_service.h"
#include "platform/auth/clerk_client.h"
#include "presentation/adsb/adsb_radar_bloc.h"
#include "presentation/adsb/adsb_settings_screen.h"
#include "presentation/adsb/map_receiver_traffic.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/aircraft_routes.h"
#include "presentation/checklists/checklist_routes.h"
#include "presentation/auth/login_route.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/app/app_lifecycle_wrapper.h"
#include "presentation/downloads/data_bloc.h"
#include "presentation/downloads/data_management_screen.h"
#include "presentation/downloads/map_data_overlays.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/flight_replay/aircraft_model_loader.h"
#include "presentation/location/location_bloc.h"
#include "presentation/logbook/logbook_routes.h"
#include "presentation/pads/pad_routes.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/info_box_settings_screen.h"
#include "presentation/settings/quick_access_settings_screen.h"
#include "presentation/settings/settings_account_header.h"
#include "presentation/settings/settings_screen.h"
#include "presentation/settings/units_settings_screen.h"
#include "presentation/map/map_screen.h"
#include "presentation/flight_plan/planning_routes.h"
#include "data/filing/filing_service.h"
#include "presentation/filing/fss_briefing_sheet.h"
#include "presentation/map/map_ifr_hub.h"
#include "presentation/map/map_route_planning.h"
#include "presentation/route/route_profile_cubit.h"
#include "presentation/map/map_waypoint_search.h"
#include "presentation/waypoints/map_user_waypoints.h"
#include "presentation/waypoints/shared_link_accept_screen.h"
#include "presentation/waypoints/user_waypoints_screen.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_route.h"
#include "data/pads/clearance_pad.h"
#include "data/pads/scratchpad_pads_repository.h"
#include "presentation/common/message_area.h"
#include "presentation/filing/filed_plan_announcer.h"
#include "presentation/filing/filing_host.h"
#include "presentation/filing/filing_services.h"
#include "presentation/filing/pilot_profile_screen.h"
#include "presentation/sync/sync_bloc.h"

#include <QCoreApplication>
#include <QThread>

namespace qm {
namespace {

UserWaypointsRepository userWaypoints(AppServices& services);

// The ICAO identifier the aviation database gives an airport ("ANC" → "PANC"); none when unknown.
QCoro::Task<std::optional<QString>> filingIcaoIdOf(std::shared_ptr<AirportLocalDataSourceImpl> airports, QString id)
{
    auto finding = airports->getAirportById(id);
    const std::optional<AirportModel> airport = co_await std::move(finding);
    if (airport && airport->icaoId && !airport->icaoId->trimmed().isEmpty()) {
        co_return airport->icaoId;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ScratchpadPad>> filingClearancePad(std::shared_ptr<AirportLocalDataSourceImpl> airports,
                                                            std::shared_ptr<ClearancePad> pad, FiledPlan plan)
{
    auto ensuring = pad->ensure(std::move(plan));
    std::optional<ScratchpadPad> result = co_await std::move(ensuring);
    co_return result;
}

// What the filing sheets use: the filing client on the weather API host with the session's
// bearer, the device's store, the ledger, the announcer, the aviation database's identifiers and
// search, and the clearance pad.
FilingServices filingServices(AppServices& services)
{
    FilingServices out;
    out.preferences = &services.preferences();
    out.clock = &services.clock();
    out.makeService = [&services] {
        return FilingService(services.endpoints().weatherApiHost, services.authenticatedHttpClient(), services.clock());
    };
    out.convex = &services.convexClient();
    out.briefingFolder = services.documentsDirectory();
    out.announcer = &services.container().get<FiledPlanAnnouncer>();
    out.icaoIdOf = [&services](QString id) {
        return filingIcaoIdOf(std::make_shared<AirportLocalDataSourceImpl>(services.database()), std::move(id));
    };
    out.waypointSearch = [&services] { return WaypointSearchService::over(services.database(), userWaypoints(services)); };
    out.clearancePad = [&services](FiledPlan plan) {
        auto airports = std::make_shared<AirportLocalDataSourceImpl>(services.database());
        auto pad = std::make_shared<ClearancePad>(
            ScratchpadPadsRepository(services.convexClient(), services.userDataCache(), services.sync(), services.clock()), *airports);
        return filingClearancePad(airports, pad, std::move(plan));
    };
    return out;
}

// The settings tab: the account card (following the live user) at the top of the settings screen.
QWidget* settingsPage(AppServices& services)
{
    auto* header = new SettingsAccountHeader(services.authClient(), services.persistedAuthSession(), services.connectivity(),
                                             services.authenticatedHttpClient(), services.convexClient());
    auto* screen = new SettingsScreen(header, AppInfo::builtIn());
    screen->setFiledPlansAction([screen, &services] {
        QCoro::Task<void> showing = FilingHost::showFiledPlans(screen, filingServices(services));
        Q_UNUSED(showing);
    });
    ClerkClient* clerk = &services.authClient();
    const auto follow = [header, clerk] { header->setUser(clerk->user()); };
    QObject::connect(clerk, &ClerkClient::changed, header, follow);
    QObject::connect(&services.connectivity(), &ConnectivityService::connectivityChanged, header, follow);
    follow();
    return screen;
}

UserWaypointsRepository userWaypoints(AppServices& services)
{
    return UserWaypointsRepository({services.convexClient(), services.userDataCache(), services.sync()}, services.clock());
}

// The settings screens and the user-waypoint routes.
void registerSettingsScreens(AppRouter& router, AppServices& services)
{
    router.registerScreen(QStringLiteral("settings"), [&services](const RouteContext&) -> QWidget* { return settingsPage(services); });
    router.registerScreen(QStringLiteral("units-settings"), [](const RouteContext&) -> QWidget* { return new UnitsSettingsScreen; });
    router.registerScreen(QStringLiteral("info-box-settings"),
                          [&services](const RouteContext&) -> QWidget* { return new InfoBoxSettingsScreen(services.preferences()); });
    router.registerScreen(QStringLiteral("quick-access-settings"),
                          [&services](const RouteContext&) -> QWidget* { return new QuickAccessSettingsScreen(services.preferences()); });
    router.registerScreen(QStringLiteral("user-waypoints"), [&services](const RouteContext&) -> QWidget* {
        return new UserWaypointsScreen(userWaypoints(services), &services.container().get<ShareService>());
    });
    router.registerScreen(QStringLiteral("shared-waypoint-link"), [&services](const RouteContext& c) -> QWidget* {
        return new SharedLinkAcceptScreen(c.location.text(), userWaypoints(services));
    });
    router.registerScreen(QStringLiteral("pilot-profiles"), [&services](const RouteContext&) -> QWidget* {
        return new PilotProfileScreen(services.preferences(), services.clock());
    });
    // The data management screen renders the session's data holder.
    router.registerScreen(QStringLiteral("data-management"), [](const RouteContext&) -> QWidget* { return new DataManagementScreen; });
}

DataBlocServices dataBlocServices(AppServices& services)
{
    DataBlocServices out;
    out.repository = services.makeDataRepository();
    out.updateService = services.makeDataUpdateService();
    out.platesService = std::make_unique<PlatesDownloadService>(services.endpoints().dataHost, services.dataDirectory(),
                                                                std::make_unique<PlatesLocalDataSourceImpl>(services.dataDirectory()),
                                                                services.clock());
    out.background = &services.backgroundDownloads();
    out.terrain = &services.terrain();
    out.fbo = &services.fboRepository();
    ConnectivityService* connectivity = &services.connectivity();
    out.isOffline = [connectivity] { return connectivity->isOffline(); };
    out.dataHost = services.endpoints().dataHost;
    out.appDataDirectory = services.dataDirectory();
    // The map's tail lookups let go of the old registry, and forget its misses, before a new one
    // replaces it.
    out.releaseRegistry = []() -> QCoro::Task<void> {
        RegistryLocalDataSourceImpl::releaseAll();
        co_return;
    };
    return out;
}

// The plate viewer's page, and the map's plate and approach overlays (a tap on an approach fix
// opens its briefing, whose "View Plate" opens the viewer).
QString pdfRenderHelperProgram()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quillmarsh-pdf-render.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quillmarsh-pdf-render");
#endif
}

void registerPlatesAndApproaches(MainWindow& window, AppServices& services)
{
    // The plate pages' helper processes live as long as the window.
    auto* renderWorkers = new PdfRenderWorkers(pdfRenderHelperProgram(),
                                               PdfRenderWorkers::processesFor(QThread::idealThreadCount()), &window);
    // They start when the Airports tab opens, while the pilot picks a plate, so that the first
    // plate does not wait for them.
    QObject::connect(window.router(), &AppRouter::locationChanged, renderWorkers, [renderWorkers](const QString& location) {
        if (location.startsWith(QStringLiteral("/plates"))) {
            renderWorkers->warmUp();
        }
    });
    registerPlateViewerRoute(*window.router(), PlateViewerServices{services.preferences(), &services.container().get<LocationBloc>(),
                                                                   &services.container().get<PlateOverlayService>(), renderWorkers});
    window.whenMapScreen([&services](MapScreen& map) {
        new MapPlateOverlay(map, services.container().get<PlateOverlayService>());
        QPointer<MapScreen> screen(&map);
        new MapApproachOverlay(
            map,
            [&services] {
                auto procedures = std::make_shared<ProcedureLocalDataSourceImpl>(services.database());
                auto airports = std::make_shared<AirportLocalDataSourceImpl>(services.database());
                return std::shared_ptr<ApproachBriefingService>(new ApproachBriefingService(*procedures, *airports),
                                                                [procedures, airports](ApproachBriefingService* s) { delete s; });
            },
            [&services, screen](const Procedure& procedure) {
                if (screen) {
                    ApproachBriefingSheet::show(screen, procedure, ApproachBriefingSheetServices{services.database(), services.dataDirectory()});
                }
            });
    });
}

// An airport's plates for the route's prerenderer, without their georeferences, which drawing
// ahead does not need; a free function, so that the coroutine holds its own copies rather than a
// caller's lambda.
QCoro::Task<std::vector<Plate>> routePlates(std::shared_ptr<PlatesLocalDataSource> source, QString airportId)
{
    auto finding = AirportPlatesLookup::find(std::move(source), std::move(airportId), std::nullopt, AirportPlatesLookup::Georefs::skip);
    AirportPlatesLookup::Result found = co_await std::move(finding);
    co_return std::move(found.plates);
}

// The Airports tab ("/plates") and the map's own airport, airspace and obstacle holders.
void registerAirportScreens(MainWindow& window, AppServices& services)
{
    PlatesRouteServices airports;
    airports.makeWeatherRepository = [&services]() -> std::unique_ptr<WeatherRepository> {
        return std::make_unique<WeatherRepositoryImpl>(services.endpoints().weatherApiHost, services.authenticatedHttpClient(),
                                                       services.database(), services.clock());
    };
    airports.makeWeatherService = [&services] {
        return std::make_unique<WeatherService>(services.endpoints().weatherApiHost, services.authenticatedHttpClient(), services.clock());
    };
    airports.database = &services.database();
    airports.dataDirectory = services.dataDirectory();
    airports.fbo = &services.fboRepository();
    airports.launcher = &services.urlLauncher();
    airports.isOnline = [&services] { return !services.connectivity().isOffline(); };
    airports.isSignedIn = [&services] { return services.authClient().user().has_value(); };
    airports.clock = &services.clock();
    // The plates a pilot is likely to open are drawn at idle priority while their list is shown;
    // the helpers start with the first list.
    airports.backgroundRenders = new PdfRenderWorkers(pdfRenderHelperProgram(), PdfRenderWorkers::backgroundProcessesFor(QThread::idealThreadCount()),
                                                      &window, PdfRenderWorkers::Role::Background);
    // The route's departure and destination plates are drawn ahead by the same helpers, after the
    // list's, so that they open at once without the list having been shown.
    window.whenMapScreen([&services, &window, background = QPointer<PdfRenderWorkers>(airports.backgroundRenders)](MapScreen& map) {
        FlightPlanBloc* plans = HolderScope::find<FlightPlanBloc>(&map);
        if (!plans || !background) {
            return;
        }
        auto source = std::make_shared<PlatesLocalDataSourceImpl>(services.dataDirectory());
        auto* route = new RoutePlatePrerenderer(background, [source](QString airportId) { return routePlates(source, std::move(airportId)); },
                                                &window, &map);
        const auto follow = [route, plans] {
            const std::optional<EditingFlightPlan>& editing = plans->state().editingFlightPlan;
            route->setRoute(editing ? editing->departure : QString(), editing ? editing->destination : QString());
        };
        QObject::connect(plans, &BlocBase::stateChanged, route, follow);
        follow();
    });
    registerPlatesRoute(*window.router(), std::move(airports));
    window.whenMapScreen([&services](MapScreen& map) { new MapAirportHolders(map, services.database(), services.clock()); });
}

// The receiver's traffic and radar on the map, the ADS-B settings page, and the receiver probe
// when the window comes back from minimised.
void registerReceiverTraffic(MainWindow& window, AppServices& services)
{
    ServiceContainer& c = services.container();
    window.router()->registerScreen(QStringLiteral("adsb-settings"), [&services, &c](const RouteContext&) -> QWidget* {
        return new AdsbSettingsScreen({c.get<TrafficBloc>(), c.get<LocationBloc>(), c.get<WeatherBloc>(), c.get<AdsbRadarBloc>(),
                                       services.preferences(), services.clock()});
    });
    window.whenMapScreen([&c](MapScreen& map) { new MapReceiverTraffic(map, c.get<TrafficBloc>(), c.get<AdsbRadarBloc>()); });
    if (auto* lifecycle = qobject_cast<AppLifecycleWrapper*>(window.centralWidget())) {
        QPointer<TrafficBloc> traffic(&c.get<TrafficBloc>());
        QObject::connect(lifecycle, &AppLifecycleWrapper::resumed, lifecycle, [traffic] {
            if (traffic) {
                traffic->appResumed();
            }
        });
    }
}

void wireMainWindow(MainWindow& window, AppServices& services)
{
    registerReceiverTraffic(window, services);
    registerSettingsScreens(*window.router(), services);
    // Filed-plan announcements show in this window's message area.
    services.container().get<FiledPlanAnnouncer>().attach(window.router()->findChild<MessageArea*>(QStringLiteral("message_area")));
    window.whenMapScreen([&services](MapScreen& map) {
        new MapUserWaypoints(map, userWaypoints(services));
        new MapWaypointSearch(
            map, [&services] { return WaypointSearchService::over(services.database(), userWaypoints(services)); }, services.clock());
    });
    // Route planning: the route panel in planning mode, the route and leg-drag layers, the
    // add-waypoint sheet of a long press, procedures and the route advisor.
    window.whenMapScreen([&services](MapScreen& map) {
        auto* planning = new MapRoutePlanning(
            map, MapRoutePlanningServices{
                     services.clock(),
                     [&services] { return WaypointSearchService::over(services.database(), userWaypoints(services)); },
                     [&services] { return std::make_shared<ProcedureLocalDataSourceImpl>(services.database()); },
                     [&services] { return std::make_shared<RouteAdvisorLocalDataSourceImpl>(services.database()); },
                     [&services]() -> std::unique_ptr<WeatherRepository> {
                         return std::make_unique<WeatherRepositoryImpl>(services.endpoints().weatherApiHost,
                                                                        services.authenticatedHttpClient(), services.database(),
                                                                        services.clock());
                     },
                     [&services](QWidget* context, const Procedure& procedure) {
                         ApproachBriefingSheet::show(context, procedure,
                                                     ApproachBriefingSheetServices{services.database(), services.dataDirectory()});
                     },
                     [&services](QString departure, QString destination) {
                         return flightServiceSuggestions(filingServices(services).makeService(), std::move(departure),
                                                         std::move(destination));
                     },
                     PreviewMapTiles{&services.tileNetwork(), &services.tileImageCache(), &services.clock(), &services.endpoints()}});
        // The action row's "File" opens the IFR hub: suggested routes, the flight-service briefing,
        // filing and the filed plans.
        auto* hub = new MapIfrHub(*planning, filingServices(services));
        hub->setBriefingAction([&services](QWidget* context, IcaoFlightPlan plan) {
            return FssBriefingSheet::show(context, std::move(plan), filingServices(services));
        });
        planning->setFileAction([hub](QWidget* context, const EditingFlightPlan&) {
            QCoro::Task<> showing = hub->showIfrHub(context);
            Q_UNUSED(showing);
        });
        // The NavLog's PDF goes out through the share service; the profile reads the terrain grid
        // and the obstacles through its own holder.
        planning->setViewServices({&services.container().get<ShareService>(), [&services] {
                                       return std::make_unique<RouteProfileCubit>(
                                           services.terrain(), std::make_shared<ObstacleLocalDataSourceImpl>(services.database()),
                                           services.clock());
                                   }});
    });
    // The download chip, the "Get started" card and the chart hand-off with the data holder.
    window.whenMapScreen([](MapScreen& map) { new MapDataOverlays(map); });
    // Each return to the foreground re-reads the background downloads.
    if (auto* lifecycle = qobject_cast<AppLifecycleWrapper*>(window.centralWidget())) {
        QObject::connect(lifecycle, &AppLifecycleWrapper::reconcileBackgroundDownloadsRequested, lifecycle, [lifecycle] {
            if (DataBloc* bloc = HolderScope::find<DataBloc>(lifecycle)) {
                bloc->add(ReconcileBackgroundDownloads{});
            }
        });
    }
    registerPlatesAndApproaches(window, services);
    registerAirportScreens(window, services);
    registerRouteBriefingRoute(*window.router(), RouteBriefingServices{services.endpoints().weatherApiHost, &services.authenticatedHttpClient(),
                                                                       &services.clock(), &services.database(),
                                                                       services.endpoints().flightServiceBriefingHost});
    AircraftRoutes::registerAll(*window.router(), {&services.convexClient(), &services.userDataCache(), &services.connectivity(),
                                                   &services.preferences(), &services.clock(),
                                                   [&services](Aircraft a, WeightBalanceProfile p, WeightBalanceResult r) {
                                                       return WBCalculatorScreen::sharePdfThrough(&services.container().get<ShareService>(),
                                                                                                  std::move(a), std::move(p), std::move(r));
                                                   }});
    // One model loader per window: replays opened one after another share its single read.
    LogbookRoutes::registerAll(*window.router(),
                               {{services.convexClient(), services.userDataCache(), services.connectivity(), services.sync()},
                                services.clock(),
                                &services.container().get<ShareService>(),
                                &services.tileNetwork(),
                                &services.tileImageCache(),
                                services.endpoints(),
                                &services.terrain(),
                                std::make_shared<AircraftModelLoader>()});
    registerChecklistRoutes(*window.router(), services.convexClient(), services.clock());
    PlanningRoutes::registerAll(*window.router(),
                                FlightPlanServices{services.convexClient(), services.userDataCache(), services.connectivity(), services.sync()},
                                services.clock());
    registerPadRoutes(*window.router(), PadRouteServices{services.convexClient(), services.userDataCache(), services.sync(),
                                                         services.preferences(), services.clock()});
    LoginRoute::registerOn(*window.router(), {services.authClient(), services.persistedAuthSession(), services.connectivity(), services.clock()});
    WeatherRoute::registerOn(*window.router(), {[&services]() -> std::unique_ptr<WeatherRepository> {
                                                     return std::make_unique<WeatherRepositoryImpl>(services.endpoints().weatherApiHost,
                                                                                                    services.authenticatedHttpClient(),
                                                                                                    services.database(), services.clock());
                                                 },
                                                 [&services] { return std::make_shared<AirportLocalDataSourceImpl>(services.database()); },
                                                 &services.clock()});
}

MapScreenServices mapScreenServices(AppServices& services)
{
    return {services.tileNetwork(), services.tileImageCache(), services.clock(), services.preferences(),
            services.endpoints(), services.dataDirectory(), &services.terrain(), &services.authenticatedHttpClient(),
            &services.container().get<ShareService>(), &services.database(), &services.weatherTileCache(),
            &services.fboRepository()};
}

} // namespace

// The holders every screen of the session shares, each made when a screen first asks for it.
// The location holder is the container's, so it outlives the window and keeps its position.
void provideSessionHolders(HolderScope& session, AppServices& services)
{
    session.provide<SyncBloc>(
        [&services] {
            return std::make_unique<SyncBloc>(services.sync(), services.connectivity(), services.userDataCache());
        },
        [](SyncBloc& bloc) { bloc.add(InitializeSync{}); });
    session.provide<PreferencesBloc>(
        [&services] { return std::make_unique<PreferencesBloc>(services.convexClient(), services.clock()); },
        [](PreferencesBloc& bloc) { bloc.add(LoadPreferences{}); });
    session.adopt(services.container().get<LocationBloc>());
    // The pilot's choice of GPS holds from the start of the session, not only once the ADS-B page
    // has been opened: the receiver's takes over as soon as its reports arrive, and a chosen
    // device is never stood in for. Without a choice the holder's own rule applies.
    if (const std::optional<QString> gps = services.preferences().getString(QStringLiteral("gps_source"))) {
        services.container().get<LocationBloc>().add(
            SetGpsSource{*gps == QStringLiteral("gdl90") ? GpsSource::gdl90Ownship : GpsSource::device});
    }
    session.provide<FlightPlanBloc>(
        [&services] {
            return std::make_unique<FlightPlanBloc>(
                FlightPlanServices{services.convexClient(), services.userDataCache(), services.connectivity(), services.sync()},
                FlightPlanBloc::CurrentRouteRow::shared, services.clock());
        },
        [](FlightPlanBloc& bloc) { bloc.add(LoadFlightPlans{}); });
    session.provide<AircraftBloc>(
        [&services] { return std::make_unique<AircraftBloc>(services.convexClient(), services.userDataCache(), services.clock()); },
        [](AircraftBloc& bloc) { bloc.add(LoadAircraft{}); });
    // Flight detection runs for the whole session, whether or not a screen looks at it: made now
    // and started at once.
    session.provide<FlightDetectorBloc>(
        [&services] {
            return std::make_unique<FlightDetectorBloc>(
                FlightDetectorServices{std::make_shared<AirportLocalDataSourceImpl>(services.database()), services.pendingFlights(),
                                       services.convexClient(), services.userDataCache(), services.sync(), services.preferences(),
                                       services.errorReporter(), services.dataDirectory()},
                services.container().get<LocationBloc>(), services.clock());
        },
        [](FlightDetectorBloc& bloc) { bloc.add(StartDetection{}); });
    session.local<FlightDetectorBloc>();
    // The data sets for the whole session: loaded, checked, scheduled and activated at once; the
    // background downloads that finished or ran on while the app was closed are taken up.
    session.provide<DataBloc>([&services] { return std::make_unique<DataBloc>(dataBlocServices(services), services.clock()); },
                              [](DataBloc& bloc) {
                                  bloc.add(LoadInstalledData{});
                                  bloc.add(CheckForUpdates{});
                                  bloc.add(StartPeriodicChecks{});
                                  bloc.add(CheckAndActivatePending{});
                                  bloc.add(ReconcileBackgroundDownloads{});
                                  bloc.add(ProcessPendingExtractions{});
                              });
    session.local<DataBloc>();
}

std::unique_ptr<MainWindow> createMainWindow(AppServices& services)
{
    auto window = std::make_unique<MainWindow>(mapScreenServices(services), services.wakeLock());
    provideSessionHolders(*window->sessionScope(), services);
    wireMainWindow(*window, services);
    return window;
}

MainWindow* createApplicationView(AppServices& services, QWidget* sessionView)
{
    auto* window = new MainWindow(mapScreenServices(services), services.wakeLock(), sessionView);
    // Embedded in the root view's window rather than a window of its own.
    window->setWindowFlags(Qt::Widget);
    wireMainWindow(*window, services);
    return window;
}

} // namespace qm
