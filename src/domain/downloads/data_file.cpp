/*
 * Reads one file entry of a manifest and formats its size for display. fromJson checks all three
 * required values before filling them in, and its errors carry the entry's key so that a bad entry
 * can be found in a long manifest.
 */
#include "domain/downloads/data_file.h"

#include "domain/common/lenient_json.h"

#include <QJsonValue>

namespace qm {

DataFile DataFile::fromJson(const QString& key, const QJsonObject& json)
{
    DataFile file;
    file.key = key;
    const QJsonValue filename = json.value(QStringLiteral("filename"));
    const QJsonValue size = json.value(QStringLiteral("size_bytes"));
    const QJsonValue sha = json.value(QStringLiteral("sha256"));
    if (!filename.isString()) {
        throw JsonFormatError(QStringLiteral("\"%1\".\"filename\": expected a text").arg(key));
    }
    // Zero is accepted; -1, 10.5 and the text "10" are refused. The upper bound keeps to sizes a
    // double holds exactly.
    const std::optional<qint64> sizeBytes = lenient_json::wholeNumberIn(size, 0, lenient_json::kMaxExactWholeNumber);
    if (!sizeBytes) {
        throw JsonFormatError(QStringLiteral("\"%1\".\"size_bytes\": expected a whole number of bytes in range").arg(key));
    }
    if (!sha.isString()) {
        throw JsonFormatError(QStringLiteral("\"%1\".\"sha256\": expected a text").arg(key));
    }
    file.filename = filename.toString();
    file.sizeBytes = *sizeBytes;
    file.sha256 = sha.toString();
    return file;
}

QString DataFile::formattedSize() const
{
    const double bytes = static_cast<double>(sizeBytes);
    if (sizeBytes < 1024) {
        return QString::number(sizeBytes) + QStringLiteral(" B");
    }
    // Units step by 1024, so 1536 bytes give "1.5 KB". Rounding comes after the unit is chosen:
    // 1048575 bytes still print as "1024.0 KB".
    if (sizeBytes < 1024 * 1024) {
        return QString::number(bytes / 1024, 'f', 1) + QStringLiteral(" KB");
    }
    // The GB test comes before the MB fallback: 1073741824 bytes give "1.00 GB", while one byte
    // less gives "1024.0 MB".
    if (sizeBytes > 1024LL * 1024 * 1024 - 1) {
        return QString::number(bytes / (1024.0 * 1024 * 1024), 'f', 2) + QStringLiteral(" GB");
    }
    return QString::number(bytes / (1024.0 * 1024), 'f', 1) + QStringLiteral(" MB");
}

} // namespace qm
