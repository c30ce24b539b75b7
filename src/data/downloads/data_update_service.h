#pragma once

#include "core/utils/clock.h"
#include "data/downloads/data_download_service.h"
#include "domain/downloads/data_update_event.h"
#include "domain/downloads/download_progress.h"

#include <QObject>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qm {

class PreferencesStore;

// Looks for new aviation data every six hours (and once when the schedule starts, if the last
// look is six hours old), records the time of each look under "data_update_last_check", and
// announces the outcome as DataUpdateEvent signals; it also downloads a pre-release cycle into
// its own version folder. The data state holder owns one and disposes it when it closes.
class DataUpdateService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCheckIntervalMs = 6LL * 3600 * 1000;
    static const QString& lastCheckKey();

    // Builds its own DataDownloadService over the same data host and folders.
    DataUpdateService(QString dataHost, QString appDataDirectory, QString tempDirectory, PreferencesStore& preferences,
                      Clock& clock, QObject* parent = nullptr);
    ~DataUpdateService() override;

    void startPeriodicChecks();
    void stopPeriodicChecks();
    bool isScheduled() const { return m_timer != 0; }
    QCoro::Task<DataUpdateResult> checkForUpdates();
    QCoro::Task<std::optional<AvailableVersionsInfo>> fetchAvailableVersions();

    // Downloads the manifest's aviation database into "aviation_data" / "v" + version, passing
    // every report on (one -1.0 on failure) and announcing downloadStarted, downloadProgress per
    // report and downloadComplete ("Download complete, waiting for effective date"). A version
    // that is not one plain folder name is refused before anything is written.
    QCoro::Task<void> downloadPreRelease(DataManifest manifest, DownloadProgressSink sink);
    // Only logs: a running pre-release download stops when its listener answers false.
    void cancelDownload();
    // No event is sent afterwards; the schedule stops.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    DataDownloadService& downloadService() { return m_downloads; }

Q_SIGNALS:
    void updateEvent(const qm::DataUpdateEvent& event);

private:
    QCoro::Task<void> checkIfDue();
    void arm();
    void send(DataUpdateEvent event);

    PreferencesStore* m_preferences;
    Clock* m_clock;
    DataDownloadService m_downloads;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_dataHost;
    Clock::TimerId m_timer = 0;
    bool m_disposed = false;
    bool m_checkInProgress = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
