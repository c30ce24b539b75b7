#pragma once

#include "core/database/open_versioned.h"

namespace qm {

class Database;

// The tables of the plates index, written once here for both files that hold them: "plates.db",
// where the plates index is read and written, and the aviation database, which only keeps the
// plates and bundle tables in its schema.
class PlatesSchema {
public:
    static constexpr int kVersion = 2;

    // Whether a table already there is an error (a fresh file) or is left as it is.
    enum class Existing { fail, keep };

    // `plates` with its indexes on airport_id and state, then `plate_state_bundles`.
    static void createIndexTables(Database& db, Existing existing);
    // `plate_georef`, whenever it is missing.
    static void createGeorefTable(Database& db);

    // The versioned schema of "plates.db": the three tables, and the georeference table for a
    // file of version 1.
    static VersionedSchema versioned();
};

} // namespace qm
