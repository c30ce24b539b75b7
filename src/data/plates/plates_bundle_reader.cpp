/*
 * Unpacks a plates bundle into a temporary folder and turns its index into plate records. A budget
 * worked out from the listed size and the free disk space limits the unpacking twice: first
 * against the sizes the archive declares, then against the bytes that really come out. The index
 * is handed back in memory instead of being written, ready to be parsed once the target folder is
 * known. Names unfit for use as paths are noted in the skipped list and passed over, while damage
 * and failed reads or writes throw PlatesInstallError.
 */
#include "data/plates/plates_bundle_reader.h"

#include "core/utils/path_component.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <limits>

namespace qm {
namespace {

constexpr qint64 kPlatesIndexMaxBytes = 64LL * 1024 * 1024;

// The archive entry's path below the temporary folder, or empty when it would leave it.
QString plainEntryPath(const QString& name)
{
    // A leading slash makes a path absolute, and on Windows a backslash separates folders and a
    // colon marks a drive, so "/a.pdf", "a\b.pdf" and "C:a.pdf" are refused. Splitting drops empty
    // parts: "a//b.pdf" becomes "a/b.pdf" if isPlainPathComponent accepts both parts.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))) {
        return {};
    }
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return {};
    }
    for (const QString& part : parts) {
        if (!isPlainPathComponent(part)) {
            return {};
        }
    }
    return parts.join(QLatin1Char('/'));
}

// What a bundle may write: plate PDFs barely compress, so a bundle that unpacks to many times its
// listed size is a bomb, not plates.
constexpr qint64 kPlatesExpansionFactor = 4;
constexpr qint64 kPlatesExpansionMargin = 16LL * 1024 * 1024;
// Left free on the disk after unpacking, for the index and everything else the app writes.
constexpr qint64 kPlatesDiskReserve = 64LL * 1024 * 1024;

} // namespace

QString PlatesBundleReader::sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PlatesInstallError(QStringLiteral("Cannot read ") + QFileInfo(path).fileName());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads from the device piece by piece, so a large bundle is not loaded into memory.
    // The result is 64 lower-case hex digits, which matters to a caller comparing text.
    if (!hash.addData(&file)) {
        throw PlatesInstallError(QStringLiteral("Cannot read ") + QFileInfo(path).fileName());
    }
    return QString::fromLatin1(hash.result().toHex());
}

PlatesBundleReader::Budget PlatesBundleReader::budgetFor(const PlatesBundleInfo& bundle, const QString& platesDir)
{
    Budget budget;
    budget.listedBytes = bundle.sizeBytes;
    // The listed size is range-checked when read, so this cannot overflow.
    budget.maxBytes = bundle.sizeBytes * kPlatesExpansionFactor + kPlatesExpansionMargin;
    QStorageInfo storage(platesDir);
    storage.refresh();
    // Where the volume cannot be queried, the free space is set equal to maxBytes and so sets no
    // limit of its own. With less than the reserve available the value is negative, and then even
    // an entry of zero bytes is over the bound.
    budget.freeBytes = storage.isValid() ? storage.bytesAvailable() - kPlatesDiskReserve : budget.maxBytes;
    return budget;
}

namespace {

[[noreturn]] void refuseUnpacked(const QString& what, qint64 bytes, const PlatesBundleReader::Budget& budget)
{
    // The disk is blamed only when it is the tighter limit. With 416 MiB allowed and 200 MiB free,
    // an entry of 300 MiB reports missing space; with 1000 MiB free, one of 500 MiB is refused as
    // too large for its bundle.
    if (bytes > budget.freeBytes && budget.freeBytes < budget.maxBytes) {
        throw PlatesInstallError(QStringLiteral("Not enough free space to unpack the plates: %1 needs more than the %2 free")
                                     .arg(what, formatPlatesSize(std::max<qint64>(budget.freeBytes, 0), true)));
    }
    throw PlatesInstallError(QStringLiteral("The plates bundle is refused: %1 unpacks to more than %2, past what a bundle of %3 can hold")
                                 .arg(what, formatPlatesSize(std::min(budget.maxBytes, std::max<qint64>(budget.freeBytes, 0)), true),
                                      formatPlatesSize(budget.listedBytes, true)));
}

// Checks the sizes the archive declares before anything is written.
void checkDeclaredSizes(QuaZip& zip, const PlatesBundleReader::Budget& budget)
{
    // The tighter of the two limits; unpack computes the same bound for the bytes it counts.
    const qint64 bound = std::min(budget.maxBytes, budget.freeBytes);
    qint64 total = 0;
    for (const QuaZipFileInfo64& info : zip.getFileInfoList64()) {
        // The declared size is an unsigned 64-bit number. Capping it first keeps the cast from
        // giving a negative value, which would pass the comparison with bound.
        const qint64 size = static_cast<qint64>(std::min<quint64>(info.uncompressedSize, quint64(std::numeric_limits<qint64>::max() / 2)));
        if (size > bound) {
            refuseUnpacked(QStringLiteral("entry ") + info.name, size, budget);
        }
        total += size;
        if (total > bound) {
            refuseUnpacked(QStringLiteral("the archive"), total, budget);
        }
    }
}

} // namespace

