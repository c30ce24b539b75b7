#include "data/downloads/background_download_service.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/path_component.h"
#include "domain/common/json_text_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace qm {

namespace {

const QString& backgroundLog()
{
    static const QString source = QStringLiteral("BackgroundDownloadService");
    return source;
}

void backgroundDebug(const QString& text) { AppLogger::debug(backgroundLog(), text); }

BackgroundDownloadType downloadTypeFromKind(const QString& kind)
{
    return enumFromStored<BackgroundDownloadType>(kind).value_or(BackgroundDownloadType::simple);
}

QString percentText(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'); }

} // namespace

const QString& BackgroundDownloadService::pendingExtractionsKey()
{
    static const QString key = QStringLiteral("pending_plate_extractions");
    return key;
}

BackgroundDownloadService::BackgroundDownloadService(BackgroundDownloader& downloader, PreferencesStore& preferences, Clock& clock,
                                                     QString appDataDirectory, QObject* parent)
    : QObject(parent), m_downloader(&downloader), m_preferences(&preferences), m_clock(&clock),
      m_appDataDirectory(std::move(appDataDirectory))
{
}

BackgroundDownloadStatus BackgroundDownloadService::mapStatus(DownloaderTaskStatus status)
{
    switch (status) {
    case DownloaderTaskStatus::enqueued: return BackgroundDownloadStatus::pending;
    case DownloaderTaskStatus::running: return BackgroundDownloadStatus::downloading;
    case DownloaderTaskStatus::complete: return BackgroundDownloadStatus::complete;
    case DownloaderTaskStatus::notFound: return BackgroundDownloadStatus::failed;
    case DownloaderTaskStatus::failed: return BackgroundDownloadStatus::failed;
    case DownloaderTaskStatus::canceled: return BackgroundDownloadStatus::canceled;
    case DownloaderTaskStatus::waitingToRetry: return BackgroundDownloadStatus::downloading;
    case DownloaderTaskStatus::paused: return BackgroundDownloadStatus::paused;
    }
    return BackgroundDownloadStatus::failed;
}

QString BackgroundDownloadService::displayNameForFile(const QString& filename)
{
    if (filename.contains(QStringLiteral("vfr_sectionals"))) {
        return QStringLiteral("VFR Sectional Charts");
    }
    if (filename.contains(QStringLiteral("ifr_low"))) {
        return QStringLiteral("IFR Low Altitude Charts");
    }
    if (filename.contains(QStringLiteral("ifr_high"))) {
        return QStringLiteral("IFR High Altitude Charts");
    }
    if (filename.endsWith(QStringLiteral(".zip"))) {
        return QStringLiteral("Plates Bundle");
    }
    return QStringLiteral("Unknown Download");
}

BackgroundDownloadService::DownloadTask BackgroundDownloadService::taskFromRecord(const DownloaderTask& task)
{
    DownloadTask t;
    t.taskId = task.taskId;
    t.displayName = task.displayName.isEmpty() ? displayNameForFile(task.filename) : task.displayName;
    t.savePath = task.filePath();
    t.downloadType = task.kind.isEmpty() ? (task.filename.endsWith(QStringLiteral(".zip")) ? BackgroundDownloadType::platesBundle
                                                                                           : BackgroundDownloadType::simple)
                                         : downloadTypeFromKind(task.kind);
    t.metadata = task.metadata;
    t.expectedSha256 = task.expectedSha256;
    return t;
}

QCoro::Task<void> BackgroundDownloadService::initialize()
{
    if (m_initialized || m_initializing) {
        co_return;
    }
    m_initializing = true;
    DownloaderConfig config;
    config.runInForeground = true;
    config.checkAvailableSpace = false;
    config.running = {QStringLiteral("Downloading {displayName}"), QStringLiteral("Quillmarsh is downloading aviation data")};
    config.complete = {QStringLiteral("Download complete"), QStringLiteral("{displayName} has been downloaded")};
    config.error = {QStringLiteral("Download failed"), QStringLiteral("{displayName} could not be downloaded")};
    config.paused = {QStringLiteral("Download paused"), QStringLiteral("{displayName} download is paused")};
    m_downloader->configure(config);
    connect(m_downloader, &BackgroundDownloader::statusUpdate, this, &BackgroundDownloadService::handleStatusUpdate);
    connect(m_downloader, &BackgroundDownloader::progressUpdate, this, &BackgroundDownloadService::handleProgressUpdate);

    std::vector<QString> toResume;
    for (const DownloaderTaskRecord& record : m_downloader->allTaskRecords()) {
        if (record.status == DownloaderTaskStatus::complete) {
            backgroundDebug(QStringLiteral("Found completed task from previous session: ") + record.task.taskId + QStringLiteral(" - ") +
                            record.task.filename);
        } else if (!isFinalDownloaderStatus(record.status)) {
            // Tracked again with what it started with, so its reports carry its name, kind,
            // metadata and digest.
            m_tasks[record.task.taskId] = taskFromRecord(record.task);
            toResume.push_back(record.task.taskId);
        }
    }
    m_initialized = true;
    m_initializing = false;
    backgroundDebug(QStringLiteral("Initialized"));
    for (const QString& id : toResume) {
        backgroundDebug(QStringLiteral("Resuming task from previous session: ") + id);
        if (!m_downloader->resume(id)) {
            backgroundDebug(QStringLiteral("Could not resume task ") + id);
        }
    }
}

void BackgroundDownloadService::publish(const DownloadTask& task, double progress, BackgroundDownloadStatus status)
{
    Q_EMIT this->progress(BackgroundDownloadProgress{task.taskId, task.displayName, progress, status, task.savePath,
                                                     task.downloadType, task.metadata, task.expectedSha256});
}

void BackgroundDownloadService::handleProgressUpdate(const QString& taskId, double fraction)
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end()) {
        backgroundDebug(QStringLiteral("Received update for unknown task: ") + taskId);
        return;
    }
    backgroundDebug(QStringLiteral("Task ") + it->second.displayName + QStringLiteral(" - progress: ") + percentText(fraction));
    publish(it->second, fraction, BackgroundDownloadStatus::downloading);
}

