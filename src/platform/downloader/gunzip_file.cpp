/*
 * Unpacks a gzip file through two fixed buffers into a temporary file beside the target, then
 * moves it into place. Errors inside the decoding loop are gathered in a string instead of thrown,
 * so that one path after the loop frees the decoder, closes the output and removes the temporary
 * file. The order flush, sync, close, rename is what makes the target appear only with its full
 * contents on disk.
 */
#include "platform/downloader/gunzip_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <zlib.h>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

namespace qm {

// Works on the descriptor, below QFile's own buffer, so the caller must flush() first or the
// buffered bytes are not covered.
bool syncFileToDisk(QFile& file)
{
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

qint64 gunzipFile(const QString& source, const QString& target, std::optional<qint64> maxBytes)
{
    // Room left for everything else the machine writes meanwhile.
    constexpr qint64 kFreeSpaceMargin = 64LL * 1024 * 1024;
    // With 1000 MiB free the limit becomes 936 MiB; with 40 MiB free it becomes 0, and the first
    // byte unpacked is refused. If the disk cannot be queried, maxBytes stays empty and no limit
    // applies.
    if (!maxBytes) {
        const QStorageInfo disk(QFileInfo(target).absolutePath());
        if (disk.isValid() && disk.bytesAvailable() >= 0) {
            maxBytes = std::max<qint64>(0, disk.bytesAvailable() - kFreeSpaceMargin);
        }
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        throw GunzipError(QStringLiteral("Cannot read ") + source + QStringLiteral(": ") + in.errorString());
    }
    const QString tmpPath = target + QStringLiteral(".tmp");
    QFile out(tmpPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw GunzipError(QStringLiteral("Cannot write ") + tmpPath + QStringLiteral(": ") + out.errorString());
    }
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than its own
    // format.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        throw GunzipError(QStringLiteral("Cannot start the gzip decoder"));
    }
    constexpr qsizetype kChunk = 256 * 1024;
    std::vector<char> inBuf(kChunk);
    std::vector<char> outBuf(kChunk);
    qint64 written = 0;
    bool ended = false;
    QString error;
    while (!ended && error.isEmpty()) {
        const qint64 n = in.read(inBuf.data(), kChunk);
        if (n < 0) {
            error = QStringLiteral("Cannot read ") + source;
            break;
        }
        // Input ran out before the decoder reported the end of the stream; an empty source ends
        // here too.
        if (n == 0) {
            error = QStringLiteral("gzip data ends early");
            break;
        }
        z.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        z.avail_in = static_cast<uInt>(n);
        // One input chunk can unpack to many times its size, so the output buffer is emptied and
        // offered again until the chunk is used up.
        while (z.avail_in > 0 && !ended) {
            z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            z.avail_out = static_cast<uInt>(kChunk);
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                error = QStringLiteral("corrupt gzip data (") + QString::fromUtf8(z.msg ? z.msg : "inflate failed") + QLatin1Char(')');
                break;
            }
            const qint64 produced = kChunk - z.avail_out;
            // Checked before writing: with a limit of 1,000,000, 900,000 written and 200,000
            // produced, the file stays at 900,000.
            if (maxBytes && written + produced > *maxBytes) {
                error = QStringLiteral("the unpacked data is larger than the %1 MB there is room for").arg(*maxBytes / (1024 * 1024));
                break;
            }
            if (produced > 0 && out.write(outBuf.data(), produced) != produced) {
                error = QStringLiteral("Cannot write ") + tmpPath + QStringLiteral(": ") + out.errorString();
                break;
            }
            written += produced;
            ended = rc == Z_STREAM_END;
        }
    }
    inflateEnd(&z);
    if (error.isEmpty() && !out.flush()) {
        error = QStringLiteral("Cannot write ") + tmpPath + QStringLiteral(": ") + out.errorString();
    }
    // On disk before the rename, so that a power cut never leaves a renamed empty file, and here on
    // the worker: otherwise the next small synced write anywhere (the preferences file) waits on the
    // UI thread for these hundreds of megabytes to reach the disk.
    if (error.isEmpty() && !syncFileToDisk(out)) {
        error = QStringLiteral("Cannot write ") + tmpPath + QStringLiteral(": sync failed");
    }
    // Closed before the remove or rename below, since Windows refuses both on an open file.
    out.close();
    if (!error.isEmpty()) {
        QFile::remove(tmpPath);
        throw GunzipError(error);
    }
    std::error_code ec;
    // The error_code form does not throw on a failed rename, which leaves the chance to remove the
    // temporary file first.
    std::filesystem::rename(tmpPath.toStdString(), target.toStdString(), ec);
    if (ec) {
        QFile::remove(tmpPath);
        throw GunzipError(QStringLiteral("Cannot move ") + tmpPath + QStringLiteral(" into place: ") + QString::fromStdString(ec.message()));
    }
    return written;
}

} // namespace qm
