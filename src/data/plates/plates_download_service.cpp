/*
 * Turns a downloaded ZIP of plates into an installed state: a folder of PDFs plus the rows that
 * point at them. extractZipBundle drives the install: it unpacks into a temporary folder beside
 * the live one, swaps the two, then replaces the rows through m_plates and hands over to
 * fetchGeorefs for the optional transforms. File work goes to workers that capture their data by
 * value, while the coroutine itself makes the database calls and reports to the sink. Steps fail
 * by throwing, and the outer catch turns that into a single -1 report. fetchGeorefs logs its own
 * errors instead, so the plates stay installed without it.
 */
#include "data/plates/plates_download_service.h"

#include "data/plates/plates_bundle_reader.h"

#include "core/log/app_logger.h"
#include "core/utils/path_component.h"
#include "core/utils/run_in_worker.h"
#include "platform/network/http_request.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>


#include <stdexcept>

namespace qm {
namespace {

const QString& platesDlLog()
{
    static const QString name = QStringLiteral("PlatesDownload");
    return name;
}

// PlatesInstallError stores its message through toStdString, which is UTF-8, so decoding it as
// UTF-8 brings back accented paths unchanged.
QString platesErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Copies the files under one folder to the same relative places under another, creating parent
// folders as it meets them; empty folders are not carried over. The first failed copy ends it with
// false and leaves the files copied so far in place.
bool copyTreeInto(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        // With from ending in "TX_tmp", the file "TX_tmp/KAUS/a.pdf" has the relative path
        // "KAUS/a.pdf" and lands in "TX/KAUS/a.pdf" when to ends in "TX".
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so a file left over from the old folder has to go
        // first.
        QFile::remove(target);
        if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// Puts the unpacked folder in place of the state's folder; an old folder that cannot be removed
// is set aside as "<STATE>_old".
void swapStateFolder(const QString& tmpDir, const QString& targetDir, const QString& oldDir, const QString& state)
{
    QDir target(targetDir);
    if (target.exists() && !target.removeRecursively()) {
        QDir old(oldDir);
        // A rename does not replace an existing folder, so one set aside by an earlier install is
        // cleared before the name is used again.
        if (old.exists()) {
            old.removeRecursively();
        }
        QDir().rename(targetDir, oldDir);
    }
    // Both folders share a parent, so a rename is normally enough and moves no file contents. It
    // fails while targetDir still exists, and the files are then copied over what is there.
    if (!QDir().rename(tmpDir, targetDir)) {
        QDir().mkpath(targetDir);
        if (!copyTreeInto(tmpDir, targetDir)) {
            throw PlatesInstallError(QStringLiteral("Cannot move the plates into ") + QDir(targetDir).dirName());
        }
        // Needed only after copying; a successful rename leaves no temporary folder behind.
        QDir(tmpDir).removeRecursively();
    }
}

} // namespace

// Only the address of the clock is kept, so it must outlive the service. The data host is put
// directly before paths that begin with a slash, so it should not end in one.
PlatesDownloadService::PlatesDownloadService(QString dataHost, QString appDataDirectory, std::unique_ptr<PlatesLocalDataSource> plates,
                                             Clock& clock)
    : m_dataHost(std::move(dataHost)), m_appDataDirectory(std::move(appDataDirectory)), m_plates(std::move(plates)), m_clock(&clock)
{
}

// Defined here, where QNetworkAccessManager is a complete type; the header only declares it, and
// the unique_ptr needs the full type to delete it.
PlatesDownloadService::~PlatesDownloadService() = default;

// Makes the client on first use. A QNetworkAccessManager belongs to the thread that creates it, so
// call this only from the thread that sends the requests, never from a worker.
QNetworkAccessManager& PlatesDownloadService::network()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
    }
    return *m_network;
}

void PlatesDownloadService::close() { m_network.reset(); }

