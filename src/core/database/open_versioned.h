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
struct VersionedSchema {
    int version = 1;
    std::function<void(Database&)> create;
    std::function<void(Database&, int fromVersion)> upgrade;
    std::function<void(Database&, int storedVersion)> afterMigration;
};

std::unique_ptr<Database> openVersioned(const QString& path, const VersionedSchema& schema);

} // namespace qm
