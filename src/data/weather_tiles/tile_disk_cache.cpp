/*
 * Keeps tile images in one folder, one file per URL, each behind an expiry that decides whether a
 * read is a hit. The free functions do the blocking file work on worker threads and touch no
 * member. The coroutines resolve the folder first, pass those functions copies of what they need,
 * and check the shared m_alive flag after a wait before they use a member again. Successful puts
 * count towards the next sweep, which clears dead files and then the oldest beyond the cap.
 * Failures end as a miss, an unstored tile or a debug line.
 */
#include "data/weather_tiles/tile_disk_cache.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <vector>

namespace qm {
namespace {

const QString kTileDiskCacheLog = QStringLiteral("TileDiskCache");

// Reads eight bytes without a length check, so callers test the header's size first.
qint64 tileExpiryOf(const char* header) { return qFromBigEndian<qint64>(header); }

// What one read of a tile file found.
struct TileFileRead {
    // Empty for every kind of miss: no file, unreadable, too short or expired.
    std::optional<QByteArray> image;
};

TileFileRead readTileFile(const QString& path, qint64 nowMs)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray header = file.read(TileDiskCache::kExpiryBytes);
    // A file of exactly 8 bytes has a whole header but nothing after it, which atEnd catches.
    if (header.size() < TileDiskCache::kExpiryBytes || file.atEnd()) {
        // Too short to hold an image: a miss, and the file stays for the trim to judge.
        return {};
    }
    // The expiry itself already counts as expired: with an expiry of 5000, a read at 4999 hits and
    // one at 5000 removes the file.
    if (nowMs < tileExpiryOf(header.constData())) {
        // The rest of the file is the image; read straight into its own buffer, never copied.
        QByteArray image = file.readAll();
        // readAll also returns an empty array when reading fails, so that is a miss too and the
        // file stays.
        if (image.isEmpty()) {
            return {};
        }
        return {std::move(image)};
    }
    // Closed before the removal, since some platforms refuse to delete an open file.
    file.close();
    QFile::remove(path);
    return {};
}

// On failure the reason is in error and the temporary is discarded, so an older file for the same
// URL stays as it was.
bool writeTileFile(const QString& path, qint64 expiryMs, const QByteArray& bytes, QString& error)
{
    char header[TileDiskCache::kExpiryBytes];
    qToBigEndian<qint64>(expiryMs, header);
    // A unique temporary beside the target, renamed over it when complete: a reader sees the old
    // file, the new one or none, never half of one, even with two writes of one URL at once.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // Header and image go out in one write, so a single size comparison covers both.
    QByteArray all;
    all.reserve(TileDiskCache::kExpiryBytes + bytes.size());
    all.append(header, TileDiskCache::kExpiryBytes);
    all.append(bytes);
    if (file.write(all) != all.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

struct TileSweepResult {
    int deleted = 0;
    // False when the path is not a folder, which tells a failed sweep from one that found nothing
    // to delete.
    bool listed = true;
};

TileSweepResult sweepTileFolder(const QString& directory, qint64 nowMs, int maxLive)
{
    TileSweepResult result;
    if (!QFileInfo(directory).isDir()) {
        result.listed = false;
        return result;
    }
    struct Live {
        QString path;
        qint64 modifiedMs;
    };
    std::vector<Live> live;
    // Plain files ending in ".tile" only: temporaries and strangers are never touched.
    QDirIterator it(directory, {QStringLiteral("*.tile")}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // The iterator's name filter ignores case, so the exact ending is tested again; links are
        // skipped because QDir::Files also lists links to files.
        if (!info.isFile() || info.isSymLink() || !path.endsWith(QLatin1String(".tile"))) {
            continue;
        }
        QFile file(path);
        // A file that cannot be opened can serve no read, so it goes as well; it counts only if
        // the removal worked.
        if (!file.open(QIODevice::ReadOnly)) {
            result.deleted += QFile::remove(path) ? 1 : 0;
            continue;
        }
        const QByteArray header = file.read(TileDiskCache::kExpiryBytes);
        file.close();
        if (header.size() == TileDiskCache::kExpiryBytes && nowMs < tileExpiryOf(header.constData())) {
            live.push_back({path, info.lastModified().toMSecsSinceEpoch()});
        } else {
            result.deleted += QFile::remove(path) ? 1 : 0;
        }
    }
    // With maxLive 4000 and 4003 live tiles, excess is 3 and the three with the oldest
    // modification times go.
    if (live.size() > static_cast<std::size_t>(maxLive)) {
        std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.modifiedMs < b.modifiedMs; });
        const std::size_t excess = live.size() - static_cast<std::size_t>(maxLive);
        for (std::size_t i = 0; i < excess; ++i) {
            result.deleted += QFile::remove(live[i].path) ? 1 : 0;
        }
    }
    return result;
}

} // namespace

// An empty cacheRoot leaves m_directory empty, which ensureDirectory treats as having no cache;
// joining it with the folder name would give a path relative to the working folder. Nothing
// touches the disk yet.
TileDiskCache::TileDiskCache(QString cacheRoot, Clock& clock, QObject* parent, int maxLiveTiles)
    : QObject(parent), m_clock(clock),
      m_directory(cacheRoot.isEmpty() ? QString() : QDir(cacheRoot).filePath(QStringLiteral("wx_tile_cache"))),
      m_maxLiveTiles(maxLiveTiles)
{
}

// Waiting coroutines hold their own reference to the flag, so they can still read it once the
// object is gone.
TileDiskCache::~TileDiskCache() { *m_alive = false; }

