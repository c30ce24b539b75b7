#include "app/app_services.h"

#include "core/error/logging_error_reporter.h"
#include "data/flight_detection/pending_flight_local_data_source.h"

#include "app/configure_dependencies.h"
#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/persisted_auth_session.h"
#include "data/aviation/database_helper.h"
#include "data/backend/convex_client_provider.h"
#include "data/charts/chart_tile_manager.h"
#include "data/connectivity/connectivity_service.h"
#include "data/downloads/background_download_service.h"
#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "data/downloads/installed_data_store.h"
#include "data/fbo/fbo_repository.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/terrain/terrain_service.h"
#include "platform/auth/clerk_client.h"
#include "platform/auth/safe_clerk_persistor.h"
#include "platform/downloader/http_background_downloader.h"
#include "platform/launcher/desktop_url_launcher.h"
#include "platform/location/location_service.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "data/weather_tiles/tile_disk_cache.h"
#include "data/plates/plate_picture_store.h"
#include "platform/network/host_resolver.h"
#include "platform/network/qt_network_interface_monitor.h"
#include "platform/wake_lock/system_wake_lock.h"

#include <QDir>
#include <QStandardPaths>

namespace qm {

AppServices::Platform AppServices::Platform::system()
{
    return {[] { return std::make_unique<QtNetworkInterfaceMonitor>(); }, [] { return std::make_unique<SystemHostResolver>(); },
            [] { return std::make_unique<SystemWakeLock>(); }, [](Clock& clock) { return std::make_unique<LocationService>(clock); },
            [] { return Gdl90ServiceOptions{}; },
            [] { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); },
            [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }};
}

template <typename T>
T& AppServices::build(std::unique_ptr<T>& slot, const QString& name, std::unique_ptr<T> service)
{
    slot = std::move(service);
    m_teardown.push_back([&slot, name] {
        slot.reset();
        AppLogger::debug(QStringLiteral("AppServices"), QStringLiteral("tore down ") + name);
    });
    AppLogger::debug(QStringLiteral("AppServices"), QStringLiteral("built ") + name);
    return *slot;
}

