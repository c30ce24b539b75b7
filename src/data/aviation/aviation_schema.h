#pragma once

#include "core/database/open_versioned.h"

#include <QString>

#include <memory>

namespace qm {

class Database;

// The schema of the aviation database "quillmarsh.db". A downloaded file (one with an `airports`
// table) is used as it is: only the weather cache and plates tables and the query indexes are
// added. Without one, a small skeleton of our own is created and versioned by openVersioned.
class AviationSchema {
public:
    static constexpr int kVersion = 4;

    // Opens the file at `path` for the shared connection (creating it when missing): a
    // downloaded file as it is, with the added tables and indexes; otherwise the versioned
    // skeleton. Throws DatabaseError.
    static std::unique_ptr<Database> open(const QString& path);

    // The skeleton's versioned schema: six tables and their indexes, then the weather cache,
    // plates and airspace groups, each added by the upgrade of a file older than its version.
    static VersionedSchema versioned();

    // The weather cache tables (`metars_cache`, `tafs_cache`) and their indexes, when missing.
    static void ensureWeatherCacheTables(Database& db);
    // The plates index tables this file keeps in its schema, when missing.
    static void ensurePlatesTables(Database& db);

    static bool hasAirportsTable(Database& db);

    // Settings of one connection for the map's repeated reads; a failure only costs speed.
    static void tuneConnection(Database& db);
};

} // namespace qm