void BackgroundDownloadService::handleStatusUpdate(const QString& taskId, DownloaderTaskStatus status)
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end()) {
        backgroundDebug(QStringLiteral("Received update for unknown task: ") + taskId);
        return;
    }
    backgroundDebug(QStringLiteral("Task ") + it->second.displayName + QStringLiteral(" - status: ") + enumToString(status));
    const BackgroundDownloadStatus mapped = mapStatus(status);
    const DownloadTask task = it->second;
    if (isFinalDownloaderStatus(status)) {
        m_tasks.erase(it);
        m_reportedFinal.insert(taskId);
    }
    publish(task, mapped == BackgroundDownloadStatus::complete ? 1.0 : 0.0, mapped);
}

QCoro::Task<std::optional<QString>> BackgroundDownloadService::startDownload(QString fileName, QString displayName, QString subfolder,
                                                                              QString url, StartOptions options)
{
    if (!m_initialized) {
        backgroundDebug(QStringLiteral("Not initialized!"));
        co_return std::nullopt;
    }
    QString taskId;
    try {
        // Names from a manifest must stay inside their folder.
        requirePlainPathComponent(fileName, QStringLiteral("file name"));
        requirePlainPathComponent(subfolder, QStringLiteral("folder"));
        const QString folder = QDir(m_appDataDirectory).filePath(subfolder);
        if (!QDir().mkpath(folder)) {
            throw UnsafePathError(QStringLiteral("Cannot create ") + folder);
        }
        const QString savePath = QDir(folder).filePath(fileName);
        backgroundDebug(QStringLiteral("Starting download"));
        backgroundDebug(QStringLiteral("  URL: ") + url);
        backgroundDebug(QStringLiteral("  Save to: ") + savePath);
        backgroundDebug(QStringLiteral("  Type: ") + enumToString(options.downloadType));
        if (options.expectedSizeBytes) {
            backgroundDebug(QStringLiteral("  Expected size: ") +
                            QString::number(static_cast<double>(*options.expectedSizeBytes) / 1024.0 / 1024.0, 'f', 1) +
                            QStringLiteral(" MB"));
        }
        DownloaderTask task;
        task.taskId = m_downloader->newTaskId();
        task.url = url;
        task.directory = folder;
        task.filename = fileName;
        task.displayName = displayName;
        task.kind = storedText(options.downloadType);
        task.metadata = options.metadata;
        task.expectedSha256 = options.expectedSha256;
        task.expectedSize = options.expectedSizeBytes;
        task.retries = 3;
        taskId = task.taskId;
        m_tasks[taskId] = taskFromRecord(task);
        if (options.downloadType == BackgroundDownloadType::platesBundle && options.metadata) {
            auto saving = savePendingExtraction(taskId, savePath, *options.metadata);
            co_await std::move(saving);
        }
        for (const DownloaderTask& held : m_downloader->allTasks()) {
            if (held.url == url && held.taskId != taskId) {
                backgroundDebug(QStringLiteral("Cancelling duplicate native task ") + held.taskId +
                                QStringLiteral(" for the same URL before enqueueing ") + taskId);
                auto cancelling = m_downloader->cancelTaskWithId(held.taskId);
                co_await std::move(cancelling);
            }
        }
        if (m_downloader->enqueue(task)) {
            backgroundDebug(QStringLiteral("Task enqueued: ") + taskId);
            co_return taskId;
        }
        backgroundDebug(QStringLiteral("Failed to enqueue task"));
        m_tasks.erase(taskId);
        auto removing = removePendingExtraction(taskId);
        co_await std::move(removing);
        co_return std::nullopt;
    } catch (const std::exception& e) {
        backgroundDebug(QStringLiteral("Failed to start download: ") + QString::fromUtf8(e.what()));
        if (!taskId.isEmpty()) {
            m_tasks.erase(taskId);
        }
    }
    co_return std::nullopt;
}

