#pragma once

#include <QString>

#include <optional>

#include <stdexcept>

class QFile;

namespace qm {

// Pushes an open file's written bytes to the disk. Blocking: call it on a worker.
bool syncFileToDisk(QFile& file);

class GunzipError : public std::runtime_error {
public:
    explicit GunzipError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Decompresses a gzip file (RFC 1952, the trailer's CRC-32 and length checked) into target,
// streaming through a fixed buffer. The output goes to target + ".tmp" and is renamed over target
// only when the whole stream was good, so a corrupt or short file never replaces a good one; the
// ".tmp" file is removed on failure. Answers the bytes written. Blocking: call it on a worker.
// A stream that would write more than maxBytes (by default the disk's free space less a margin,
// so a gzip bomb can never fill the disk) stops at the first excess with a GunzipError.
qint64 gunzipFile(const QString& source, const QString& target, std::optional<qint64> maxBytes = std::nullopt);

} // namespace qm
