#pragma once

#include "core/utils/lat_lng.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

class Database;

// Loading the terrain grid failed; the message says why.
class TerrainLoadException : public std::runtime_error {
public:
    explicit TerrainLoadException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The header row of a terrain grid: bounds in degrees, size in cells, and the spacing of rows
// and of columns.
struct TerrainGridHeader {
    double latMin = 0.0;
    double lonMin = 0.0;
    double latMax = 0.0;
    double lonMax = 0.0;
    qint64 rows = 0;
    qint64 cols = 0;
    double resolutionArcsec = 30.0;
};

// The terrain elevation grid of one "terrain.db" file, held in memory as 16-bit feet so that point
// and tile queries are array look-ups. Row 0 is the northern edge, column 0 the western edge.
// Queries run on the UI thread; the load runs on a worker thread.
class TerrainDataProvider {
public:
    static constexpr qint16 kNoData = -500;
    static constexpr int kTileGrid = 64;
    static constexpr int kTileSampleCount = kTileGrid * kTileGrid;
    // The blob is read in slices of at most this many bytes, never as one value.
    static constexpr qint64 kChunkBytes = 1024 * 1024;

    // 64 rows of 64 samples, north row first; kNoData outside the grid and where it has no data.
    using TileSamples = std::vector<qint16>;

    TerrainDataProvider();
    ~TerrainDataProvider();
    TerrainDataProvider(const TerrainDataProvider&) = delete;
    TerrainDataProvider& operator=(const TerrainDataProvider&) = delete;

    // Loads the grid from the file (read-only); does nothing when already loaded. Throws
    // TerrainLoadException. The provider must outlive the call.
    QCoro::Task<void> initialize(const QString& path);

    // The elevation in feet of the cell holding the point (no interpolation); nullopt outside the
    // grid, on a no-data cell or before the grid is loaded.
    std::optional<int> getElevationAt(LatLng position) const;

    // The samples of Web Mercator tile z/x/y; nullopt before the grid is loaded or when the tile
    // lies wholly outside it.
    std::optional<TileSamples> getElevationsForTile(int z, int x, int y) const;

    // Closes the database and drops the grid.
    QCoro::Task<void> close();

    bool isLoaded() const { return m_loaded; }
    // Resolution 30 arc-seconds and no extent until a file has been read.
    const TerrainGridHeader& header() const { return m_header; }
    double latMax() const { return m_header.latMax; }
    double lonMax() const { return m_header.lonMax; }
    double resolutionDeg() const { return m_header.resolutionArcsec / 3600.0; }

private:
    std::shared_ptr<Database> m_db;
    bool m_loaded = false;
    TerrainGridHeader m_header;
    std::vector<qint16> m_grid;
};

} // namespace qm
