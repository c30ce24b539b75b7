#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

class Row;

// The installed plates bundle of one state.
struct PlateStateBundle {
    QString state;
    QString version;
    QDateTime downloadedAt;
    // The bundle's SHA-256 as the manifest gave it.
    QString checksum;
    int airportCount = 0;
    int plateCount = 0;
    qint64 sizeBytes = 0;

    // A `plate_state_bundles` row: every column required, texts and integers of the right kind,
    // downloaded_at an ISO-8601 time (without a zone designator it is local time). Throws
    // RowTypeError.
    static PlateStateBundle fromMap(const Row& row);
    Row toMap() const;

    bool operator==(const PlateStateBundle&) const = default;
};

} // namespace qm
