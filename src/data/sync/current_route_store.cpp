#include "data/sync/current_route_store.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/sync/user_data_database.h"
#include "data/sync/user_data_rows.h"
#include "data/sync/user_data_schema.h"

#include <exception>

namespace qm {

CurrentRouteStore::CurrentRouteStore(UserDataDatabase& database, Clock& clock) : m_database(database), m_clock(clock) {}

QCoro::Task<void> CurrentRouteStore::saveCurrentRoute(QJsonObject route)
{
    try {
        Database* db = co_await m_database.userDatabase();
        const qint64 now = m_clock.nowMs();
        db->execute(UserDataSchema::currentRouteTableSql());
        // A file made before rows had owners may hold the table without the column.
        if (!db->columnExists(QStringLiteral("current_route_cache"), QStringLiteral("owner_id"))) {
            db->execute(QStringLiteral("ALTER TABLE current_route_cache ADD COLUMN owner_id TEXT"));
        }
        db->execute(QStringLiteral("INSERT OR REPLACE INTO current_route_cache (id, data_json, updated_at, owner_id) VALUES ('current_route', ?, ?, ?)"),
                    {user_data_rows::jsonText(route), now, *m_database.currentUser()});
        AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Saved current route"));
    } catch (const std::exception& e) {
        AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Error saving current route: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<QJsonObject>> CurrentRouteStore::getCachedCurrentRoute()
{
    try {
        Database* db = co_await m_database.userDatabase();
        if (!db->tableExists(QStringLiteral("current_route_cache"))) {
            co_return std::nullopt;
        }
        const auto row = db->queryOne(QStringLiteral("SELECT data_json FROM current_route_cache WHERE owner_id = ? ORDER BY rowid LIMIT 1"),
                                      {*m_database.currentUser()});
        if (!row) {
            co_return std::nullopt;
        }
        co_return user_data_rows::parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("the current route"));
    } catch (const std::exception& e) {
        AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Error loading current route: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> CurrentRouteStore::clearCurrentRoute()
{
    try {
        Database* db = co_await m_database.userDatabase();
        if (db->tableExists(QStringLiteral("current_route_cache"))) {
            db->execute(QStringLiteral("DELETE FROM current_route_cache WHERE owner_id = ?"), {*m_database.currentUser()});
        }
        AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Cleared current route"));
    } catch (const std::exception& e) {
        AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Error clearing current route: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qm
