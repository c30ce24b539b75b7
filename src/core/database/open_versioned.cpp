#include "core/database/open_versioned.h"

#include "core/log/app_logger.h"

namespace qm {

std::unique_ptr<Database> openVersioned(const QString& path, const VersionedSchema& schema)
{
    auto db = Database::open(path);
    db->transaction(
        [&] {
            const int stored = db->userVersion();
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
    return db;
}

} // namespace qm
