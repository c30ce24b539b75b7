#include "presentation/downloads/foreground_data_downloads.h"

#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "presentation/downloads/data_install_files.h"

namespace qm {

ForegroundDataDownloads::ForegroundDataDownloads(DataRepositoryImpl& repository, DataUpdateService& updates, Clock& clock,
                                                 std::function<bool()> closed, QObject* parent)
    : QObject(parent), m_repository(repository), m_updates(updates), m_clock(clock), m_closed(std::move(closed))
{
}

void ForegroundDataDownloads::cancel()
{
    m_cancelledRun = m_run;
    m_repository.cancelAviationDownload();
}

QCoro::Task<ForegroundDownloadOutcome> ForegroundDataDownloads::aviationData(DataManifest manifest, Progress progress)
{
    QPointer<ForegroundDataDownloads> self = this;
    const quint64 run = ++m_run;
    const auto dropped = [this, self, run] { return gone(self) || run <= m_cancelledRun; };
    bool failed = false;
    auto downloading = m_repository.downloadAviationData(manifest, [dropped, &failed, &progress](double v) {
        if (dropped() || failed) {
            return;
        }
        if (v < 0) {
            failed = true;
            return;
        }
        progress(v, v >= 1.0 ? QStringLiteral("Complete") : QStringLiteral("Downloading..."));
    });
    co_await std::move(downloading);
    ForegroundDownloadOutcome outcome;
    if (dropped()) {
        co_return outcome;
    }
    if (failed) {
        outcome.kind = ForegroundDownloadOutcome::Kind::failed;
        outcome.message = QStringLiteral("Download failed");
        co_return outcome;
    }
    dataLog(QStringLiteral("Download complete, reloading installed data"));
    auto reading = m_repository.getInstalledData();
    Result<InstalledData> record = co_await std::move(reading);
    if (gone(self)) {
        co_return outcome;
    }
    outcome.kind = ForegroundDownloadOutcome::Kind::done;
    if (record.isSuccess()) {
        outcome.installed = record.value();
    }
    co_return outcome;
}

QCoro::Task<ForegroundDownloadOutcome> ForegroundDataDownloads::preRelease(DataManifest manifest, Progress progress)
{
    QPointer<ForegroundDataDownloads> self = this;
    const quint64 run = ++m_run;
    const auto dropped = [this, self, run] { return gone(self) || run <= m_cancelledRun; };
    std::optional<DownloadProgress> failure;
    std::optional<DownloadProgress> complete;
    DownloadProgressSink sink = [dropped, &failure, &complete, &progress](const DownloadProgress& r) {
        if (dropped()) {
            return false;
        }
        if (r.progress < 0 || r.error) {
            failure = r;
            return false;
        }
        progress(r.progress, r.status.value_or(QStringLiteral("Downloading...")));
        if (r.isComplete) {
            complete = r;
        }
        return true;
    };
    auto downloading = m_updates.downloadPreRelease(manifest, sink);
    co_await std::move(downloading);
    ForegroundDownloadOutcome outcome;
    if (dropped()) {
        co_return outcome;
    }
    if (failure || !complete) {
        outcome.kind = ForegroundDownloadOutcome::Kind::failed;
        outcome.message = failure && failure->error ? *failure->error : QStringLiteral("Download failed");
        co_return outcome;
    }
    InstalledDataVersion pendingVersion;
    pendingVersion.version = manifest.version;
    pendingVersion.cycleId = manifest.cycleId.value_or(QString());
    pendingVersion.effectiveDate = manifest.effectiveDate;
    pendingVersion.expirationDate = manifest.expirationDate;
    pendingVersion.downloadedAt = m_clock.now().toLocalTime();
    pendingVersion.status = DataVersionStatus::downloaded;
    pendingVersion.filePath = complete->filePath.value_or(QString());
    auto saving = m_repository.updateInstalledData([pendingVersion](InstalledData record) {
        InstalledData::Changes changes;
        changes.pendingAviationData = pendingVersion;
        return record.copyWith(changes);
    });
    Result<InstalledData> saved = co_await std::move(saving);
    if (gone(self)) {
        co_return outcome;
    }
    // The pending cycle exists only through the record: an unsaved one would never activate.
    if (!saved.isSuccess()) {
        outcome.kind = ForegroundDownloadOutcome::Kind::failed;
        outcome.message = QStringLiteral("Could not save the pre-release data: ") + saved.failure().message();
        co_return outcome;
    }
    outcome.kind = ForegroundDownloadOutcome::Kind::done;
    outcome.installed = saved.value();
    co_return outcome;
}

} // namespace qm
