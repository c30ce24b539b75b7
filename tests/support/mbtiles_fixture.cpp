#include "support/mbtiles_fixture.h"

#include "core/database/database.h"

#include <QFile>

namespace qm::test {

void writeMbtiles(const QString& path, const std::vector<std::tuple<int, int, int, QByteArray>>& tiles,
    const std::vector<std::pair<QString, QString>>& metadata)
{
    QFile::remove(path);
    auto db = Database::open(path);
    db->executeScript(QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT);"
                                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                                     "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"));
    for (const auto& [name, value] : metadata) {
        db->execute(QStringLiteral("INSERT INTO metadata VALUES (?, ?)"), {name, value});
    }
    for (const auto& [z, x, row, data] : tiles) {
        db->execute(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"), {z, x, row, data});
    }
}

} // namespace qm::test
