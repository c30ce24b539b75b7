/*
 * Keeps flight-service answers on disk, one JSON file and one PDF per route, under a name worked
 * out from the two airports. Saving makes the folder, writes the file whole and then prunes that
 * kind; loading works out the same name again and hands back what it finds. The objects hold only
 * the base path and the clock, so the folder itself is the shared state. Helpers report trouble by
 * throwing, and the public load and save methods catch it, log it and answer with a miss.
 */
#include "data/filing/fss_briefing_cache.h"

#include "core/log/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace qm {

namespace {

const QString kFssCacheLog = QStringLiteral("FssBriefingCache");

// Throws on failure, so callers need a try block. QSaveFile writes to a temporary file and puts it
// in place of the target only at commit, so leaving early by a throw keeps the older file.
void fssWriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    if (file.write(bytes) != bytes.size()) {
        // The text is taken before cancelWriting, so it describes the failed write. A short write
        // counts as a failure too.
        const QString error = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(error.toStdString());
    }
    if (!file.commit()) {
        throw std::runtime_error(file.errorString().toStdString());
    }
}

} // namespace

FssBriefingCache::FssBriefingCache(QString baseDirectory, const Clock& clock) : m_base(std::move(baseDirectory)), m_clock(&clock) {}

QString FssBriefingCache::folder() const { return QDir(m_base).filePath(QStringLiteral("fss_briefings")); }

// The route becomes the file's identity: "kjfk" and "k-lax" give "KJFK_KLAX", the same as "KJFK"
// and "KLAX", so both spellings share one file. Separators and dots are dropped, which keeps the
// name inside the folder.
QString FssBriefingCache::cleanedRoute(const QString& departure, const QString& destination)
{
    static const QRegularExpression outside(QStringLiteral("[^A-Z0-9_]"));
    // Upper-casing has to come before the removal, or lower-case letters would be thrown away.
    return (departure + QLatin1Char('_') + destination).toUpper().remove(outside);
}

QString FssBriefingCache::fileName(const QString& departure, const QString& destination)
{
    return QStringLiteral("fss_") + cleanedRoute(departure, destination) + QStringLiteral(".json");
}

QString FssBriefingCache::ensureFolder() const
{
    const QString path = folder();
    // mkpath also succeeds when the folder is there already, so each save can call this.
    if (!QDir().mkpath(path)) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    return path;
}

