#pragma once

#include "core/utils/lru_cache.h"
#include "data/terrain/terrain_data_provider.h"
#include "domain/terrain/altitude_band.h"
#include "platform/map/tile_provider.h"

#include <QByteArray>
#include <QImage>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class TerrainTileImageProvider;

// What a worker thread needs to colour one tile: a copy of its samples and the band.
struct TileRenderParams {
    std::vector<qint16> samples; // gridSize rows of gridSize, north row first
    int gridSize = TerrainDataProvider::kTileGrid;
    int scale = 4;               // pixels per sample along each axis
    std::optional<int> altitudeFt; // nullopt: hillshade
};

// The terrain layer of the map: 256 × 256 tiles from the 64 × 64 elevation samples of each tile.
// Without an aircraft altitude it draws a translucent grey hillshade; with one, terrain-awareness
// colours (red within 100 ft below the aircraft or higher, amber from 1,000 to 100 ft below).
// Pixels are rendered on worker threads and the last 200 tiles are kept, keyed by tile and band.
// All calls are made on the UI thread.
class TerrainTileProvider : public TileProvider {
public:
    static constexpr int kTileSize = 256;
    static constexpr qsizetype kPixelBytes = kTileSize * kTileSize * 4;
    static constexpr int kMaxCachedTiles = 200;

    explicit TerrainTileProvider(std::shared_ptr<TerrainDataProvider> terrain);
    ~TerrainTileProvider() override;

    // Changes with the band, so that the map asks again for every tile after a band change.
    QString cacheKey() const override;
    // The tile at the band current now; a transparent 1 × 1 image where there is no terrain.
    QCoro::Task<QImage> loadTile(TileCoordinates tile) override;
    int tileSize() const override { return kTileSize; }

    // The image source of one tile at the current band; does no work itself.
    TerrainTileImageProvider getImage(TileCoordinates tile) const;

    // Moves to the band of the altitude (feet; nullopt when unknown). Returns whether the band
    // changed; a change empties the tile cache at once.
    bool updateAltitude(std::optional<double> altitudeFt);
    const AltitudeBand& band() const;

    void clearCache();
    int cachedTileCount() const;

    // The tile's RGBA pixels (kPixelBytes), from the cache or rendered on a worker thread;
    // nullopt when the tile has no terrain (nothing is cached then).
    QCoro::Task<std::optional<QByteArray>> renderTilePixels(int z, int x, int y, AltitudeBand band);

    // Colours the samples: RGBA, rows top to bottom, each sample a scale × scale block. Pure;
    // runs on a worker thread.
    static QByteArray renderPixels(const TileRenderParams& params);

    // Shared with the image sources and the renders in flight, which may outlive the provider.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    int m_instance = 0;
};

// One tile's image source: provider, tile and the band current when it was asked for. Equal
// when tile and band are equal.
class TerrainTileImageProvider {
public:
    TerrainTileImageProvider(std::shared_ptr<TerrainTileProvider::Shared> shared, int z, int x, int y, AltitudeBand band);

    int z() const { return m_z; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    const AltitudeBand& band() const { return m_band; }

    // Renders (or takes from the cache) and decodes the tile. Never throws: a failure is logged
    // and gives a transparent 1 × 1 image.
    QCoro::Task<QImage> loadAsync() const;

    bool operator==(const TerrainTileImageProvider& other) const
    {
        return m_z == other.m_z && m_x == other.m_x && m_y == other.m_y && m_band == other.m_band;
    }

private:
    std::shared_ptr<TerrainTileProvider::Shared> m_shared;
    int m_z;
    int m_x;
    int m_y;
    AltitudeBand m_band;
};

size_t qHash(const TerrainTileImageProvider& image, size_t seed = 0);

} // namespace qm