QCoro::Task<void> BackgroundDownloadService::reconcileAfterResume()
{
    backgroundDebug(QStringLiteral("reconcileAfterResume called, %1 tracked tasks").arg(m_tasks.size()));
    const std::vector<DownloaderTaskRecord> records = m_downloader->allTaskRecords();
    backgroundDebug(QStringLiteral("Found %1 tasks in database").arg(records.size()));
    for (const DownloaderTaskRecord& record : records) {
        const QString& id = record.task.taskId;
        const auto it = m_tasks.find(id);
        if (it != m_tasks.end()) {
            backgroundDebug(QStringLiteral("Tracked task ") + it->second.displayName + QStringLiteral(" - status: ") +
                            enumToString(record.status) + QStringLiteral(", progress: ") + percentText(record.progress));
            const DownloadTask task = it->second;
            if (record.status == DownloaderTaskStatus::complete || record.status == DownloaderTaskStatus::failed ||
                record.status == DownloaderTaskStatus::canceled) {
                m_tasks.erase(it);
                m_reportedFinal.insert(id);
            }
            publish(task, record.progress, mapStatus(record.status));
        } else if (record.status == DownloaderTaskStatus::complete && !m_reportedFinal.contains(id)) {
            backgroundDebug(QStringLiteral("Found untracked completed task: ") + id + QStringLiteral(" - ") + record.task.filename);
            m_reportedFinal.insert(id);
            publish(taskFromRecord(record.task), 1.0, BackgroundDownloadStatus::complete);
        }
    }
    co_return;
}

