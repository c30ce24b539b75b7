#include "presentation/downloads/data_update_check.h"

#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "data/plates/plates_download_service.h"
#include "presentation/downloads/data_install_files.h"

namespace qm {

DataUpdateCheck::DataUpdateCheck(DataRepositoryImpl& repository, DataUpdateService& updates, PlatesDownloadService& plates,
                                 std::function<bool()> closed, QObject* parent)
    : QObject(parent), m_repository(repository), m_updates(updates), m_plates(plates), m_closed(std::move(closed))
{
}

QCoro::Task<std::optional<DataUpdateFindings>> DataUpdateCheck::check()
{
    QPointer<DataUpdateCheck> self = this;
    DataUpdateFindings found;
    auto gettingData = m_repository.getLatestDataManifest();
    Result<DataManifest> dataManifest = co_await std::move(gettingData);
    if (gone(self)) {
        co_return std::nullopt;
    }
    if (dataManifest.isSuccess()) {
        found.dataManifest = dataManifest.value();
    }
    auto gettingCharts = m_repository.getLatestChartsManifest();
    Result<ChartManifest> chartsManifest = co_await std::move(gettingCharts);
    if (gone(self)) {
        co_return std::nullopt;
    }
    if (chartsManifest.isSuccess()) {
        found.chartsManifest = chartsManifest.value();
    }
    auto askingAviation = m_repository.isAviationDataUpdateAvailable();
    Result<bool> aviationUpdate = co_await std::move(askingAviation);
    if (gone(self)) {
        co_return std::nullopt;
    }
    found.aviationUpdateAvailable = aviationUpdate.isSuccess() && aviationUpdate.value();
    auto askingCharts = m_repository.isChartsUpdateAvailable();
    Result<bool> chartsUpdate = co_await std::move(askingCharts);
    if (gone(self)) {
        co_return std::nullopt;
    }
    found.chartsUpdateAvailable = chartsUpdate.isSuccess() && chartsUpdate.value();
    try {
        auto fetching = m_plates.fetchManifest();
        found.platesManifest = co_await std::move(fetching);
        if (gone(self)) {
            co_return std::nullopt;
        }
        auto reading = m_plates.getDownloadedBundles();
        found.plateBundles = co_await std::move(reading);
    } catch (const std::exception& e) {
        dataLog(QStringLiteral("plates currency refresh failed: ") + dataErrorText(e));
        found.plateBundles.reset();
    }
    if (gone(self)) {
        co_return std::nullopt;
    }
    auto fetchingVersions = m_updates.fetchAvailableVersions();
    found.versions = co_await std::move(fetchingVersions);
    if (gone(self)) {
        co_return std::nullopt;
    }
    co_return found;
}

bool DataUpdateCheck::offersNewPreRelease(const std::optional<AvailableVersionsInfo>& versions, const std::optional<QString>& pendingVersion,
                                          const QDateTime& now)
{
    if (!versions) {
        return false;
    }
    for (const VersionSummary& v : versions->prereleaseVersions(now)) {
        if (!pendingVersion || v.version != *pendingVersion) {
            return true;
        }
    }
    return false;
}

QCoro::Task<DataActivationOutcome> DataUpdateCheck::activatePending()
{
    QPointer<DataUpdateCheck> self = this;
    DataActivationOutcome outcome;
    try {
        auto activating = m_repository.activatePendingData(QStringLiteral("aviation"));
        Result<void> result = co_await std::move(activating);
        if (gone(self)) {
            co_return DataActivationOutcome{};
        }
        if (!result.isSuccess()) {
            outcome.kind = DataActivationOutcome::Kind::failed;
            outcome.message = result.failure().message();
            co_return outcome;
        }
    } catch (const std::exception& ex) {
        if (gone(self)) {
            co_return DataActivationOutcome{};
        }
        outcome.kind = DataActivationOutcome::Kind::failed;
        outcome.message = QStringLiteral("Failed to activate pending data: ") + dataErrorText(ex);
        co_return outcome;
    }
    auto reading = m_repository.getInstalledData();
    Result<InstalledData> record = co_await std::move(reading);
    if (gone(self)) {
        co_return DataActivationOutcome{};
    }
    outcome.kind = DataActivationOutcome::Kind::activated;
    if (record.isSuccess()) {
        outcome.installed = record.value();
    }
    co_return outcome;
}

QString DataUpdateCheck::autoSyncLabel(DownloadType kind)
{
    return kind == DownloadType::fboData ? QStringLiteral("FBO") : QStringLiteral("Registry");
}

QCoro::Task<bool> DataUpdateCheck::serverDiffers(DownloadType kind, std::function<std::optional<QString>()> installed)
{
    QPointer<DataUpdateCheck> self = this;
    const QString label = autoSyncLabel(kind);
    try {
        DataDownloadService& downloads = m_updates.downloadService();
        auto fetching = kind == DownloadType::fboData ? downloads.getLatestFboVersion() : downloads.getLatestRegistryVersion();
        std::optional<QString> server = co_await std::move(fetching);
        if (gone(self)) {
            co_return false;
        }
        if (!server) {
            dataLog(label + QStringLiteral(" auto-sync — could not fetch server version"));
            co_return false;
        }
        const std::optional<QString> version = installed();
        dataLog(label + QStringLiteral(" auto-sync — server: ") + *server + QStringLiteral(", installed: ") +
                version.value_or(QStringLiteral("none")));
        co_return !version || *version != *server;
    } catch (const std::exception& e) {
        dataLog(label + QStringLiteral(" auto-sync error: ") + dataErrorText(e));
    }
    co_return false;
}

} // namespace qm
