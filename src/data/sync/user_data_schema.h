#pragma once

#include "core/database/open_versioned.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

// The tables of "user_data.db" and the steps from each earlier version: created at version 7,
// upgraded from 1 to 6, and a file written by a later release used as it is. Every open also
// gives the tables whose rows belong to one pilot their owner column, whatever the version.
class UserDataSchema {
public:
    static constexpr int kVersion = 7;
    // The size of the file's pages; a file of another size is rewritten with it on open.
    static constexpr int kPageSize = 16384;

    static VersionedSchema versioned();

    // The tables whose rows belong to one pilot (owner_id).
    static const QStringList& ownedTables();
    // CREATE TABLE IF NOT EXISTS of current_route_cache, which a save re-creates when missing.
    static QString currentRouteTableSql();
    // Runs writes to logbook_cache, inside the caller's transaction, as one change of the
    // logbook's revision rather than one a row: for an import of thousands of rows. The writes
    // are statements on logbook_cache alone (the connection may run no triggers meanwhile).
    static void writeLogbookAsOneChange(Database& db, const std::function<void()>& writes);

private:
    static void create(Database& db);
    static void upgrade(Database& db, int fromVersion);
    static void afterMigration(Database& db, int storedVersion);
};

} // namespace qm
