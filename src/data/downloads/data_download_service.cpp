#include "data/downloads/data_download_service.h"

#include "core/log/app_logger.h"
#include "core/utils/path_component.h"
#include "core/utils/run_in_worker.h"
#include "platform/downloader/file_transfer.h"
#include "platform/downloader/gunzip_file.h"
#include "platform/network/http_request.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <algorithm>

namespace qm {

namespace {

const QString& downloadServiceLog()
{
    static const QString source = QStringLiteral("DataDownloadService");
    return source;
}

QString dataDownloadPath(const QString& path) { return QStringLiteral("/quillmarsh-data") + path; }

QString ensureFolder(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

DataDownloadService::DataDownloadService(QString dataHost, QString appDataDirectory, QString tempDirectory, Clock& clock)
    : m_dataHost(std::move(dataHost)), m_appDataDirectory(std::move(appDataDirectory)), m_tempDirectory(std::move(tempDirectory)),
      m_clock(&clock), m_network(std::make_unique<QNetworkAccessManager>())
{
}

DataDownloadService::~DataDownloadService() = default;

QString DataDownloadService::releaseDownloadBase() const { return m_dataHost + dataDownloadPath(QStringLiteral("/aviation-data")); }

QString DataDownloadService::getDataDirectory() const { return ensureFolder(QDir(m_appDataDirectory).filePath(QStringLiteral("aviation_data"))); }

QString DataDownloadService::getChartsDirectory() const { return ensureFolder(QDir(m_appDataDirectory).filePath(QStringLiteral("charts"))); }

QString DataDownloadService::getVersionedDataDirectory(const QString& version) const
{
    const QString name = requirePlainPathComponent(QStringLiteral("v") + version, QStringLiteral("version folder"));
    return ensureFolder(QDir(getDataDirectory()).filePath(name));
}

QStringList DataDownloadService::listInstalledVersions() const
{
    const QDir dir(getDataDirectory());
    if (!dir.exists()) {
        return {};
    }
    QStringList versions;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QLatin1Char('v'))) {
            versions.append(name.mid(1));
        }
    }
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return b < a; });
    return versions;
}

QCoro::Task<void> DataDownloadService::deleteVersionedData(QString version)
{
    const QString path = getVersionedDataDirectory(version);
    auto removal = [path] {
        if (!QDir(path).removeRecursively()) {
            throw DataDownloadException(QStringLiteral("Could not delete ") + path);
        }
    };
    auto removing = runInWorker(std::move(removal));
    co_await std::move(removing);
    AppLogger::debug(downloadServiceLog(), QStringLiteral("Deleted version ") + version);
}

void DataDownloadService::abortRequests() { qm::abortRequests(*m_network); }