QCoro::Task<void> BackgroundDownloadService::savePendingExtraction(QString taskId, QString zipPath, QJsonObject metadata)
{
    auto locking = m_extractions.lock();
    auto lock = co_await locking;
    QStringList list = m_preferences->getStringList(pendingExtractionsKey()).value_or(QStringList());
    JsonTextWriter writer;
    writer.beginObject();
    writer.key(u"taskId").value(taskId);
    writer.key(u"zipPath").value(zipPath);
    writer.endObject();
    // The metadata object is spliced in before "timestamp" to keep the key order.
    QString text = writer.text();
    text.chop(1);
    text += QStringLiteral(",\"metadata\":") + QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
    JsonTextWriter stamp;
    stamp.beginObject().key(u"timestamp").value(IsoDateTime::format(m_clock->now().toLocalTime())).endObject();
    text += QLatin1Char(',') + stamp.text().mid(1);
    list.append(text);
    auto saving = m_preferences->setStringListOffThread(pendingExtractionsKey(), list);
    if (!co_await std::move(saving)) {
        throw std::runtime_error("Could not save pending plate extraction");
    }
    backgroundDebug(QStringLiteral("Saved pending extraction for ") + taskId);
}

QCoro::Task<void> BackgroundDownloadService::removePendingExtraction(QString taskId)
{
    auto locking = m_extractions.lock();
    auto lock = co_await locking;
    const QStringList list = m_preferences->getStringList(pendingExtractionsKey()).value_or(QStringList());
    QStringList kept;
    for (const QString& entry : list) {
        const QJsonDocument doc = QJsonDocument::fromJson(entry.toUtf8());
        if (doc.isObject() && doc.object().value(QStringLiteral("taskId")).toString() == taskId) {
            continue;
        }
        kept.append(entry);
    }
    auto saving = m_preferences->setStringListOffThread(pendingExtractionsKey(), kept);
    co_await std::move(saving);
}

QCoro::Task<std::vector<PendingExtraction>> BackgroundDownloadService::getPendingExtractions()
{
    std::vector<PendingExtraction> found;
    QStringList missing;
    {
        auto locking = m_extractions.lock();
        auto lock = co_await locking;
        const QStringList list = m_preferences->getStringList(pendingExtractionsKey()).value_or(QStringList());
        for (const QString& entry : list) {
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(entry.toUtf8(), &parseError);
            const QJsonObject object = doc.object();
            const QJsonValue zip = object.value(QStringLiteral("zipPath"));
            const QJsonValue id = object.value(QStringLiteral("taskId"));
            const QJsonValue metadata = object.value(QStringLiteral("metadata"));
            const QJsonValue timestamp = object.value(QStringLiteral("timestamp"));
            if (!doc.isObject() || !zip.isString() || !id.isString() || !metadata.isObject() || !timestamp.isString() ||
                !IsoDateTime::parse(timestamp.toString())) {
                backgroundDebug(QStringLiteral("Error parsing pending extraction: ") +
                                (doc.isObject() ? QStringLiteral("missing or ill-typed key") : parseError.errorString()));
                continue;
            }
            if (!QFileInfo::exists(zip.toString())) {
                missing.append(id.toString());
                continue;
            }
            found.push_back(PendingExtraction{id.toString(), zip.toString(), metadata.toObject()});
        }
    }
    for (const QString& id : missing) {
        auto removing = removePendingExtraction(id);
        co_await std::move(removing);
    }
    backgroundDebug(QStringLiteral("Found %1 pending extractions").arg(found.size()));
    co_return found;
}

QCoro::Task<void> BackgroundDownloadService::markExtractionComplete(QString taskId)
{
    auto removing = removePendingExtraction(taskId);
    co_await std::move(removing);
    backgroundDebug(QStringLiteral("Marked extraction complete for ") + taskId);
}

QCoro::Task<void> BackgroundDownloadService::cancelDownload(QString taskId)
{
    auto cancelling = m_downloader->cancelTaskWithId(taskId);
    co_await std::move(cancelling);
    m_tasks.erase(taskId);
    auto removing = removePendingExtraction(taskId);
    co_await std::move(removing);
    // The owner asked for it: there is nothing left to install.
    m_downloader->deleteRecord(taskId);
}

void BackgroundDownloadService::markTaskHandled(const QString& taskId) { m_downloader->deleteRecord(taskId); }

void BackgroundDownloadService::dispose() { backgroundDebug(QStringLiteral("dispose() called (no-op for singleton)")); }

} // namespace qm