std::optional<QByteArray> PlatesBundleReader::unpack(const QString& zipPath, const QString& tmpDir, QStringList& skipped, const Budget& budget)
{
    QDir tmp(tmpDir);
    // Deletes everything below tmpDir, so that leftovers of an earlier run do not mix with this
    // bundle's files. The caller must pass a folder that holds nothing else of value.
    if (tmp.exists() && !tmp.removeRecursively()) {
        throw PlatesInstallError(QStringLiteral("Cannot clear ") + tmp.dirName());
    }
    if (!QDir().mkpath(tmpDir)) {
        throw PlatesInstallError(QStringLiteral("Cannot create ") + tmp.dirName());
    }
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        throw PlatesInstallError(QStringLiteral("Not a readable ZIP archive (error %1)").arg(zip.getZipError()));
    }
    // Turns an oversized archive away before any entry is written. The declared sizes are only
    // claims, so the loop below counts the real bytes as well.
    checkDeclaredSizes(zip, budget);
    const qint64 bound = std::min(budget.maxBytes, budget.freeBytes);
    // Runs across all the plate entries, not per entry. The index is left out of it and has its
    // own limit.
    qint64 written = 0;
    std::optional<QByteArray> index;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/'))) {
            continue;
        }
        QuaZipFile entry(&zip);
        // Only an index.json at the top of the archive is the index; one inside a folder is
        // unpacked like any other entry.
        if (name == QStringLiteral("index.json")) {
            if (!entry.open(QIODevice::ReadOnly)) {
                throw PlatesInstallError(QStringLiteral("Cannot read index.json"));
            }
            QByteArray bytes;
            while (!entry.atEnd()) {
                const qint64 n = entry.read(buffer.data(), buffer.size());
                if (n < 0) {
                    throw PlatesInstallError(QStringLiteral("Cannot read index.json"));
                }
                if (n == 0) {
                    break;
                }
                bytes.append(buffer.constData(), n);
                // Checked after each block, so the array exceeds the limit by at most one 64 KiB
                // block before the throw.
                if (bytes.size() > kPlatesIndexMaxBytes) {
                    throw PlatesInstallError(QStringLiteral("index.json is too large"));
                }
            }
            entry.close();
            // The checksum of an entry read to its end is compared when it is closed, so the error
            // has to be asked for after close, here and for the plate entries below.
            if (entry.getZipError() != UNZ_OK) {
                throw PlatesInstallError(QStringLiteral("index.json is damaged"));
            }
            index = bytes;
            continue;
        }
        const QString relative = plainEntryPath(name);
        if (relative.isEmpty()) {
            // A name that is refused costs only that entry; the rest of the bundle is still
            // unpacked.
            skipped.append(QStringLiteral("archive entry ") + name);
            continue;
        }
        const QString target = tmp.filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            throw PlatesInstallError(QStringLiteral("Cannot create the folder of ") + relative);
        }
        if (!entry.open(QIODevice::ReadOnly)) {
            throw PlatesInstallError(QStringLiteral("Cannot read ") + relative);
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw PlatesInstallError(QStringLiteral("Cannot write ") + relative);
        }
        for (;;) {
            const qint64 n = entry.read(buffer.data(), buffer.size());
            if (n < 0) {
                throw PlatesInstallError(QStringLiteral("Cannot read ") + relative);
            }
            if (n == 0) {
                break;
            }
            written += n;
            // Tested before the block is written, so the files never receive more than bound bytes
            // in total.
            if (written > bound) {
                refuseUnpacked(QStringLiteral("entry ") + name, written, budget);
            }
            if (out.write(buffer.constData(), n) != n) {
                throw PlatesInstallError(QStringLiteral("Cannot write ") + relative);
            }
        }
        entry.close();
        if (entry.getZipError() != UNZ_OK) {
            throw PlatesInstallError(QStringLiteral("Damaged archive entry ") + relative);
        }
        out.close();
    }
    // The loop ends alike at the last entry and on a failure to reach the next one; only the error
    // code tells the two apart.
    if (zip.getZipError() != UNZ_OK) {
        throw PlatesInstallError(QStringLiteral("Damaged ZIP archive (error %1)").arg(zip.getZipError()));
    }
    // Stays nullopt when the archive had no index, from which platesFromIndex makes an empty list.
    return index;
}

