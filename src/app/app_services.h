#pragma once

#include "core/config/endpoints.h"
#include "core/di/service_container.h"
#include "core/utils/clock.h"
#include "data/adsb/gdl90_service_options.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qm {

class AuthenticatedHttpClient;
class BackgroundDownloadService;
class BackgroundDownloader;
class ChartTileManager;
class ClerkClient;
class ConnectivityService;
class ConvexClientProvider;
class DataRepositoryImpl;
class DataUpdateService;
class DatabaseHelper;
class ErrorReporter;
class FboRepository;
class HostResolver;
class InstalledDataStore;
class LocationService;
class NetworkInterfaceMonitor;
class PendingFlightLocalDataSource;
class PersistedAuthSession;
class PreferencesStore;
class SyncService;
class TerrainService;
class TileImageCache;
class TileDiskCache;
class TileNetwork;
class UrlLauncher;
class UserDataCache;
class WakeLock;

// The composition root: builds every process-wide service once, each given its collaborators, in
// dependency order; owns them all; and tears them down in the reverse order, so no service outlives
// one it uses. Nothing else in the program creates these services; windows and screens receive
// them from here. Building opens no file and sends nothing: the services do that on first use.
class AppServices {
public:
    // What the operating system provides to the connectivity watch; tests pass fakes.
    struct Platform {
        std::function<std::unique_ptr<NetworkInterfaceMonitor>()> interfaceMonitor;
        std::function<std::unique_ptr<HostResolver>()> hostResolver;
        // Keeps the display on while the main view is shown.
        std::function<std::unique_ptr<WakeLock>()> wakeLock;
        // The device's positions; an empty factory gives the system's own source.
        std::function<std::unique_ptr<LocationService>(Clock&)> locationService;
        // Where the ADS-B receiver service listens and announces; an empty factory keeps it on
        // 127.0.0.1 and silent (Gdl90ServiceOptions::machineLocal), so only the program's own
        // platform reaches the network.
        std::function<Gdl90ServiceOptions()> receiver;
        // The platform's cache folder (weather tiles); empty: "cache" in the data folder.
        std::function<QString()> cacheDirectory;
        // The platform's documents folder (flight-service briefings); empty: "documents" in the
        // data folder.
        std::function<QString()> documentsDirectory;

        static Platform system();
    };

    // Files go below dataDirectory; the clock must outlive the services.
    AppServices(Endpoints endpoints, QString dataDirectory, Clock& clock, Platform platform);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const Endpoints& endpoints() const { return m_endpoints; }
    const QString& dataDirectory() const { return m_dataDirectory; }
    const QString& documentsDirectory() const { return m_documentsDirectory; }
    Clock& clock() const { return *m_clock; }

    PreferencesStore& preferences() const { return *m_preferences; }
    PersistedAuthSession& persistedAuthSession() const { return *m_persistedAuthSession; }
    // The hosted authentication service's client, over the session file in the data folder.
    ClerkClient& authClient() const { return *m_authClient; }
    AuthenticatedHttpClient& authenticatedHttpClient() const { return *m_authenticatedHttpClient; }
    ConvexClientProvider& convexClient() const { return *m_convexClient; }
    ConnectivityService& connectivity() const { return *m_connectivity; }
    DatabaseHelper& database() const { return *m_database; }
    UserDataCache& userDataCache() const { return *m_userDataCache; }
    SyncService& sync() const { return *m_sync; }
    // FBOs and fuel prices with the pilots' corrections.
    FboRepository& fboRepository() const { return *m_fboRepository; }
    TerrainService& terrain() const { return *m_terrain; }
    TileNetwork& tileNetwork() const { return *m_tileNetwork; }
    TileImageCache& tileImageCache() const { return *m_tileImageCache; }
    // The weather tiles kept on disk, shared by every map's tile provider.
    TileDiskCache& weatherTileCache() const { return *m_weatherTileCache; }
    ChartTileManager& charts() const { return *m_charts; }
    WakeLock& wakeLock() const { return *m_wakeLock; }
    LocationService& locationService() const { return *m_locationService; }
    // The device's pending flights ("pending_flights.db"), one store for the process.
    PendingFlightLocalDataSource& pendingFlights() const { return *m_pendingFlights; }
    // Where caught errors are sent: the crash reporter once main() gives it, the log before.
    ErrorReporter& errorReporter() const { return *m_errorReporter; }
    void setErrorReporter(ErrorReporter& reporter) { m_errorReporter = &reporter; }
    // The installed-data record with the lock its writers share, the background downloader over
    // "background_downloads.db", and its wrapper (start-up calls initialize()).
    InstalledDataStore& installedData() const { return *m_installedData; }
    BackgroundDownloader& backgroundDownloader() const { return *m_backgroundDownloader; }
    BackgroundDownloadService& backgroundDownloads() const { return *m_backgroundDownloads; }
    // What the data state holder owns: a repository over a fresh download service and the shared
    // database and record, and an update service. Temporary files go to the system's folder.
    std::unique_ptr<DataRepositoryImpl> makeDataRepository() const;
    std::unique_ptr<DataUpdateService> makeDataUpdateService() const;
    // The receiver service's network settings (see Platform::receiver).
    Gdl90ServiceOptions receiverOptions() const { return m_receiverOptions; }
    // Opens web, phone and mail links in the system's programs.
    UrlLauncher& urlLauncher() const { return *m_urlLauncher; }
    // The shared objects created on first lookup (the traffic receiver and its holders).
    ServiceContainer& container() const { return *m_container; }

private:
    // Builds one service into its slot and remembers how to tear it down.
    template <typename T>
    T& build(std::unique_ptr<T>& slot, const QString& name, std::unique_ptr<T> service);
    void tearDown();

    Endpoints m_endpoints;
    QString m_dataDirectory;
    QString m_documentsDirectory;
    Clock* m_clock;
    Gdl90ServiceOptions m_receiverOptions;

    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<PersistedAuthSession> m_persistedAuthSession;
    std::unique_ptr<ClerkClient> m_authClient;
    std::unique_ptr<AuthenticatedHttpClient> m_authenticatedHttpClient;
    std::unique_ptr<ConvexClientProvider> m_convexClient;
    std::unique_ptr<ConnectivityService> m_connectivity;
    std::unique_ptr<DatabaseHelper> m_database;
    std::unique_ptr<UserDataCache> m_userDataCache;
    std::unique_ptr<SyncService> m_sync;
    std::unique_ptr<FboRepository> m_fboRepository;
    std::unique_ptr<TerrainService> m_terrain;
    std::unique_ptr<TileNetwork> m_tileNetwork;
    std::unique_ptr<TileImageCache> m_tileImageCache;
    std::unique_ptr<TileDiskCache> m_weatherTileCache;
    std::unique_ptr<ChartTileManager> m_charts;
    std::unique_ptr<WakeLock> m_wakeLock;
    std::unique_ptr<LocationService> m_locationService;
    std::unique_ptr<PendingFlightLocalDataSource> m_pendingFlights;
    std::unique_ptr<ErrorReporter> m_loggingReporter;
    ErrorReporter* m_errorReporter = nullptr;
    std::unique_ptr<InstalledDataStore> m_installedData;
    std::unique_ptr<BackgroundDownloader> m_backgroundDownloader;
    std::unique_ptr<BackgroundDownloadService> m_backgroundDownloads;
    std::unique_ptr<UrlLauncher> m_urlLauncher;
    std::unique_ptr<ServiceContainer> m_container;

    // One step per built service, in the order they were built.
    std::vector<std::function<void()>> m_teardown;
};

} // namespace qm
