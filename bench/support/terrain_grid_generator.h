#pragma once

#include "data/terrain/terrain_data_provider.h"

#include <QString>

#include <vector>

namespace qm::bench {

// A terrain grid shaped like the real one: 30 arc-second cells over the western United States
// (latitudes 31…49, longitudes −125…−102), elevations in feet from several octaves of smooth
// noise (sea level to about 14,000 ft) with a strip of no-data ocean along the west edge.
struct GeneratedTerrain {
    TerrainGridHeader header;
    std::vector<qint16> elevations; // row-major, north row first
};

GeneratedTerrain generateWesternTerrain();

// Writes the grid as a terrain file (table elevation_grid, row id 1) at path.
void writeTerrainDatabase(const QString& path, const GeneratedTerrain& terrain);

} // namespace qm::bench
