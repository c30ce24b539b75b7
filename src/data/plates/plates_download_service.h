#pragma once

#include "core/utils/clock.h"
#include "data/plates/plates_local_data_source.h"
#include "domain/plates/plates_manifest.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace qm {

// One report of a plates install: 0.65 to 1.0 while working, -1 with an error on failure.
struct PlateDownloadProgress {
    double progress = 0.0;
    std::optional<QString> status;
    std::optional<QString> error;
    bool isComplete = false;

    bool operator==(const PlateDownloadProgress&) const = default;
};

// Receives the reports of one install in order; answering false stops the install at that report.
using PlateProgressSink = std::function<bool(const PlateDownloadProgress&)>;

// Installs the plates bundle of one US state: checks the ZIP's digest, unpacks it beside the
// state's folder and swaps the folders, writes the plate rows, the bundle row and the state's
// georeferences into the plates index. Hashing, unpacking, the index and the folder work run on
// worker threads; only the database statements and the reports run on the calling thread. Also
// removes an installed state, and names a bundle's file and address on the data host.
class PlatesDownloadService {
public:
    // Plates go to "<appDataDirectory>/plates/<STATE>", the index is "<appDataDirectory>/plates.db".
    PlatesDownloadService(QString dataHost, QString appDataDirectory, std::unique_ptr<PlatesLocalDataSource> plates, Clock& clock);
    ~PlatesDownloadService();
    PlatesDownloadService(const PlatesDownloadService&) = delete;
    PlatesDownloadService& operator=(const PlatesDownloadService&) = delete;

    // The manifest, or none (logged) on any failure. Never throws.
    QCoro::Task<std::optional<PlatesManifest>> fetchManifest();
    // Ordered by state; errors of the index reach the caller.
    QCoro::Task<std::vector<PlateStateBundle>> getDownloadedBundles();
    // "plates" in the data directory, created when missing.
    QString getPlatesDirectory() const;

    // Installs the downloaded ZIP of the state, reporting 0.65, 0.85, 0.9, (0.92, 0.95), 1.0, or
    // one -1 report with the error. Every failure is reported, never thrown. A state code or an
    // entry of the archive that is not a plain name never reaches the disk.
    QCoro::Task<void> extractZipBundle(PlatesManifest manifest, QString state, QString zipPath, PlateProgressSink sink);
    // Removes the state's georeferences, plates and bundle row, then its folder. Database errors
    // reach the caller; folder failures are logged after a file-by-file attempt.
    QCoro::Task<void> deleteStateBundle(QString state);

    // The bundle's file name, or the code + "_plates.zip" when the manifest has no bundle for it.
    static QString getFilename(const PlatesManifest& manifest, const QString& state);
    // The bundle's address with "?v=" and the manifest's version, or "" without a bundle.
    QString getDownloadUrl(const PlatesManifest& manifest, const QString& state) const;

    // Drops the HTTP client; later fetches make a new one.
    void close();

private:
    QCoro::Task<void> fetchGeorefs(const PlatesManifest& manifest, const PlatesBundleInfo& bundle, QString state,
                                   const PlateProgressSink& sink, bool& stopped);
    QNetworkAccessManager& network();

    QString m_dataHost;
    QString m_appDataDirectory;
    std::unique_ptr<PlatesLocalDataSource> m_plates;
    Clock* m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace qm