QCoro::Task<HttpResponse> DataDownloadService::get(QString url)
{
    QNetworkRequest request{QUrl(url)};
    auto sending = sendHttpRequest(*m_network, *m_clock, QByteArrayLiteral("GET"), request, {}, 10'000);
    co_return co_await std::move(sending);
}

QCoro::Task<std::optional<QString>> DataDownloadService::versionFile(QString path)
{
    try {
        auto getting = get(m_dataHost + dataDownloadPath(path));
        const HttpResponse response = co_await std::move(getting);
        if (response.status == 200) {
            co_return QString::fromUtf8(response.body).trimmed();
        }
    } catch (const std::exception&) {
        // A version that cannot be read is unknown; callers say so.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DataDownloadService::getLatestVersion()
{
    return versionFile(QStringLiteral("/aviation-data/LATEST_DATA_VERSION"));
}

QCoro::Task<std::optional<QString>> DataDownloadService::getLatestFboVersion()
{
    return versionFile(QStringLiteral("/fbo/LATEST_FBO_VERSION"));
}

QCoro::Task<std::optional<QString>> DataDownloadService::getLatestRegistryVersion()
{
    return versionFile(QStringLiteral("/aircraft-registry/LATEST_REGISTRY_VERSION"));
}

QCoro::Task<std::optional<QString>> DataDownloadService::getLatestChartsVersion()
{
    return versionFile(QStringLiteral("/charts/LATEST_CHARTS_VERSION"));
}

QCoro::Task<std::optional<DataManifest>> DataDownloadService::fetchDataManifest(QString version)
{
    try {
        // The version comes from the host and becomes part of an address and of a folder name.
        requirePlainPathComponent(QStringLiteral("v") + version, QStringLiteral("version"));
        auto getting = get(m_dataHost + dataDownloadPath(QStringLiteral("/aviation-data/data-v") + version + QStringLiteral("/data-manifest.json")));
        const HttpResponse response = co_await std::move(getting);
        if (response.status != 200) {
            co_return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
        if (!doc.isObject()) {
            throw DataDownloadException(QStringLiteral("manifest is not a JSON object: ") + parseError.errorString());
        }
        co_return DataManifest::fromJson(doc.object(), releaseDownloadBase());
    } catch (const std::exception& e) {
        AppLogger::warning(downloadServiceLog(), QStringLiteral("Error fetching data manifest: ") + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<DataManifest>> DataDownloadService::fetchLatestDataManifest()
{
    auto latest = getLatestVersion();
    const std::optional<QString> version = co_await std::move(latest);
    if (!version) {
        co_return std::nullopt;
    }
    auto fetching = fetchDataManifest(*version);
    co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<ChartManifest>> DataDownloadService::fetchChartsManifest()
{
    try {
        auto getting = get(m_dataHost + dataDownloadPath(QStringLiteral("/charts/charts-manifest.json")));
        const HttpResponse response = co_await std::move(getting);
        if (response.status != 200) {
            co_return std::nullopt;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (!doc.isObject()) {
            throw DataDownloadException(QStringLiteral("charts manifest is not a JSON object"));
        }
        co_return ChartManifest::fromJson(doc.object());
    } catch (const std::exception& e) {
        AppLogger::warning(downloadServiceLog(), QStringLiteral("Error fetching charts manifest: ") + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> DataDownloadService::jsonFile(QString path, QString what)
{
    try {
        auto getting = get(m_dataHost + dataDownloadPath(path));
        const HttpResponse response = co_await std::move(getting);
        if (response.status != 200) {
            co_return std::nullopt;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (!doc.isObject()) {
            throw DataDownloadException(what + QStringLiteral(" is not a JSON object"));
        }
        co_return doc.object();
    } catch (const std::exception& e) {
        AppLogger::warning(downloadServiceLog(), QStringLiteral("Error fetching ") + what + QStringLiteral(": ") + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> DataDownloadService::fetchFboManifest()
{
    return jsonFile(QStringLiteral("/fbo/fbo-manifest.json"), QStringLiteral("FBO manifest"));
}

QCoro::Task<std::optional<QJsonObject>> DataDownloadService::fetchRegistryManifest()
{
    return jsonFile(QStringLiteral("/aircraft-registry/manifest.json"), QStringLiteral("registry manifest"));
}

QCoro::Task<void> DataDownloadService::downloadFile(QString filePath, QString expectedSha256, QString url, DownloadProgressSink sink)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        throw DataDownloadException(QStringLiteral("Malformed download address"));
    }
    FileTransferRequest request;
    request.url = parsed;
    request.filePath = filePath;
    request.computeSha256 = true;
    request.onProgress = [&sink](qint64 received, qint64 total) {
        DownloadProgress p;
        p.progress = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
        p.bytesDownloaded = received;
        p.totalBytes = total;
        return sink(p);
    };
    auto transfer = transferToFile(*m_network, request);
    const FileTransferOutcome outcome = co_await std::move(transfer);
    if (outcome.aborted) {
        co_return;
    }
    if (outcome.status != 200) {
        throw DataDownloadException(QStringLiteral("Failed to download: ") + QString::number(outcome.status));
    }
    const QString digest = QString::fromLatin1(outcome.sha256);
    if (!expectedSha256.isEmpty() && digest != expectedSha256.toLower()) {
        auto removal = [filePath] { QFile::remove(filePath); };
        auto removing = runInWorker(std::move(removal));
        co_await std::move(removing);
        throw DataDownloadException(QStringLiteral("Checksum mismatch for ") + url + QStringLiteral(": expected ") + expectedSha256 +
                                    QStringLiteral(", got ") + digest + QStringLiteral(" — download corrupted, file discarded"));
    }
    DownloadProgress done;
    done.progress = 1.0;
    done.bytesDownloaded = outcome.received;
    done.totalBytes = outcome.total;
    done.filePath = filePath;
    done.isComplete = true;
    sink(done);
}

QCoro::Task<void> DataDownloadService::downloadAndDecompressDatabase(QString targetPath, QString expectedSha256, QString url,
                                                                     DownloadProgressSink sink)
{
    // Milliseconds alone can repeat when two downloads start together; the counter cannot.
    const QString tempPath = QDir(ensureFolder(m_tempDirectory))
                                 .filePath(QStringLiteral("download_%1_%2.gz").arg(m_clock->nowMs()).arg(++m_tempCounter));
    bool listening = true;
    auto report = [&](const DownloadProgress& p) {
        if (listening && !sink(p)) {
            listening = false;
        }
        return listening;
    };
    auto phase = [&](double progress, const QString& status) {
        DownloadProgress p;
        p.progress = progress;
        p.status = status;
        return report(p);
    };
    try {
        bool transferred = false;
        DownloadProgressSink inner = [&](const DownloadProgress& p) {
            DownloadProgress outer;
            outer.progress = p.progress * 0.8;
            outer.bytesDownloaded = p.bytesDownloaded;
            outer.totalBytes = p.totalBytes;
            outer.status = QStringLiteral("Downloading...");
            transferred = p.isComplete;
            return report(outer);
        };
        auto downloading = downloadFile(tempPath, expectedSha256, url, inner);
        co_await std::move(downloading);
        if (!listening || !transferred) {
            QFile::remove(tempPath);
            co_return;
        }
        if (!phase(0.85, QStringLiteral("Decompressing..."))) {
            QFile::remove(tempPath);
            co_return;
        }
        if (!QFileInfo::exists(tempPath)) {
            AppLogger::warning(downloadServiceLog(), QStringLiteral("Error: Downloaded file does not exist at ") + tempPath);
            report(DownloadProgress::failure(QStringLiteral("Download file not found")));
            co_return;
        }
        AppLogger::debug(downloadServiceLog(), QStringLiteral("Decompressing file: %1 bytes").arg(QFileInfo(tempPath).size()));
        QDir().mkpath(QFileInfo(targetPath).absolutePath());
        // Unlinking a file of hundreds of megabytes can take longer than a frame: the worker does it.
        auto gunzip = [tempPath, targetPath] {
            const qint64 written = gunzipFile(tempPath, targetPath);
            QFile::remove(tempPath);
            return written;
        };
        auto decompressing = runInWorker(std::move(gunzip));
        const qint64 written = co_await std::move(decompressing);
        AppLogger::debug(downloadServiceLog(),
                         QStringLiteral("Wrote database to: ") + targetPath + QStringLiteral(" (%1 bytes, streamed)").arg(written));
        if (!phase(0.95, QStringLiteral("Installing..."))) {
            co_return;
        }
        DownloadProgress done;
        done.progress = 1.0;
        done.status = QStringLiteral("Complete");
        done.filePath = targetPath;
        done.isComplete = true;
        report(done);
    } catch (const std::exception& e) {
        QFile::remove(tempPath);
        AppLogger::warning(downloadServiceLog(), QStringLiteral("Error in downloadAndDecompressDatabase: ") + errorText(e));
        report(DownloadProgress::failure(errorText(e)));
    }
}

} // namespace qm
