#pragma once

#include "data/downloads/background_download_service.h"
#include "domain/downloads/chart_manifest.h"
#include "domain/plates/plates_manifest.h"
#include "presentation/downloads/download_type.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// How one large download is handed to the background downloader: where it comes from, where it
// goes, and the kind, digest and version its task carries, so a task that finishes after a
// restart is installed by what it was started as.
struct BackgroundDownloadPlan {
    QString fileName;
    QString displayName;
    QString subfolder;
    QString url;
    BackgroundDownloadService::StartOptions options;
    // The download status while it starts.
    QString startingStatus;
    // The failure message when the downloader starts no task.
    QString refusedMessage;
    QString startedLog;

    // A chart kind of the manifest, or none (with `missing` told) where the manifest lacks it.
    static std::optional<BackgroundDownloadPlan> chart(const ChartManifest& manifest, DownloadType kind, const QString& dataHost,
                                                       QString* missing);
    // Terrain, the FBO directory or the aircraft registry; `manifest` (FBO, registry) gives the
    // digest and the version, which also keeps a cache from answering an older file.
    static BackgroundDownloadPlan database(DownloadType kind, const QString& dataHost, const std::optional<QJsonObject>& manifest);
    static BackgroundDownloadPlan platesBundle(const PlatesManifest& manifest, const PlatesBundleInfo& bundle, const QString& state,
                                               QString url, QString fileName);
};

} // namespace qm