AppServices::AppServices(Endpoints endpoints, QString dataDirectory, Clock& clock, Platform platform)
    : m_endpoints(std::move(endpoints)), m_dataDirectory(std::move(dataDirectory)),
      m_documentsDirectory(platform.documentsDirectory ? platform.documentsDirectory() : QDir(m_dataDirectory).filePath(QStringLiteral("documents"))),
      m_clock(&clock),
      m_receiverOptions(platform.receiver ? platform.receiver() : Gdl90ServiceOptions::machineLocal())
{
    try {
        auto& preferences = build(m_preferences, QStringLiteral("PreferencesStore"),
            std::make_unique<PreferencesStore>(QDir(m_dataDirectory).filePath(QStringLiteral("preferences.json"))));
        build(m_persistedAuthSession, QStringLiteral("PersistedAuthSession"), std::make_unique<PersistedAuthSession>(preferences, clock));
        build(m_authClient, QStringLiteral("ClerkClient"),
              std::make_unique<ClerkClient>(m_endpoints, std::make_unique<SafeClerkPersistor>(m_dataDirectory), clock));
        build(m_authenticatedHttpClient, QStringLiteral("AuthenticatedHttpClient"), std::make_unique<AuthenticatedHttpClient>(clock));
        auto& convex = build(m_convexClient, QStringLiteral("ConvexClientProvider"),
            std::make_unique<ConvexClientProvider>(m_endpoints.backendUrl, clock));
        auto& connectivity = build(m_connectivity, QStringLiteral("ConnectivityService"),
            std::make_unique<ConnectivityService>(m_endpoints.reachabilityProbeHost, platform.interfaceMonitor(), platform.hostResolver(), clock));
        build(m_database, QStringLiteral("DatabaseHelper"), std::make_unique<DatabaseHelper>(m_dataDirectory));
        auto& userData = build(m_userDataCache, QStringLiteral("UserDataCache"), std::make_unique<UserDataCache>(m_dataDirectory, clock));
        auto& sync = build(m_sync, QStringLiteral("SyncService"), std::make_unique<SyncService>(userData, connectivity, convex, clock));
        build(m_fboRepository, QStringLiteral("FboRepository"),
            std::make_unique<FboRepository>(std::make_unique<FboLocalDataSourceImpl>(m_dataDirectory), userData, sync,
                                            FuelCorrectionsRemoteDataSource(convex), preferences, clock));
        build(m_terrain, QStringLiteral("TerrainService"), std::make_unique<TerrainService>(m_dataDirectory));
        build(m_tileNetwork, QStringLiteral("TileNetwork"), std::make_unique<TileNetwork>());
        build(m_tileImageCache, QStringLiteral("TileImageCache"), std::make_unique<TileImageCache>());
        const QString cacheDirectory = platform.cacheDirectory ? platform.cacheDirectory() : QDir(m_dataDirectory).filePath(QStringLiteral("cache"));
        build(m_weatherTileCache, QStringLiteral("TileDiskCache"), std::make_unique<TileDiskCache>(cacheDirectory, clock));
        // Plates drawn in an earlier session open at once.
        PlatePictureStore::openShared(QDir(cacheDirectory).filePath(QStringLiteral("plate_pictures")));
        m_teardown.push_back([] { PlatePictureStore::closeShared(); });
        build(m_charts, QStringLiteral("ChartTileManager"), std::make_unique<ChartTileManager>(m_dataDirectory));
        build(m_wakeLock, QStringLiteral("WakeLock"), platform.wakeLock());
        build(m_locationService, QStringLiteral("LocationService"),
              platform.locationService ? platform.locationService(clock) : std::make_unique<LocationService>(clock));
        build(m_pendingFlights, QStringLiteral("PendingFlightLocalDataSource"),
              std::make_unique<PendingFlightLocalDataSource>(m_dataDirectory, clock));
        m_errorReporter = &build(m_loggingReporter, QStringLiteral("LoggingErrorReporter"),
                                 std::unique_ptr<ErrorReporter>(std::make_unique<LoggingErrorReporter>()));
        build(m_installedData, QStringLiteral("InstalledDataStore"), std::make_unique<InstalledDataStore>(preferences));
        auto& downloader = build(m_backgroundDownloader, QStringLiteral("BackgroundDownloader"),
            std::unique_ptr<BackgroundDownloader>(std::make_unique<HttpBackgroundDownloader>(
                QDir(m_dataDirectory).filePath(QStringLiteral("background_downloads.db")), clock)));
        build(m_backgroundDownloads, QStringLiteral("BackgroundDownloadService"),
              std::make_unique<BackgroundDownloadService>(downloader, preferences, clock, m_dataDirectory));
        build<UrlLauncher>(m_urlLauncher, QStringLiteral("UrlLauncher"), std::make_unique<DesktopUrlLauncher>());
        auto& container = build(m_container, QStringLiteral("ServiceContainer"), std::make_unique<ServiceContainer>());
        configureDependencies(container, *this);
    } catch (...) {
        // What was built goes in the same safe order as at the end.
        tearDown();
        throw;
    }
}

AppServices::~AppServices() { tearDown(); }

std::unique_ptr<DataRepositoryImpl> AppServices::makeDataRepository() const
{
    return std::make_unique<DataRepositoryImpl>(
        std::make_unique<DataDownloadService>(m_endpoints.dataHost, m_dataDirectory, QDir::tempPath(), *m_clock), *m_database,
        *m_installedData, *m_clock);
}

std::unique_ptr<DataUpdateService> AppServices::makeDataUpdateService() const
{
    return std::make_unique<DataUpdateService>(m_endpoints.dataHost, m_dataDirectory, QDir::tempPath(), *m_preferences, *m_clock);
}

void AppServices::tearDown()
{
    while (!m_teardown.empty()) {
        auto step = std::move(m_teardown.back());
        m_teardown.pop_back();
        step();
    }
}

} // namespace qm
