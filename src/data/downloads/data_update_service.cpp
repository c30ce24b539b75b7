#include "data/downloads/data_update_service.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/path_component.h"
#include "platform/network/http_request.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

namespace qm {

namespace {

const QString& updateServiceLog()
{
    static const QString source = QStringLiteral("DataUpdateService");
    return source;
}

} // namespace

const QString& DataUpdateService::lastCheckKey()
{
    static const QString key = QStringLiteral("data_update_last_check");
    return key;
}

DataUpdateService::DataUpdateService(QString dataHost, QString appDataDirectory, QString tempDirectory, PreferencesStore& preferences,
                                     Clock& clock, QObject* parent)
    : QObject(parent), m_preferences(&preferences), m_clock(&clock),
      m_downloads(dataHost, std::move(appDataDirectory), std::move(tempDirectory), clock),
      m_network(std::make_unique<QNetworkAccessManager>()), m_dataHost(std::move(dataHost))
{
}

DataUpdateService::~DataUpdateService()
{
    *m_alive = false;
    if (m_timer != 0) {
        m_clock->cancel(m_timer);
    }
}

void DataUpdateService::send(DataUpdateEvent event)
{
    if (!m_disposed) {
        Q_EMIT updateEvent(event);
    }
}

void DataUpdateService::arm()
{
    m_timer = m_clock->schedule(kCheckIntervalMs, [this, alive = m_alive] {
        if (!*alive) {
            return;
        }
        m_timer = 0;
        arm();
        checkForUpdates();
    });
}

void DataUpdateService::startPeriodicChecks()
{
    if (m_timer != 0) {
        m_clock->cancel(m_timer);
        m_timer = 0;
    }
    AppLogger::debug(updateServiceLog(), QStringLiteral("Starting periodic checks (interval: 6:00:00.000000)"));
    checkIfDue();
    arm();
}

void DataUpdateService::stopPeriodicChecks()
{
    if (m_timer != 0) {
        m_clock->cancel(m_timer);
        m_timer = 0;
    }
    AppLogger::debug(updateServiceLog(), QStringLiteral("Stopped periodic checks"));
}

QCoro::Task<void> DataUpdateService::checkIfDue()
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> last = m_preferences->getString(lastCheckKey());
    if (last) {
        const std::optional<QDateTime> time = IsoDateTime::parse(*last);
        if (!time) {
            AppLogger::debug(updateServiceLog(), QStringLiteral("Error checking if due: unreadable time ") + *last);
        } else {
            const qint64 elapsedMs = m_clock->nowMs() - time->toMSecsSinceEpoch();
            if (elapsedMs < kCheckIntervalMs) {
                AppLogger::debug(updateServiceLog(),
                                 QStringLiteral("Skipping check, last check was %1 minutes ago").arg(elapsedMs / 60'000));
                co_return;
            }
        }
    }
    auto checking = checkForUpdates();
    co_await std::move(checking);
}

QCoro::Task<DataUpdateResult> DataUpdateService::checkForUpdates()
{
    if (m_checkInProgress) {
        AppLogger::debug(updateServiceLog(), QStringLiteral("Check already in progress, skipping"));
        DataUpdateResult busy;
        busy.error = QStringLiteral("Check already in progress");
        co_return busy;
    }
    m_checkInProgress = true;
    const std::shared_ptr<bool> alive = m_alive;
    AppLogger::debug(updateServiceLog(), QStringLiteral("Checking for updates..."));
    DataUpdateResult result;
    try {
        auto versionsFetch = fetchAvailableVersions();
        result.versionsInfo = co_await std::move(versionsFetch);
        if (!*alive || m_disposed) {
            co_return result;
        }
        auto manifestFetch = m_downloads.fetchLatestDataManifest();
        result.manifest = co_await std::move(manifestFetch);
        // Once disposed the service may outlive the preferences it was given: nothing is written.
        if (!*alive || m_disposed) {
            co_return result;
        }
        m_preferences->setString(lastCheckKey(), IsoDateTime::format(m_clock->now().toLocalTime()));
        result.hasUpdate = result.manifest.has_value();
        DataUpdateEvent event;
        event.type = result.hasUpdate ? DataUpdateType::updateAvailable : DataUpdateType::checkComplete;
        event.manifest = result.manifest;
        event.message = result.hasUpdate ? QStringLiteral("Update available: ") + result.manifest->version
                                         : QStringLiteral("No updates available");
        send(event);
        AppLogger::debug(updateServiceLog(), QStringLiteral("Check complete, hasUpdate: ") +
                                                 (result.hasUpdate ? QStringLiteral("true") : QStringLiteral("false")));
    } catch (const std::exception& e) {
        if (!*alive) {
            co_return result;
        }
        AppLogger::warning(updateServiceLog(), QStringLiteral("Error checking for updates: ") + QString::fromUtf8(e.what()));
        m_checkInProgress = false;
        DataUpdateResult failed;
        failed.error = QString::fromUtf8(e.what());
        co_return failed;
    }
    m_checkInProgress = false;
    co_return result;
}

QCoro::Task<std::optional<AvailableVersionsInfo>> DataUpdateService::fetchAvailableVersions()
{
    AppLogger::debug(updateServiceLog(), QStringLiteral("Fetching versions.json..."));
    try {
        QNetworkRequest request{QUrl(m_dataHost + QStringLiteral("/quillmarsh-data/aviation-data/versions.json"))};
        auto sending = sendHttpRequest(*m_network, *m_clock, QByteArrayLiteral("GET"), request, {}, 10'000);
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200) {
            AppLogger::debug(updateServiceLog(), QStringLiteral("Failed to fetch versions.json: %1").arg(response.status));
            co_return std::nullopt;
        }
        co_return AvailableVersionsInfo::fromDocument(response.body);
    } catch (const std::exception& e) {
        AppLogger::debug(updateServiceLog(), QStringLiteral("Error fetching versions.json: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> DataUpdateService::downloadPreRelease(DataManifest manifest, DownloadProgressSink sink)
{
    const std::shared_ptr<bool> alive = m_alive;
    AppLogger::debug(updateServiceLog(), QStringLiteral("Starting pre-release download for ") + manifest.version);
    send(DataUpdateEvent{DataUpdateType::downloadStarted, manifest, std::nullopt});
    try {
        const QString folder = m_downloads.getVersionedDataDirectory(manifest.version);
        const std::optional<DataFile> entry = manifest.aviationDatabase();
        if (!entry) {
            sink(DownloadProgress::failure(QStringLiteral("No aviation database in manifest")));
            co_return;
        }
        const QString target = folder + QStringLiteral("/aviation.db");
        DownloadProgressSink forward = [&](const DownloadProgress& p) {
            if (!*alive) {
                return false;
            }
            send(DataUpdateEvent{DataUpdateType::downloadProgress, manifest, std::nullopt});
            const bool more = sink(p);
            if (p.isComplete && *alive) {
                send(DataUpdateEvent{DataUpdateType::downloadComplete, manifest,
                                     QStringLiteral("Download complete, waiting for effective date")});
            }
            return more;
        };
        auto downloading = m_downloads.downloadAndDecompressDatabase(target, entry->sha256, manifest.getDownloadUrl(entry->filename), forward);
        co_await std::move(downloading);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        if (*alive) {
            AppLogger::warning(updateServiceLog(), QStringLiteral("Download error: ") + message);
            send(DataUpdateEvent{DataUpdateType::downloadFailed, manifest, message});
        }
        sink(DownloadProgress::failure(message));
    }
}

void DataUpdateService::cancelDownload() { AppLogger::debug(updateServiceLog(), QStringLiteral("Download cancelled")); }

void DataUpdateService::dispose()
{
    m_disposed = true;
    stopPeriodicChecks();
    cancelDownload();
    // What waits on a request ends now, while the services it uses are still there.
    abortRequests(*m_network);
    m_downloads.abortRequests();
    AppLogger::debug(updateServiceLog(), QStringLiteral("Disposed"));
}

} // namespace qm
