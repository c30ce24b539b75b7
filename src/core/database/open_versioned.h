#pragma once

#include "core/database/database.h"

#include <QString>

#include <functional>
#include <memory>

namespace qm {

// Opens (creating when missing) a database file of our own making whose schema version is
// SQLite's user_version, inside one exclusive transaction: version 0 runs create, a lower version
// runs upgrade(from), and the current version is then written. A file written by a newer release
// is used as it is and keeps its number, so that release still knows which of its steps have run.
// afterMigration, when given, runs in the same transaction on every open (for checks that repair
// a file whatever its version). Throws DatabaseError.
// pageSize, when given, is the size of the file's pages: a new file is made with it, and a file of
// another size that is not newer than this release is rewritten with it (VACUUM) once its steps
// have run; should that fail (a full disk, another connection reading), the file keeps its pages
// and the next open tries again.
struct VersionedSchema {
    int version = 1;
    std::function<void(Database&)> create;
    std::function<void(Database&, int fromVersion)> upgrade;
    std::function<void(Database&, int storedVersion)> afterMigration;
    int pageSize = 0;
};

std::unique_ptr<Database> openVersioned(const QString& path, const VersionedSchema& schema);

} // namespace qm
