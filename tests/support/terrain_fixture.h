#pragma once

#include "data/terrain/terrain_data_provider.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace qm::test {

// Little-endian 16-bit bytes of row-major elevations, as a terrain file holds them.
QByteArray terrainBlob(const std::vector<qint16>& elevations);

// Writes a terrain file (table elevation_grid, row id 1) at path, creating its folder and
// replacing any file there. The blob goes in as given, so tests can make it the wrong size.
void writeTerrainFile(const QString& path, const TerrainGridHeader& header, const QByteArray& blob);

} // namespace qm::test
