#pragma once

#include <QJsonObject>
#include <QString>

namespace qm {

// One file of a manifest, under its key in "files" (or "charts").
struct DataFile {
    QString key;
    QString filename;
    qint64 sizeBytes = 0;
    QString sha256; // hexadecimal, compared without regard to letter case

    bool operator==(const DataFile& other) const = default;

    // Throws JsonFormatError when "filename", "size_bytes" or "sha256" is missing or of the wrong kind.
    static DataFile fromJson(const QString& key, const QJsonObject& json);
    // Below 1024 in " B", below 1 MiB in " KB" with one decimal, from 1 GiB in " GB" with two
    // decimals, else " MB" with one decimal.
    QString formattedSize() const;
};

} // namespace qm
