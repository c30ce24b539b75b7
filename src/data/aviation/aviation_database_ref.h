#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace qm {

class Database;
class DatabaseHelper;

// The aviation database's helper as held by what may outlive it: a data source or repository
// whose call was waiting (for the network, a worker) when the app was torn down. Asking for a
// helper that is gone fails with DatabaseError "the aviation database is closed" instead of
// reaching freed memory.
class AviationDatabaseRef {
public:
    explicit AviationDatabaseRef(DatabaseHelper& helper);

    // The helper, alive; throws when it is gone. Ask again after every wait.
    DatabaseHelper& helper() const;
    // The helper's connection (DatabaseHelper::database), or the failure above.
    QCoro::Task<Database*> database() const;

private:
    QPointer<DatabaseHelper> m_helper;
};

} // namespace qm