std::optional<CachedFssBriefing> FssBriefingCache::load(const QString& departure, const QString& destination) const
{
    try {
        const QString path = QDir(folder()).filePath(fileName(departure, destination));
        QFile file(path);
        if (!file.exists()) {
            // A route not saved yet is an ordinary miss and is not logged, unlike an unreadable or
            // broken file.
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError) {
            throw std::runtime_error(error.errorString().toStdString());
        }
        if (!document.isObject()) {
            throw std::runtime_error("not a JSON object");
        }
        const QJsonObject object = document.object();
        const QJsonValue received = object.value(QLatin1String("receivedAt"));
        const QJsonValue response = object.value(QLatin1String("response"));
        const QDateTime receivedAt = QDateTime::fromString(received.toString(), Qt::ISODateWithMs);
        // toString gives an empty string for a value that is not a string, and that parses to an
        // invalid time. Well-formed JSON with a missing or wrong field is a quiet miss.
        if (!received.isString() || !receivedAt.isValid() || !response.isObject()) {
            return std::nullopt;
        }
        return CachedFssBriefing{response.toObject(), receivedAt.toUTC()};
    } catch (const std::exception& e) {
        AppLogger::debug(kFssCacheLog, QStringLiteral("FssBriefingCache load failed: ") + QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

void FssBriefingCache::save(const QString& departure, const QString& destination, const QJsonObject& response) const
{
    try {
        const QString dir = ensureFolder();
        QJsonObject object;
        object.insert(QStringLiteral("receivedAt"), m_clock->now().toUTC().toString(Qt::ISODateWithMs));
        object.insert(QStringLiteral("response"), response);
        fssWriteWhole(QDir(dir).filePath(fileName(departure, destination)), QJsonDocument(object).toJson(QJsonDocument::Compact));
        // Pruning follows the write, so the new file counts towards the limit. A failed write
        // throws first, and then no older file is removed.
        prune(dir, QStringLiteral(".json"));
    } catch (const std::exception& e) {
        AppLogger::debug(kFssCacheLog, QStringLiteral("FssBriefingCache save failed: ") + QString::fromStdString(e.what()));
    }
}

std::optional<QString> FssBriefingCache::savePdf(const QString& departure, const QString& destination, const QByteArray& bytes) const
{
    try {
        const QString dir = ensureFolder();
        QString name = fileName(departure, destination);
        // Cuts the five characters of ".json", so "fss_KJFK_KLAX.json" becomes "fss_KJFK_KLAX.pdf"
        // and both kinds share the route's stem.
        name.chop(5);
        const QString path = QDir(dir).filePath(name + QStringLiteral(".pdf"));
        fssWriteWhole(path, bytes);
        prune(dir, QStringLiteral(".pdf"));
        return path;
    } catch (const std::exception& e) {
        AppLogger::debug(kFssCacheLog, QStringLiteral("FssBriefingCache savePdf failed: ") + QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

// Answers with a path, not the bytes; the PDF is not opened here. It carries no receivedAt of its
// own, so the file's modification time serves as the time of saving.
std::optional<CachedFssPdf> FssBriefingCache::loadPdf(const QString& departure, const QString& destination) const
{
    try {
        QString name = fileName(departure, destination);
        name.chop(5);
        const QFileInfo info(QDir(folder()).filePath(name + QStringLiteral(".pdf")));
        if (!info.exists()) {
            return std::nullopt;
        }
        if (!info.isFile() || !info.isReadable()) {
            throw std::runtime_error("not a readable file");
        }
        return CachedFssPdf{info.absoluteFilePath(), info.lastModified().toUTC()};
    } catch (const std::exception& e) {
        AppLogger::debug(kFssCacheLog, QStringLiteral("FssBriefingCache loadPdf failed: ") + QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

int FssBriefingCache::adoptFilesFrom(const QString& oldBaseDirectory) const
{
    const QDir old(QDir(oldBaseDirectory).filePath(QStringLiteral("fss_briefings")));
    // If both paths lead to the same folder there is nothing to move, and each file would only
    // find its own name taken.
    if (!old.exists() || QDir(old.absolutePath()) == QDir(folder())) {
        return 0;
    }
    int moved = 0;
    try {
        const QDir dir(ensureFolder());
        for (const QFileInfo& info : old.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            const QString target = dir.filePath(info.fileName());
            if (QFileInfo::exists(target)) {
                AppLogger::debug(kFssCacheLog, QStringLiteral("FssBriefingCache kept ") + info.absoluteFilePath() +
                                                   QStringLiteral(": the new folder holds one of that name"));
                continue;
            }
            // QFile::rename copies across volumes and never replaces a file.
            if (QFile::rename(info.absoluteFilePath(), target)) {
                ++moved;
            } else {
                AppLogger::debug(kFssCacheLog, QStringLiteral("FssBriefingCache could not move ") + info.absoluteFilePath());
            }
        }
        // rmdir removes only an empty folder, so files that were kept or could not be moved stay
        // where they are.
        QDir().rmdir(old.absolutePath());
    } catch (const std::exception& e) {
        AppLogger::debug(kFssCacheLog, QStringLiteral("FssBriefingCache move failed: ") + QString::fromStdString(e.what()));
    }
    // Also reached after an exception, with the count of files moved up to then.
    return moved;
}

// Counts one extension at a time, so PDFs do not push out JSON briefings.
void FssBriefingCache::prune(const QString& dir, const QString& extension) const
{
    QFileInfoList files;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (info.fileName().endsWith(extension)) {
            files.append(info);
        }
    }
    if (files.size() <= kMaxFilesPerKind) {
        return;
    }
    // Newest first by modification time. With 12 files, indexes 10 and 11 are the oldest two, and
    // the loop below removes them.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    for (qsizetype i = kMaxFilesPerKind; i < files.size(); ++i) {
        // A file that cannot go is left; the next one is still tried.
        QFile::remove(files.at(i).absoluteFilePath());
    }
}

} // namespace qm
