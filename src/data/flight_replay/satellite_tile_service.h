#pragma once

#include "core/utils/lat_lng.h"

#include <QByteArray>
#include <QHash>
#include <QRgb>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Clock;

// World-imagery tiles at zoom 12 for the replay's ground colours, held as raw RGBA bytes (256 x
// 256, rows top to bottom) under "12_<column>_<row>" so that colouring a vertex is a byte
// look-up. Fetches run six at a time over the service's own plain client (no credentials), which
// lives until the last answer is in even when the service goes first; bodies are decoded on a
// worker.
// At most kMaxTiles are held (64 MiB decoded): when a box needs more, the tiles nearest the track
// are taken and the rest of the ground keeps its elevation colours. UI thread only.
class SatelliteTileService {
public:
    static constexpr int kZoom = 12;
    static constexpr int kTileSize = 256;
    static constexpr int kBatchSize = 6;
    static constexpr int kMaxTiles = 256;
    static constexpr int kTimeoutMs = 10'000;

    struct TileId {
        int column = 0;
        int row = 0;
        bool operator==(const TileId&) const = default;
    };
    using Tiles = QHash<QString, QByteArray>;
    // Tiles done and tiles asked for, after each tile.
    using Progress = std::function<void(int done, int total)>;

    // urlTemplate holds "{z}", "{y}" (row) and "{x}" (column), as Endpoints::worldImageryTiles.
    SatelliteTileService(Clock& clock, QString urlTemplate);
    ~SatelliteTileService();
    SatelliteTileService(const SatelliteTileService&) = delete;
    SatelliteTileService& operator=(const SatelliteTileService&) = delete;

    // Fetches the tiles covering the box (at most kMaxTiles, nearest the track first) and
    // completes with the number held. A tile that fails is logged and left out.
    QCoro::Task<int> fetchTilesForBounds(double south, double north, double west, double east, std::vector<LatLng> track = {},
                                         Progress progress = {});

    std::optional<QRgb> sampleColorAt(double latitude, double longitude) const { return sampleColorIn(tiles(), latitude, longitude); }
    bool isReady() const;
    // Drops every tile; a fetch still running stops after its batch and keeps nothing.
    void dispose();
    const Tiles& tiles() const;

    static QString tileKey(int column, int row);
    static int lngToTileX(double longitude);
    static int latToTileY(double latitude);
    // The colour of the pixel holding the point in a copy of the tiles (usable on a worker).
    static std::optional<QRgb> sampleColorIn(const Tiles& tiles, double latitude, double longitude);
    // The box's tiles column by column (every row of the first column first), at most kMaxTiles:
    // when the box holds more, those nearest the track points, still in that order.
    static std::vector<TileId> tilesToFetch(double south, double north, double west, double east, const std::vector<LatLng>& track);

private:
    struct State;
    // Fetches and stores one tile unless held; works only through the state, which outlives the
    // service while answers are due.
    static QCoro::Task<void> fetchTile(std::shared_ptr<State> state, int column, int row);

    std::shared_ptr<State> m_state;
};

} // namespace qm
