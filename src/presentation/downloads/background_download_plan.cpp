#include "presentation/downloads/background_download_plan.h"

#include <QJsonValue>
#include <QUrl>

namespace qm {
namespace {

QJsonObject kindMetadata(DownloadType kind, const std::optional<QString>& version = std::nullopt)
{
    QJsonObject metadata{{QStringLiteral("kind"), enumName(kind)}};
    if (version && !version->isEmpty()) {
        metadata.insert(QStringLiteral("version"), *version);
    }
    return metadata;
}

} // namespace

std::optional<BackgroundDownloadPlan> BackgroundDownloadPlan::chart(const ChartManifest& manifest, DownloadType kind,
                                                                    const QString& dataHost, QString* missing)
{
    std::optional<DataFile> entry;
    QString logPrefix;
    switch (kind) {
    case DownloadType::vfrCharts:
        entry = manifest.vfrSectionals();
        *missing = QStringLiteral("VFR charts not available in manifest.");
        logPrefix = QStringLiteral("Started background download for VFR charts: ");
        break;
    case DownloadType::ifrLowCharts:
        entry = manifest.ifrLow();
        *missing = QStringLiteral("IFR Low charts not available in manifest.");
        logPrefix = QStringLiteral("Started background download for IFR Low charts: ");
        break;
    default:
        entry = manifest.ifrHigh();
        *missing = QStringLiteral("IFR High charts not available in manifest.");
        logPrefix = QStringLiteral("Started background download for IFR High charts: ");
        break;
    }
    if (!entry) {
        return std::nullopt;
    }
    BackgroundDownloadPlan plan;
    plan.fileName = entry->filename;
    plan.displayName = downloadTypeDisplayName(kind);
    plan.subfolder = QStringLiteral("charts_download");
    plan.url = dataHost + QStringLiteral("/quillmarsh-data/charts/") + entry->filename;
    plan.options.expectedSizeBytes = entry->sizeBytes;
    plan.options.metadata = kindMetadata(kind, manifest.version);
    plan.options.expectedSha256 = entry->sha256;
    plan.startingStatus = QStringLiteral("Starting background download...");
    plan.refusedMessage = QStringLiteral("Failed to start download");
    plan.startedLog = logPrefix;
    return plan;
}

BackgroundDownloadPlan BackgroundDownloadPlan::database(DownloadType kind, const QString& dataHost,
                                                        const std::optional<QJsonObject>& manifest)
{
    struct Facts {
        const char* starting;
        const char* failure;
        const char* folder;
        const char* file;
        const char* path;
        const char* log;
        const char* manifestEntry;
    };
    const Facts facts = kind == DownloadType::terrainData
                            ? Facts{"Starting terrain download...", "Failed to start terrain download", "terrain", "terrain.db.gz",
                                    "/quillmarsh-data/terrain/terrain.db.gz", "Started background download for terrain data: ", ""}
                        : kind == DownloadType::fboData
                            ? Facts{"Starting FBO data download...", "Failed to start FBO data download", "fbo", "fbo_latest.sqlite.gz",
                                    "/quillmarsh-data/fbo/fbo_latest.sqlite.gz", "Started background download for FBO data: ",
                                    "fbo_database"}
                            : Facts{"Starting aircraft registry download...", "Failed to start aircraft registry download", "registry",
                                    "registry_latest.sqlite.gz", "/quillmarsh-data/aircraft-registry/registry_latest.sqlite.gz",
                                    "Started background download for registry data: ", "registry"};
    BackgroundDownloadPlan plan;
    plan.fileName = QString::fromUtf8(facts.file);
    plan.displayName = downloadTypeDisplayName(kind);
    plan.subfolder = QString::fromUtf8(facts.folder);
    plan.url = dataHost + QString::fromUtf8(facts.path);
    plan.startingStatus = QString::fromUtf8(facts.starting);
    plan.refusedMessage = QString::fromUtf8(facts.failure);
    plan.startedLog = QString::fromUtf8(facts.log);
    std::optional<QString> version;
    if (kind != DownloadType::terrainData && manifest) {
        const QJsonValue digest = manifest->value(QStringLiteral("files"))
                                      .toObject()
                                      .value(QString::fromUtf8(facts.manifestEntry))
                                      .toObject()
                                      .value(QStringLiteral("sha256"));
        if (digest.isString()) {
            plan.options.expectedSha256 = digest.toString().trimmed();
        }
        const QJsonValue v = manifest->value(QStringLiteral("version"));
        if (v.isString()) {
            version = v.toString();
        }
    }
    if (version && !version->isEmpty()) {
        plan.url += QStringLiteral("?v=") + QString::fromUtf8(QUrl::toPercentEncoding(*version));
    }
    plan.options.metadata = kindMetadata(kind, version);
    return plan;
}

BackgroundDownloadPlan BackgroundDownloadPlan::platesBundle(const PlatesManifest& manifest, const PlatesBundleInfo& bundle,
                                                            const QString& state, QString url, QString fileName)
{
    BackgroundDownloadPlan plan;
    plan.fileName = std::move(fileName);
    plan.displayName = state + QStringLiteral(" Plates");
    plan.subfolder = QStringLiteral("plates_downloads");
    plan.url = std::move(url);
    plan.options.downloadType = BackgroundDownloadType::platesBundle;
    plan.options.expectedSizeBytes = bundle.sizeBytes;
    QJsonObject metadata = kindMetadata(DownloadType::platesState);
    metadata.insert(QStringLiteral("state"), state);
    metadata.insert(QStringLiteral("manifestVersion"), manifest.version);
    plan.options.metadata = metadata;
    plan.startingStatus = QStringLiteral("Starting background download...");
    plan.refusedMessage = QStringLiteral("Failed to start download");
    plan.startedLog = QStringLiteral("Started background download for plates: ");
    return plan;
}

} // namespace qm
