#include "core/database/insert_or_replace.h"

#include <QStringList>

namespace qm {

void insertOrReplace(Database& db, const QString& table, const Row& row)
{
    QStringList names;
    QStringList placeholders;
    SqlParams params;
    params.reserve(row.values().size());
    for (int i = 0; i < row.columnCount(); ++i) {
        names.append(row.columnName(i));
        placeholders.append(QStringLiteral("?"));
        params.push_back(row.at(i));
    }
    db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                   .arg(table, names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
        params);
}

} // namespace qm
