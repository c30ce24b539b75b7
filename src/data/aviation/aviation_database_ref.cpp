/*
 * Checks that the database helper still exists before each use of it.
 */
#include "data/aviation/aviation_database_ref.h"

#include "core/database/database.h"
#include "data/aviation/database_connection_coordinator.h"
#include "data/aviation/database_helper.h"

namespace qm {

AviationDatabaseRef::AviationDatabaseRef(DatabaseHelper& helper) : m_helper(&helper) {}

DatabaseHelper& AviationDatabaseRef::helper() const
{
    // QPointer clears itself when the helper is destroyed.
    if (!m_helper) {
        throw DatabaseError(DatabaseConnectionCoordinator::closedMessage());
    }
    return *m_helper;
}

// Not a coroutine, so a missing helper throws at the call itself.
QCoro::Task<Database*> AviationDatabaseRef::database() const { return helper().database(); }

} // namespace qm
