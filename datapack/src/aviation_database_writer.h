#pragma once

#include "aviation_dataset.h"

#include <QString>

namespace qm::datapack {

// Writes "quillmarsh.db" in the application's aviation schema: airports, runways, frequencies,
// navaids, fixes and airways with the indexes the application queries by, plus the empty tables
// of the sets no public source here has (airspace, obstacles, routes), so their queries answer
// with nothing rather than fail. One transaction; the file is written at `path` as given (the
// caller writes beside and renames).
class AviationDatabaseWriter {
public:
    struct Info {
        QString cycle;     // "2013.10"
        QString copyright; // the source's own line
    };

    static void write(const QString& path, const AviationDataset& data, const Info& info);
};

} // namespace qm::datapack
