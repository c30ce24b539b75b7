#pragma once

#include "pack_builder.h"

#include <QDateTime>
#include <QJsonObject>

namespace qm::datapack {

// Writes the data host's folder: "aviation-data" (LATEST_DATA_VERSION, versions.json, and per
// version "data-v<version>/" with data-manifest.json and quillmarsh.db.gz), "charts"
// (LATEST_CHARTS_VERSION, charts-manifest.json, the three .mbtiles), "base-tiles/{z}/{x}/{y}.png"
// and "pack.json" (what the pack holds and lacks, and the stamps of what it was built from).
//
// The new pack is made in a "_tmp" sibling and swapped in through an "_old" one, so a failed or
// interrupted build leaves the previous pack whole. A part whose stamp (the hashes of its inputs
// and the builder's version of that part) is unchanged is carried over (hard links) instead of
// built again.
class PackPublisher {
public:
    static void build(const PackOptions& options, const PackBuilder::Progress& progress);

    // Gzips `source` into `target` (streamed).
    static void gzipFile(const QString& source, const QString& target);
    static QString sha256Of(const QString& path);
    // A manifest's file entry: "filename", "size_bytes", "sha256".
    static QJsonObject fileEntry(const QString& path);
    // The AIRAC cycle "2013.10" begins and ends (28 days) at these times.
    static std::pair<QDateTime, QDateTime> cycleDates(const QString& cycle);
};

} // namespace qm::datapack