namespace {

std::optional<QString> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    // A value of another type counts as absent: a runway given as the number 16 yields nullopt,
    // not "16".
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

std::vector<Plate> PlatesBundleReader::platesFromIndex(const std::optional<QByteArray>& bytes, const QString& state, const QString& stateDir,
                                  QStringList& skipped)
{
    std::vector<Plate> plates;
    if (!bytes) {
        return plates;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    // Broken JSON throws, but an object without an airports object just gives no plates. Further
    // down the same line is drawn: a missing plates array is passed over, while an airport or
    // plate that is not an object fails the index.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw PlatesInstallError(QStringLiteral("index.json is not a JSON object"));
    }
    const QJsonValue airports = doc.object().value(QStringLiteral("airports"));
    if (!airports.isObject()) {
        return plates;
    }
    const QJsonObject byAirport = airports.toObject();
    for (auto it = byAirport.begin(); it != byAirport.end(); ++it) {
        if (!it.value().isObject()) {
            throw PlatesInstallError(QStringLiteral("index.json: airport ") + it.key() + QStringLiteral(" is not an object"));
        }
        // The airport key becomes a folder name in pdfPath, so it has to pass the same test as the
        // names in the archive.
        if (!isPlainPathComponent(it.key())) {
            skipped.append(QStringLiteral("airport ") + it.key());
            continue;
        }
        const QJsonValue list = it.value().toObject().value(QStringLiteral("plates"));
        if (!list.isArray()) {
            continue;
        }
        for (const QJsonValue& item : list.toArray()) {
            if (!item.isObject()) {
                throw PlatesInstallError(QStringLiteral("index.json: a plate of ") + it.key() + QStringLiteral(" is not an object"));
            }
            const QJsonObject p = item.toObject();
            const QJsonValue pdf = p.value(QStringLiteral("pdf_name"));
            if (!pdf.isString()) {
                throw PlatesInstallError(QStringLiteral("index.json: a plate of ") + it.key() + QStringLiteral(" has no pdf_name"));
            }
            const QString pdfName = pdf.toString();
            // Checked for the same reason: pdfName is the last part of the path built below.
            if (!isPlainPathComponent(pdfName)) {
                skipped.append(QStringLiteral("pdf_name ") + pdfName);
                continue;
            }
            Plate plate;
            // The file name stands in for a missing id or name. An empty string in the index is a
            // string and is kept as it is.
            plate.id = optionalText(p, QStringLiteral("id")).value_or(pdfName);
            plate.airportId = it.key();
            plate.state = state;
            plate.name = optionalText(p, QStringLiteral("name")).value_or(pdfName);
            plate.type = PlateTypeExtension::fromCode(optionalText(p, QStringLiteral("type")).value_or(QStringLiteral("OTHER")));
            plate.pdfName = pdfName;
            // Put together from the names alone, without looking at the disk: airport "ABC" and
            // "x.pdf" give ABC/x.pdf below stateDir, with the platform's separators.
            plate.pdfPath = QDir::toNativeSeparators(QDir(QDir(stateDir).filePath(it.key())).filePath(pdfName));
            plate.runway = optionalText(p, QStringLiteral("runway"));
            plate.amendment = optionalText(p, QStringLiteral("amendment"));
            plates.push_back(std::move(plate));
        }
    }
    return plates;
}

} // namespace qm
