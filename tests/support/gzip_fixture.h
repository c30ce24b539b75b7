#pragma once

#include <QByteArray>
#include <QString>

namespace qm::test {

// The bytes in gzip form (RFC 1952), as the data host serves its databases.
QByteArray gzipBytes(const QByteArray& bytes);
// The whole file's bytes in gzip form.
QByteArray gzipFile(const QString& path);
// Lower-case hexadecimal SHA-256 of the bytes.
QString sha256Hex(const QByteArray& bytes);

} // namespace qm::test
