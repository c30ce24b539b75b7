#pragma once

#include "platform/map/map_camera.h"
#include "platform/map/tile_range.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTransform>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace qm {

class TileImageCache;
class TileLayer;
struct MapPaintContext;

// One image drawn into a cell of a block of tiles: the tile itself, a loaded parent's part of it,
// or a loaded child's quarter. Copies of the cache's images (the pixels are shared), taken on the
// UI thread, so that a worker may draw them while the cache changes.
struct TilePiece {
    int x = 0; // the cell, at the block's level (x not wrapped)
    int y = 0;
    QImage image; // null: nothing drawn (an empty or missing tile)
    QRectF part;  // of the image; empty: all of it
    QRectF within{0, 0, 1, 1}; // of the cell, as fractions
    bool standIn = false;      // a parent's part
    bool opaqueCell = false;   // an opaque image covers the whole cell
    bool missing = false;      // the cell's own tile is not in (yet, or it failed)
};

// What a tile layer draws over a block of tiles, from the cache as it was.
struct TileSnapshot {
    TileRange range;
    std::vector<TilePiece> pieces; // cell by cell, row by row
    bool opaque = false;           // every cell covered by an opaque image
    double opacity = 1.0;
    // Draws the block for the camera, tile by tile, as a view drawn at rest does; any thread.
    void paint(QPainter& painter, const MapCamera& camera, bool smooth) const;
};

// The drawing side of a map view's tile layers: draws from decoded images in the cache only,
// with the nearest loaded parent (or the children) standing in for a missing tile, and keeps
// per layer the composite a turned or scaled frame draws through and the last still frame.
class TilePainter {
public:
    // A turned or scaled frame draws a layer's tiles through one composite image of at most this
    // many pixels (64 MB); a larger one (a huge view far below the layer's levels) draws tile by tile.
    static constexpr qint64 maxCompositePixels = 4096LL * 4096LL;

    // compositeReady runs on the thread of `context` when a composite made on a worker is ready;
    // the view then draws a frame to swap it in. Nothing runs once context is gone.
    explicit TilePainter(TileImageCache& cache, QObject* context = nullptr, std::function<void()> compositeReady = {});
    ~TilePainter();
    TilePainter(const TilePainter&) = delete;
    TilePainter& operator=(const TilePainter&) = delete;

    // The tile layers of the view. Layers whose identity is unchanged keep what was drawn of them.
    void setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers);

    void paint(QPainter& painter, const MapPaintContext& context, const TileLayer& layer) const;
    // Whether paint() covers the whole view with opaque tiles of the layer's own level, so that
    // nothing drawn beneath it would show.
    bool coversView(const TileLayer& layer, const MapCamera& camera) const;
    // Changes whenever a tile of the layer's source arrives or goes: what the layer draws for a
    // camera may have changed.
    quint64 revision(const TileLayer& layer) const;
    // The layer's tiles (or their stand-ins) over the range, for a picture made on a worker.
    TileSnapshot snapshot(const TileLayer& layer, const TileRange& range) const;

    // How many composites were made on workers and swapped in (for tests).
    int compositesMade() const { return m_compositesMade; }
    // Whether a composite is being made on a worker.
    bool preparing() const;
    // Waits until every composite being made is ready (tests and benchmarks; the next frame swaps
    // them in).
    void waitForComposites() const;

private:
    // The tiles in view, and a tile more all round, put together in one image at their own
    // resolution, so that a turned or scaled frame draws one image through one transform instead
    // of every tile on its own.
    struct Composite {
        QImage image; // may be larger than the part in use
        int z = -1;
        int x0 = 0;
        int y0 = 0;
        int columns = 0;
        int rows = 0;
        int cell = 0; // pixels per tile
        quint64 revision = 0;
        bool opaque = false; // every tile in it opaque
        QImage opaqueView;   // when opaque: the image's pixels, not owned, as an image without alpha
        std::vector<quint64> marks; // per cell, row by row: what was drawn there
    };
    // A composite being made on a worker from a snapshot of the tiles.
    struct CompositeJob {
        TileSnapshot tiles; // the worker's alone once it started
        TileRange range;
        int cell = 0;
        Composite result;
        std::atomic<bool> done{false};
        std::atomic<bool> cancelled{false};
        QFuture<void> future;
    };
    // What a turned or scaled frame of a layer depends on.
    struct FrameKey {
        quint64 layer = 0; // serial: a layer of the same identity may draw otherwise
        MapCamera camera;
        QTransform transform; // local coordinates to the painter's
        quint64 revision = 0; // of the layer's tiles in the cache
        quint64 composite = 0; // the composite's generation
        qreal ratio = 0.0;
        bool operator==(const FrameKey&) const = default;
    };
    // The layer as last drawn, over the whole view, when the same frame was drawn twice running.
    struct Still {
        QImage image;
        FrameKey key;
    };
    struct Frames {
        int sourceId = 0;
        Composite composite;
        quint64 generation = 0; // counts composites swapped in or patched
        std::shared_ptr<CompositeJob> job;
        std::optional<FrameKey> lastFrame;
        Still still;
    };

    // The range's tiles, or what stands in for a missing one, from the cache.
    TileSnapshot resolve(int source, const TileRange& range) const;
    // Swaps in a composite made on a worker, and brings the one there is up to the cache's tiles
    // where they changed (a few cells redrawn, on the UI thread: a tile arrived or went).
    void refreshComposite(Frames& frames) const;
    void startComposite(Frames& frames, const TileRange& built, int cell) const;
    static Composite makeComposite(const TileSnapshot& tiles, int cell);
    void adoptComposite(Frames& frames, Composite composite) const;
    // Draws the range through the layer's composite; false when there is none that covers the
    // view yet (or it would be too large): the caller then draws the tiles one by one.
    // smooth: sampled bilinearly rather than nearest.
    bool drawComposite(
        QPainter& painter, const MapCamera& camera, const TileLayer& layer, Frames& frames, const TileRange& range, bool smooth) const;

    TileImageCache& m_cache;
    QPointer<QObject> m_context;
    std::function<void()> m_compositeReady;
    mutable int m_compositesMade = 0;
    QHash<QString, std::shared_ptr<Frames>> m_byIdentity;
    std::unordered_map<const TileLayer*, std::shared_ptr<Frames>> m_byLayer;
};

} // namespace qm
