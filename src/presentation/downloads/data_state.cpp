#include "presentation/downloads/data_state.h"

#include <cmath>

namespace qm {

bool DataState::isTypeQueued(DownloadType type, const std::optional<QString>& stateCode) const
{
    if (type == currentDownload) {
        if (type != DownloadType::platesState) {
            return true;
        }
        if (stateCode == currentDownloadState) {
            return true;
        }
    }
    for (const QueuedDownload& entry : downloadQueue) {
        if (entry.type == type && (type != DownloadType::platesState || entry.stateCode == stateCode)) {
            return true;
        }
    }
    return false;
}

bool DataState::isPlatesStateQueued(const QString& state) const
{
    for (const QueuedDownload& entry : downloadQueue) {
        if (entry.type == DownloadType::platesState && entry.stateCode == state) {
            return true;
        }
    }
    return false;
}

const PlateStateBundle* DataState::installedPlateBundle(const QString& state) const
{
    for (const PlateStateBundle& bundle : downloadedPlateBundles) {
        if (bundle.state == state) {
            return &bundle;
        }
    }
    return nullptr;
}

QStringList DataState::downloadedPlateStates() const
{
    QStringList out;
    for (const PlateStateBundle& bundle : downloadedPlateBundles) {
        out.append(bundle.state);
    }
    return out;
}

QStringList DataState::stalePlateStates() const
{
    QStringList out;
    if (!latestPlatesManifest) {
        return out;
    }
    for (const PlateStateBundle& bundle : downloadedPlateBundles) {
        const PlatesBundleInfo* info = latestPlatesManifest->bundle(bundle.state);
        if (!info) {
            continue;
        }
        const QString published = info->sha256.trimmed();
        const QString installed = bundle.checksum.trimmed();
        const bool stale = !published.isEmpty() && !installed.isEmpty()
                               ? published.compare(installed, Qt::CaseInsensitive) != 0
                               : bundle.version != latestPlatesManifest->version;
        if (stale && !out.contains(bundle.state)) {
            out.append(bundle.state);
        }
    }
    return out;
}

bool DataState::nothingInstalled() const
{
    const InstalledData& d = installedData;
    return !d.hasAviationData() && !d.vfrChartsVersion && !d.activeVfrCharts && !d.ifrLowChartsVersion &&
           !d.activeIfrLowCharts && !d.ifrHighChartsVersion && !d.activeIfrHighCharts && downloadedPlateBundles.empty();
}

bool DataState::anyUpdateAvailable() const { return aviationUpdateApplies() || chartsUpdateAvailable || platesUpdateAvailable(); }

QString DataState::formattedProgress() const
{
    const double percent = std::floor(downloadProgress * 100.0 + 0.5);
    return QString::number(percent, 'f', 0) + QLatin1Char('%');
}

std::vector<VersionSummary> DataState::prereleaseVersions(const QDateTime& now) const
{
    return availableVersions ? availableVersions->prereleaseVersions(now) : std::vector<VersionSummary>{};
}

bool DataState::shouldShowUpdateBanner() const
{
    if (!aviationUpdateApplies() && !hasPreReleaseAvailable) {
        return false;
    }
    if (!latestDataManifest) {
        return false;
    }
    return dismissedBannerVersion != std::optional<QString>(latestDataManifest->version);
}

} // namespace qm
