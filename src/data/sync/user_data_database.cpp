/*
 * Keeps one lazily opened connection to the user data file and hands it out, either plainly or on
 * behalf of the signed-in user. The second way goes through the first, then requires a user and
 * gives them the rows that have no owner before returning the connection. Switching users changes
 * only the stored id and emits a signal; the claim waits for the next userDatabase() call.
 */
#include "data/sync/user_data_database.h"

#include "core/database/open_versioned.h"
#include "core/log/app_logger.h"
#include "data/sync/user_data_rows.h"
#include "data/sync/user_data_schema.h"

#include <QDir>

namespace qm {

UserDataDatabase::UserDataDatabase(QString directory, QObject* parent) : QObject(parent), m_directory(std::move(directory)) {}

UserDataDatabase::~UserDataDatabase() = default;

QString UserDataDatabase::databasePath() const { return QDir(m_directory).filePath(kFileName); }

void UserDataDatabase::setCurrentUser(const std::optional<QString>& userId)
{
    if (m_user == userId) {
        return;
    }
    m_user = userId;
    Q_EMIT queueChanged();
}

QCoro::Task<Database*> UserDataDatabase::database()
{
    if (!m_db) {
        // Runs to its end without waiting, so an access made meanwhile cannot open a second
        // connection.
        m_db = open();
    }
    co_return m_db.get();
}

QCoro::Task<Database*> UserDataDatabase::userDatabase()
{
    Database* db = co_await database();
    if (!m_user) {
        throw NoSignedInUserError();
    }
    // m_claimedFor is set only after the claim returns, so one that throws is tried again on the
    // next call. It remembers just the last user: if A, B and A again each use the connection, the
    // claim runs three times.
    if (m_claimedFor != m_user) {
        claimUnownedRows(*db, *m_user);
        m_claimedFor = m_user;
    }
    co_return db;
}

std::unique_ptr<Database> UserDataDatabase::open()
{
    if (!QDir().mkpath(m_directory)) {
        throw DatabaseError(QStringLiteral("UserDataCache: cannot create the directory ") + m_directory);
    }
    return openVersioned(databasePath(), UserDataSchema::versioned());
}

void UserDataDatabase::claimUnownedRows(Database& db, const QString& user)
{
    int claimed = 0;
    db.transaction([&] {
        for (const QString& table : UserDataSchema::ownedTables()) {
            if (!db.tableExists(table)) {
                continue;
            }
            // Accepted fuel prices are everyone's and stay without an owner.
            const QString shared = table == QStringLiteral("fuel_price_corrections_cache") ? QStringLiteral(" AND status <> 'accepted'") : QString();
            // Matching only null owners keeps rows that already belong to another user with that
            // user.
            claimed += db.execute(QStringLiteral("UPDATE %1 SET owner_id = ? WHERE owner_id IS NULL%2").arg(table, shared), {user});
        }
    });
    if (claimed > 0) {
        AppLogger::debug(user_data_rows::kLogSource,
                         QStringLiteral("Took %1 rows kept before rows had owners for the signed-in user").arg(claimed));
    }
}

} // namespace qm
