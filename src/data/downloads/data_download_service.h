#pragma once

#include "core/utils/clock.h"
#include "domain/downloads/chart_manifest.h"
#include "domain/downloads/data_manifest.h"
#include "domain/downloads/download_progress.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace qm {

struct HttpResponse;

// A download that failed: a status other than 200, a digest that does not match.
class DataDownloadException : public std::runtime_error {
public:
    explicit DataDownloadException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The network and file layer of the data downloads: the version files and manifests on the data
// host, streamed downloads with a running SHA-256, the gunzip of the aviation database, and the
// "aviation_data" folder with one "v" + version folder per kept cycle. Holds its own HTTP client.
class DataDownloadService {
public:
    // dataHost: the data host's address (no trailing "/"); appDataDirectory: the root of
    // "aviation_data" and "charts"; tempDirectory: where "download_" files are kept while they
    // transfer.
    DataDownloadService(QString dataHost, QString appDataDirectory, QString tempDirectory, Clock& clock);
    ~DataDownloadService();
    DataDownloadService(const DataDownloadService&) = delete;
    DataDownloadService& operator=(const DataDownloadService&) = delete;

    const QString& dataHost() const { return m_dataHost; }
    // Ends every request and transfer on its way at once, each with its error (see abortRequests).
    void abortRequests();
    // Where the files of a manifest without "download_base_url" are; "/data-v" + version follows.
    QString releaseDownloadBase() const;

    // --- Folders (created when missing) ---
    QString getDataDirectory() const;
    QString getChartsDirectory() const;
    // Throws UnsafePathError when "v" + version is not one plain path component.
    QString getVersionedDataDirectory(const QString& version) const;
    // Versions of the "v…" folders, greatest first (plain text order).
    QStringList listInstalledVersions() const;
    // Removes a version's folder on a worker thread. Throws UnsafePathError as above.
    QCoro::Task<void> deleteVersionedData(QString version);

    // --- Catalogue; none on any failure ---
    QCoro::Task<std::optional<QString>> getLatestVersion();
    QCoro::Task<std::optional<QString>> getLatestFboVersion();
    QCoro::Task<std::optional<QString>> getLatestRegistryVersion();
    QCoro::Task<std::optional<QString>> getLatestChartsVersion();
    QCoro::Task<std::optional<DataManifest>> fetchDataManifest(QString version);
    QCoro::Task<std::optional<DataManifest>> fetchLatestDataManifest();
    QCoro::Task<std::optional<ChartManifest>> fetchChartsManifest();
    QCoro::Task<std::optional<QJsonObject>> fetchFboManifest();
    QCoro::Task<std::optional<QJsonObject>> fetchRegistryManifest();

    // --- Downloads ---
    // Streams url into filePath, reporting each piece; the last report has isComplete. Throws
    // DataDownloadException ("Failed to download: " + status, or the checksum message, after which
    // the file is gone), NetworkException, or FileTransferError. A non-empty expected digest is
    // compared without regard to case. A listener that answers false stops it (no final report).
    QCoro::Task<void> downloadFile(QString filePath, QString expectedSha256, QString url, DownloadProgressSink sink);
    // Downloads a gzip file into a temporary file, then gunzips it on a worker into targetPath
    // (through targetPath + ".tmp"). Reports 0 to 0.8 "Downloading...", 0.85 "Decompressing...",
    // 0.95 "Installing...", 1.0 "Complete" with filePath; any failure is one -1.0 report. The
    // temporary file never outlives the call.
    QCoro::Task<void> downloadAndDecompressDatabase(QString targetPath, QString expectedSha256, QString url,
                                                    DownloadProgressSink sink);

    // The temporary directory this service downloads into.
    const QString& tempDirectory() const { return m_tempDirectory; }

private:
    QCoro::Task<HttpResponse> get(QString url);
    QCoro::Task<std::optional<QString>> versionFile(QString path);
    QCoro::Task<std::optional<QJsonObject>> jsonFile(QString path, QString what);

    QString m_dataHost;
    QString m_appDataDirectory;
    QString m_tempDirectory;
    Clock* m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    quint64 m_tempCounter = 0;
};

} // namespace qm