QCoro::Task<std::optional<PlatesManifest>> PlatesDownloadService::fetchManifest()
{
    try {
        QNetworkRequest request{QUrl(m_dataHost + QStringLiteral("/quillmarsh-data/plates/plates-manifest.json"))};
        auto sending = sendHttpRequest(network(), *m_clock, QByteArrayLiteral("GET"), request, {}, 10'000);
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200) {
            AppLogger::debug(platesDlLog(), QStringLiteral("Failed to fetch plates manifest: ") + QString::number(response.status));
            co_return std::nullopt;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
        // Valid JSON may also be an array, so the absence of a parse error is not enough. The
        // throw leads to the catch below, which logs it and falls through to the empty answer.
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            throw std::runtime_error("manifest is not a JSON object");
        }
        std::optional<PlatesManifest> manifest = PlatesManifest::fromJson(doc.object());
        co_return manifest;
    } catch (const std::exception& e) {
        AppLogger::debug(platesDlLog(), QStringLiteral("Error fetching plates manifest: ") + platesErrorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<PlateStateBundle>> PlatesDownloadService::getDownloadedBundles()
{
    auto reading = m_plates->getDownloadedBundles();
    std::vector<PlateStateBundle> bundles = co_await std::move(reading);
    co_return bundles;
}

// Creates the folder on each call although it is const, so callers can build paths below it at
// once. The result of mkpath is not checked; a failure shows up when something is written there.
QString PlatesDownloadService::getPlatesDirectory() const
{
    const QString dir = QDir(m_appDataDirectory).filePath(QStringLiteral("plates"));
    QDir().mkpath(dir);
    return dir;
}

QString PlatesDownloadService::getFilename(const PlatesManifest& manifest, const QString& state)
{
    const PlatesBundleInfo* bundle = manifest.bundle(state);
    return bundle ? bundle->filename : state + QStringLiteral("_plates.zip");
}

// The version is percent-encoded so that its characters cannot break the query: "7 b&c" becomes
// "7%20b%26c". A new version also changes the address, so a reply cached for the old one does not
// match it.
QString PlatesDownloadService::getDownloadUrl(const PlatesManifest& manifest, const QString& state) const
{
    const PlatesBundleInfo* bundle = manifest.bundle(state);
    if (!bundle) {
        return {};
    }
    return m_dataHost + QStringLiteral("/quillmarsh-data/plates/bundles/") + bundle->filename + QStringLiteral("?v=") +
           QString::fromUtf8(QUrl::toPercentEncoding(manifest.version));
}

// The arguments are taken by value because the coroutine outlives the caller's expression across
// its suspensions. The order matters: the live folder is untouched until the archive has been
// checked, unpacked and its index read, and the bundle row is written only after the plates are
// stored.
QCoro::Task<void> PlatesDownloadService::extractZipBundle(PlatesManifest manifest, QString state, QString zipPath, PlateProgressSink sink)
{
    // Passes on the sink's answer; each caller returns at once when it is false.
    auto report = [&sink](double progress, const QString& status) {
        return sink(PlateDownloadProgress{progress, status, std::nullopt, false});
    };
    // The sink's answer is ignored here, since the install ends after an error anyway.
    auto fail = [&sink](const QString& error) { sink(PlateDownloadProgress{-1.0, std::nullopt, error, false}); };

    // Must come before any path is built: the state becomes a folder name, and swapStateFolder
    // removes that folder recursively.
    if (!isPlainPathComponent(state)) {
        fail(QStringLiteral("Refused state code \"") + state + QStringLiteral("\": not a plain folder name"));
        co_return;
    }
    const PlatesBundleInfo* found = manifest.bundle(state);
    if (!found) {
        fail(QStringLiteral("Bundle info not found for state: ") + state);
        co_return;
    }
    const PlatesBundleInfo bundle = *found;
    const QString platesDir = getPlatesDirectory();
    // For "TX" the three siblings are "TX", "TX_tmp" and "TX_old"; keeping them in one parent lets
    // the swap work by renaming.
    const QString targetDir = QDir(platesDir).filePath(state);
    const QString tmpDir = QDir(platesDir).filePath(state + QStringLiteral("_tmp"));
    const QString oldDir = QDir(platesDir).filePath(state + QStringLiteral("_old"));

    try {
        if (!report(0.65, QStringLiteral("Extracting plates..."))) {
            co_return;
        }
        if (!QFileInfo::exists(zipPath)) {
            fail(QStringLiteral("ZIP file not found: ") + zipPath);
            co_return;
        }
        // sha256OfFile answers lower-case hexadecimal, so the manifest's digest is brought to the
        // same form before comparing: " AB12" becomes "ab12". An empty digest skips the hashing.
        const QString expected = bundle.sha256.trimmed().toLower();
        if (!expected.isEmpty()) {
            auto hashing = runInWorker([zipPath] { return PlatesBundleReader::sha256OfFile(zipPath); });
            const QString actual = co_await std::move(hashing);
            if (actual != expected) {
                // The mismatched file is deleted so that the next attempt cannot pick it up again.
                auto removing = runInWorker([zipPath] { QFile::remove(zipPath); });
                co_await std::move(removing);
                fail(QStringLiteral("Checksum mismatch for ") + state + QStringLiteral(" plates (expected ") + expected.left(8) +
                     QStringLiteral("…, got ") + actual.left(8) + QStringLiteral("…) — download will retry."));
                co_return;
            }
        }
        // The budget is worked out while the lambda is being built, before the worker starts
        // writing.
        auto unpacking = runInWorker([zipPath, tmpDir, state, targetDir, budget = PlatesBundleReader::budgetFor(bundle, platesDir)] {
            try {
                QStringList skipped;
                const std::optional<QByteArray> index = PlatesBundleReader::unpack(zipPath, tmpDir, skipped, budget);
                // The rows are given targetDir, not tmpDir, because the swap below moves the files
                // there before the rows are stored.
                std::vector<Plate> found = PlatesBundleReader::platesFromIndex(index, state, targetDir, skipped);
                return std::pair{std::move(found), skipped};
            } catch (...) {
                // Nothing half-written stays behind.
                QDir(tmpDir).removeRecursively();
                throw;
            }
        });
        auto [plates, skipped] = co_await std::move(unpacking);
        // Skipped names are only logged; the remaining plates are still installed.
        for (const QString& name : skipped) {
            AppLogger::warning(platesDlLog(), QStringLiteral("Skipped a name that would leave the plates folder: ") + name);
        }
        auto swapping = runInWorker([tmpDir, targetDir, oldDir, state] { swapStateFolder(tmpDir, targetDir, oldDir, state); });
        co_await std::move(swapping);

        if (!report(0.85, QStringLiteral("Indexing plates..."))) {
            co_return;
        }
        if (!report(0.9, QStringLiteral("Saving to database..."))) {
            co_return;
        }
        AppLogger::debug(platesDlLog(), QStringLiteral("Saving %1 plates for %2").arg(plates.size()).arg(state));
        // The index may yield no plates, and front() on an empty vector is undefined.
        if (!plates.empty()) {
            AppLogger::debug(platesDlLog(), QStringLiteral("First plate - airport=") + plates.front().airportId + QStringLiteral(", name=") +
                                                plates.front().name);
        }
        // The georeferences go first: a plate id used again must not keep an old transform.
        try {
            // The data source finds a state's georeferences through its plate rows, so this must
            // run before those rows are deleted; afterwards it would match nothing.
            auto deletingGeorefs = m_plates->deleteGeorefForState(state);
            co_await std::move(deletingGeorefs);
            auto deleting = m_plates->deletePlatesForState(state);
            co_await std::move(deleting);
            AppLogger::debug(platesDlLog(), QStringLiteral("Deleted existing plates for ") + state);
        } catch (const std::exception& e) {
            // A failed delete does not end the install, as insertPlates replaces rows that have
            // the same key.
            AppLogger::debug(platesDlLog(), QStringLiteral("Error deleting plates: ") + platesErrorText(e));
        }
        // Taken before the vector is moved into insertPlates, since its size cannot be relied on
        // afterwards.
        const int plateCount = static_cast<int>(plates.size());
        try {
            auto inserting = m_plates->insertPlates(std::move(plates));
            co_await std::move(inserting);
        } catch (const std::exception& e) {
            AppLogger::debug(platesDlLog(), QStringLiteral("Error inserting plates: ") + platesErrorText(e));
            // Rethrown so that the outer catch reports it and no bundle row is written for plates
            // that were not stored.
            throw;
        }
        AppLogger::debug(platesDlLog(), QStringLiteral("Inserted %1 plates for %2").arg(plateCount).arg(state));

        PlateStateBundle row;
        row.state = state;
        row.version = manifest.version;
        row.downloadedAt = m_clock->now().toLocalTime();
        row.checksum = bundle.sha256;
        row.airportCount = bundle.airportCount;
        // Counts the rows taken from the index, so skipped entries are left out, while
        // airportCount and sizeBytes repeat what the manifest says.
        row.plateCount = plateCount;
        row.sizeBytes = bundle.sizeBytes;
        auto savingBundle = m_plates->insertBundle(row);
        co_await std::move(savingBundle);

        // A ZIP that is already gone counts as deleted; only one that exists and cannot be removed
        // is an error.
        auto removingZip = runInWorker([zipPath] { return !QFile::exists(zipPath) || QFile::remove(zipPath); });
        if (!co_await std::move(removingZip)) {
            throw PlatesInstallError(QStringLiteral("Cannot delete the downloaded ZIP ") + zipPath);
        }
        AppLogger::debug(platesDlLog(), QStringLiteral("Deleted ZIP file: ") + zipPath);

        // fetchGeorefs dereferences georefUrl and georefBaseUrl without testing them, so this
        // condition has to stay in front of the call.
        if (bundle.hasGeoref() && manifest.georefBaseUrl) {
            bool stopped = false;
            auto georefs = fetchGeorefs(manifest, bundle, state, sink, stopped);
            co_await std::move(georefs);
            // Only a refusal by the sink sets stopped, and the install then ends without the final
            // report. A failed georeference download leaves it false and the install still
            // completes.
            if (stopped) {
                co_return;
            }
        }
    } catch (const std::exception& e) {
        AppLogger::debug(platesDlLog(), QStringLiteral("Error extracting state bundle: ") + platesErrorText(e));
        fail(platesErrorText(e));
        co_return;
    }
    sink(PlateDownloadProgress{1.0, QStringLiteral("Complete"), std::nullopt, true});
}

// The reference parameters point into the caller's coroutine frame, so the task must be awaited
// there before that frame ends, as extractZipBundle does.
QCoro::Task<void> PlatesDownloadService::fetchGeorefs(const PlatesManifest& manifest, const PlatesBundleInfo& bundle, QString state,
                                                      const PlateProgressSink& sink, bool& stopped)
{
    if (!sink(PlateDownloadProgress{0.92, QStringLiteral("Downloading georef data..."), std::nullopt, false})) {
        stopped = true;
        co_return;
    }
    try {
        QString path = *bundle.georefUrl;
        if (path.startsWith(QStringLiteral("georef/"))) {
            // Drops the seven characters of "georef/", so "georef/TX.json" is requested as
            // "TX.json" directly below the base address.
            path = path.mid(7);
        }
        QNetworkRequest request{QUrl(*manifest.georefBaseUrl + QLatin1Char('/') + path)};
        auto sending = sendHttpRequest(network(), *m_clock, QByteArrayLiteral("GET"), request, {}, 30'000);
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200) {
            AppLogger::debug(platesDlLog(), QStringLiteral("Failed to download georef: ") + QString::number(response.status));
            co_return;
        }
        // Read once, outside the worker, so all records of this download carry the same time and
        // the clock is not used from another thread.
        const QDateTime createdAt = m_clock->now().toLocalTime();
        auto parsing = runInWorker([body = response.body, createdAt] {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                throw PlatesInstallError(QStringLiteral("georef file is not a JSON object"));
            }
            std::vector<PlateGeoref> out;
            // A missing or mistyped "plates" value reads as an empty object and gives no records
            // rather than an error.
            const QJsonObject plates = doc.object().value(QStringLiteral("plates")).toObject();
            for (auto it = plates.begin(); it != plates.end(); ++it) {
                const QJsonObject r = it.value().toObject();
                // Reads a required value. A missing key or a number written as text, such as "1.5"
                // in quotes, throws and rejects the whole file, before any stored georeference is
                // deleted.
                auto number = [&](const char* key) {
                    const QJsonValue v = r.value(QLatin1String(key));
                    if (!v.isDouble()) {
                        throw PlatesInstallError(QStringLiteral("georef of ") + it.key() + QStringLiteral(": missing ") + QLatin1String(key));
                    }
                    return v.toDouble();
                };
                PlateGeoref g;
                // The JSON key is the plate's id and is kept as written, because the index matches
                // plate ids exactly.
                g.plateId = it.key();
                g.a = number("a");
                g.b = number("b");
                g.c = number("c");
                g.d = number("d");
                g.e = number("e");
                g.f = number("f");
                g.pdfWidthPts = number("pdf_width_pts");
                g.pdfHeightPts = number("pdf_height_pts");
                // The error and the control point count are optional: without a number the field
                // keeps its default.
                if (r.value(QStringLiteral("rms_error_nm")).isDouble()) {
                    g.rmsErrorNm = r.value(QStringLiteral("rms_error_nm")).toDouble();
                }
                if (r.value(QStringLiteral("control_points")).isDouble()) {
                    g.controlPointCount = r.value(QStringLiteral("control_points")).toInt();
                }
                g.createdAt = createdAt;
                out.push_back(std::move(g));
            }
            return out;
        });
        std::vector<PlateGeoref> georefs = co_await std::move(parsing);
        if (!sink(PlateDownloadProgress{0.95, QStringLiteral("Saving georef data..."), std::nullopt, false})) {
            stopped = true;
            co_return;
        }
        // Deleting first removes the transforms of plates that the new file no longer lists; the
        // insert alone would replace only those it does list.
        auto deleting = m_plates->deleteGeorefForState(state);
        co_await std::move(deleting);
        const auto count = georefs.size();
        auto inserting = m_plates->insertGeorefs(std::move(georefs));
        co_await std::move(inserting);
        AppLogger::debug(platesDlLog(), QStringLiteral("Saved %1 georef records for %2").arg(count).arg(state));
    } catch (const std::exception& e) {
        // The error ends here, so the caller goes on to report the install as complete.
        AppLogger::debug(platesDlLog(), QStringLiteral("Error downloading georef: ") + platesErrorText(e));
    }
}

QCoro::Task<void> PlatesDownloadService::deleteStateBundle(QString state)
{
    // Comes before any row or file is touched, since the state names the folder that is removed
    // below.
    requirePlainPathComponent(state, QStringLiteral("state code"));
    // Georeferences are looked up through the plate rows, so they go before them. The folder goes
    // last: a database error on the way leaves the PDFs in place for the rows that remain.
    auto georefs = m_plates->deleteGeorefForState(state);
    co_await std::move(georefs);
    auto plates = m_plates->deletePlatesForState(state);
    co_await std::move(plates);
    auto bundle = m_plates->deleteBundle(state);
    co_await std::move(bundle);
    const QString dir = QDir(getPlatesDirectory()).filePath(state);
    auto removing = runInWorker([dir, state] {
        QDir folder(dir);
        // A folder that does not exist counts as removed, so a state without files can still be
        // deleted.
        if (!folder.exists() || folder.removeRecursively()) {
            return;
        }
        // The recursive removal did not succeed, so each file is tried by itself and one that
        // resists does not hold up the others. The second removal then clears the emptied folders.
        QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile::remove(it.next());
        }
        QDir(dir).removeRecursively();
    });
    co_await std::move(removing);
}

} // namespace qm
