#pragma once

#include "core/utils/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace qm {

// Weather map tiles kept on disk, so that a tile seen again within its server-given lifetime is
// drawn without a network request. One file per tile URL in "<cache>/wx_tile_cache", named by the
// SHA-1 of the URL with ".tile": an 8-byte big-endian expiry (ms since the epoch, UTC) followed by
// the image exactly as the server sent it. Only the response's "cache-control" max-age decides
// what is kept. Every 64th successful write trims the folder: expired and short files go, and at
// most 4,000 live tiles stay (the least recently written go first).
//
// Reads, writes and the trim run on worker threads; the UI thread only counts writes. Nothing of
// this class reaches a caller as an error: a failing cache only costs a network request.
class TileDiskCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kSweepEveryPuts = 64;
    static constexpr int kMaxLiveTiles = 4000;
    static constexpr int kExpiryBytes = 8;

    // cacheRoot: the platform's application cache folder; the tiles live in its "wx_tile_cache".
    // maxLiveTiles: the trim's cap (4,000 in the program).
    TileDiskCache(QString cacheRoot, Clock& clock, QObject* parent = nullptr, int maxLiveTiles = kMaxLiveTiles);
    ~TileDiskCache() override;

    // The tile's image bytes while its entry is fresh; nothing otherwise. An expired file is
    // deleted; a file too short to hold an image is left where it is.
    QCoro::Task<std::optional<QByteArray>> get(QString url);
    // Stores the bytes with the expiry now + lifetime. Nothing for a lifetime that is not positive
    // or empty bytes.
    QCoro::Task<void> put(QString url, QByteArray bytes, qint64 lifetimeSeconds);
    // Trims the folder now (a put starts it on its own every 64 successful writes).
    QCoro::Task<void> sweep();

    // The lifetime in seconds that one "cache-control" header allows, or nothing when the
    // response must not be kept: no header, "no-store" or "no-cache" anywhere (any case), no
    // max-age, max-age 0 or one too long for 64 bits.
    static std::optional<qint64> maxAgeFrom(const std::optional<QString>& cacheControl);
    // The file name of a URL: 40 lower-case hex digits of its SHA-1, then ".tile".
    static QString fileNameFor(const QString& url);

    // The tile folder (resolved or not).
    QString directory() const { return m_directory; }
    // Successful writes since the last trim began.
    int putCount() const { return m_putCount; }
    int runningSweeps() const { return *m_sweeps; }

Q_SIGNALS:
    // A trim ended; deleted counts the files it removed.
    void sweepFinished(int deleted);

private:
    QCoro::Task<bool> ensureDirectory();
    void startSweep();

    Clock& m_clock;
    QString m_directory;
    bool m_directoryReady = false;
    int m_putCount = 0;
    int m_maxLiveTiles;
    std::shared_ptr<int> m_sweeps = std::make_shared<int>(0);
    // Coroutines check it after every wait: the cache may be gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
