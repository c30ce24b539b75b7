#pragma once

#include "platform/map/map_camera.h"
#include "platform/map/tile_range.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace qm {

class TileImageCache;
class TileLayer;
struct MapPaintContext;

// The drawing side of a map view's tile layers: draws from decoded images in the cache only,
// with the nearest loaded parent (or the children) standing in for a missing tile, and keeps
// per layer the composite a turned or scaled frame draws through and the last still frame.
class TilePainter {
public:
    // A turned or scaled frame draws a layer's tiles through one composite image of at most this
    // many pixels (64 MB); a larger one (a huge view far below the layer's levels) draws tile by tile.
    static constexpr qint64 maxCompositePixels = 4096LL * 4096LL;

    explicit TilePainter(TileImageCache& cache);
    ~TilePainter();

    // The tile layers of the view. Layers whose identity is unchanged keep what was drawn of them.
    void setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers);

    void paint(QPainter& painter, const MapPaintContext& context, const TileLayer& layer) const;
    // Whether paint() covers the whole view with opaque tiles of the layer's own level, so that
    // nothing drawn beneath it would show.
    bool coversView(const TileLayer& layer, const MapCamera& camera) const;
    // Changes whenever a tile of the layer's source arrives or goes: what the layer draws for a
    // camera may have changed.
    quint64 revision(const TileLayer& layer) const;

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
    };
    // What a turned or scaled frame of a layer depends on.
    struct FrameKey {
        quint64 layer = 0; // serial: a layer of the same identity may draw otherwise
        MapCamera camera;
        QTransform transform; // local coordinates to the painter's
        quint64 revision = 0; // of the layer's tiles in the cache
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
        std::optional<FrameKey> lastFrame;
        Still still;
    };

    // Draws the range's tiles, or what stands in for a missing one, into the rectangles cell(x, y);
    // intoComposite (a painter on the composite, smoothing on) first makes transparent each cell
    // that no opaque tile covers whole. True when every cell was covered by an opaque image.
    template <typename Cell>
    bool drawRange(QPainter& painter, int source, const TileRange& range, const Cell& cell, bool intoComposite) const;
    // Draws the range through the layer's composite; false when that would be too large.
    // smooth: sampled bilinearly rather than nearest.
    bool drawComposite(
        QPainter& painter, const MapCamera& camera, const TileLayer& layer, Frames& frames, const TileRange& range, bool smooth) const;

    TileImageCache& m_cache;
    QHash<QString, std::shared_ptr<Frames>> m_byIdentity;
    std::unordered_map<const TileLayer*, std::shared_ptr<Frames>> m_byLayer;
};

} // namespace qm
