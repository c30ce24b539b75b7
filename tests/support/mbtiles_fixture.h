#pragma once

#include <QByteArray>
#include <QString>

#include <tuple>
#include <utility>
#include <vector>

namespace qm::test {

// Writes an MBTiles file (replacing any at the path); tiles are given as (zoom, column, TMS row,
// bytes) as stored, metadata as (name, value).
void writeMbtiles(const QString& path, const std::vector<std::tuple<int, int, int, QByteArray>>& tiles,
    const std::vector<std::pair<QString, QString>>& metadata);

} // namespace qm::test
