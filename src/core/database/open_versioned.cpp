#include "core/database/open_versioned.h"

#include "core/log/app_logger.h"

namespace qm {

std::unique_ptr<Database> openVersioned(const QString& path, const VersionedSchema& schema)
{
    auto db = Database::open(path);
    const auto pragma = [&db](const char* name) {
        return db->queryOne(QStringLiteral("PRAGMA %1").arg(QLatin1StringView(name)))->integer(QLatin1StringView(name));
    };
    // The pragma's value is the schema's own number, never outside text.
    const QString pageSizeSql = QStringLiteral("PRAGMA page_size = %1").arg(schema.pageSize);
    if (schema.pageSize > 0 && pragma("page_count") == 0) {
        // Takes effect while the file holds no page yet.
        db->executeScript(pageSizeSql);
    }
    int stored = 0;
    db->transaction(
        [&] {
            stored = db->userVersion();
            if (stored == 0) {
                if (schema.create) {
                    schema.create(*db);
                }
            } else if (stored < schema.version) {
                if (schema.upgrade) {
                    schema.upgrade(*db, stored);
                }
            } else if (stored > schema.version) {
                AppLogger::debug(QStringLiteral("Database"),
                                 QStringLiteral("%1 has version %2, newer than %3; using it as it is")
                                     .arg(path)
                                     .arg(stored)
                                     .arg(schema.version));
            }
            if (schema.afterMigration) {
                schema.afterMigration(*db, stored);
            }
            if (stored < schema.version) {
                db->setUserVersion(schema.version);
            }
        },
        Database::TransactionKind::exclusive);
    if (schema.pageSize > 0 && stored <= schema.version && pragma("page_size") != schema.pageSize) {
        try {
            db->executeScript(pageSizeSql + QStringLiteral("; VACUUM"));
        } catch (const DatabaseError& e) {
            AppLogger::debug(QStringLiteral("Database"), QStringLiteral("%1 keeps pages of %2 bytes: %3")
                                                             .arg(path)
                                                             .arg(pragma("page_size"))
                                                             .arg(e.message()));
        }
    }
    return db;
}

} // namespace qm
