/*
 * Compresses bytes in memory with a single zlib call and computes their digest, throwing
 * std::runtime_error when reading or compressing fails.
 */
#include "support/gzip_fixture.h"

#include <QCryptographicHash>
#include <QFile>

#include <zlib.h>

#include <stdexcept>

namespace qm::test {

QByteArray gzipBytes(const QByteArray& bytes)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the largest possible output, so one deflate call with Z_FINISH has room
    // to end the stream.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(bytes.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype written = out.size() - z.avail_out;
    deflateEnd(&z);
    // Checked after deflateEnd, so zlib's state is released on failure too.
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    out.truncate(written);
    return out;
}

QByteArray gzipFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read fixture file");
    }
    return gzipBytes(file.readAll());
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace qm::test