std::optional<qint64> TileDiskCache::maxAgeFrom(const std::optional<QString>& cacheControl)
{
    if (!cacheControl) {
        return std::nullopt;
    }
    const QString text = cacheControl->toLower();
    if (text.contains(QLatin1String("no-store")) || text.contains(QLatin1String("no-cache"))) {
        return std::nullopt;
    }
    // The hyphen keeps "s-maxage" from matching: "s-maxage=600, max-age=60" gives 60.
    static const QRegularExpression maxAge(QStringLiteral("max-age=(\\d+)"));
    const QRegularExpressionMatch match = maxAge.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 seconds = match.captured(1).toLongLong(&ok);
    if (!ok || seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

QString TileDiskCache::fileNameFor(const QString& url)
{
    // Tile URLs are plain ASCII; each character is taken as one byte.
    return QString::fromLatin1(QCryptographicHash::hash(url.toLatin1(), QCryptographicHash::Sha1).toHex()) + QStringLiteral(".tile");
}

// Calls may overlap before the first success; that is harmless, as mkpath also succeeds for a
// folder that already exists. After a success the flag spares later calls the worker.
QCoro::Task<bool> TileDiskCache::ensureDirectory()
{
    if (m_directoryReady) {
        co_return true;
    }
    if (m_directory.isEmpty()) {
        AppLogger::debug(kTileDiskCacheLog, QStringLiteral("unavailable: no cache folder"));
        co_return false;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const QString directory = m_directory;
    auto making = runInWorker([directory] { return QDir().mkpath(directory); });
    const bool made = co_await std::move(making);
    if (!*alive) {
        co_return false;
    }
    if (!made) {
        // Nothing is remembered: the next call tries again.
        AppLogger::debug(kTileDiskCacheLog, QStringLiteral("unavailable: cannot create the tile folder"));
        co_return false;
    }
    m_directoryReady = true;
    co_return true;
}

// The URL is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<std::optional<QByteArray>> TileDiskCache::get(QString url)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto resolving = ensureDirectory();
    const bool ready = co_await std::move(resolving);
    if (!*alive || !ready) {
        co_return std::nullopt;
    }
    const QString path = QDir(m_directory).filePath(fileNameFor(url));
    // The clock is read here so that the worker gets a plain number and m_clock stays off its
    // thread.
    const qint64 nowMs = m_clock.nowMs();
    auto reading = runInWorker([path, nowMs] { return readTileFile(path, nowMs); });
    // No m_alive check follows this wait, since only the local result is used.
    TileFileRead read = co_await std::move(reading);
    co_return std::move(read.image);
}

QCoro::Task<void> TileDiskCache::put(QString url, QByteArray bytes, qint64 lifetimeSeconds)
{
    if (lifetimeSeconds <= 0 || bytes.isEmpty()) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    auto resolving = ensureDirectory();
    const bool ready = co_await std::move(resolving);
    if (!*alive || !ready) {
        co_return;
    }
    const QString path = QDir(m_directory).filePath(fileNameFor(url));
    // Lifetimes near the top of 64 bits saturate rather than wrap into the past.
    const qint64 nowMs = m_clock.nowMs();
    const qint64 room = std::numeric_limits<qint64>::max() - nowMs;
    // Comparing in seconds means the multiplication is reached only when it cannot overflow. With
    // nowMs 1000000 and a lifetime of 60, the expiry is 1060000.
    const qint64 expiryMs = lifetimeSeconds > room / 1000 ? std::numeric_limits<qint64>::max() : nowMs + lifetimeSeconds * 1000;
    struct Written {
        bool ok = false;
        QString error;
    };
    auto writing = runInWorker([path, expiryMs, bytes = std::move(bytes)] {
        Written written;
        written.ok = writeTileFile(path, expiryMs, bytes, written.error);
        return written;
    });
    const Written written = co_await std::move(writing);
    if (!*alive) {
        co_return;
    }
    if (!written.ok) {
        AppLogger::debug(kTileDiskCacheLog, QStringLiteral("put failed: ") + written.error);
        co_return;
    }
    if (++m_putCount >= kSweepEveryPuts) {
        // Reset before the sweep starts, so puts that finish during it count towards the next one.
        m_putCount = 0;
        startSweep();
    }
}

// Lets the sweep run on without holding up the put: a QCoro task starts at once and keeps running
// after its Task object is destroyed.
void TileDiskCache::startSweep()
{
    QCoro::Task<void> sweeping = sweep();
    Q_UNUSED(sweeping);
}

QCoro::Task<void> TileDiskCache::sweep()
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<int> sweeps = m_sweeps;
    auto resolving = ensureDirectory();
    const bool ready = co_await std::move(resolving);
    if (!*alive || !ready) {
        co_return;
    }
    ++*sweeps;
    const QString directory = m_directory;
    const qint64 nowMs = m_clock.nowMs();
    const int maxLive = m_maxLiveTiles;
    auto sweeping = runInWorker([directory, nowMs, maxLive] { return sweepTileFolder(directory, nowMs, maxLive); });
    const TileSweepResult result = co_await std::move(sweeping);
    // Lowered through the local pointer and before the m_alive check, so the count falls even if
    // the cache went away during the wait.
    --*sweeps;
    if (!*alive) {
        co_return;
    }
    if (!result.listed) {
        AppLogger::debug(kTileDiskCacheLog, QStringLiteral("sweep failed: the tile folder cannot be listed"));
    }
    // Also emitted, with 0, when the folder could not be listed, but not when ensureDirectory
    // failed.
    Q_EMIT sweepFinished(result.deleted);
}

} // namespace qm
