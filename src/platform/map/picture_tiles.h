#pragma once

#include "platform/map/tile_painter.h"
#include "platform/map/tile_range.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qm {

class MapCamera;
class MapLayer;
struct MapPaintContext;

// What the tile layers of a picture made off the frame were painted from, cell by cell, and how
// far that agrees with what a direct drawing shows for a camera now: a picture is shown only where
// it shows the tiles the view's own drawing would (never a coarser level where finer tiles are in).
class PictureTiles {
public:
    enum class Agreement {
        none,       // other tiles in view
        inView,     // the same in view: tiles came or went elsewhere, or the view draws the next
                    // level, none of whose tiles is in, the picture's standing in as they would
        everywhere, // tiles came or went elsewhere in their source, or are as they were
    };

    // A tile layer's part of the picture, in the order of the layers (those shown at its zoom).
    void add(const TileSnapshot& tiles);
    // `layers`: the picture's, `pictureZoom` the zoom it was made for; `sameRevisions`: no tile
    // of their sources came or went since.
    Agreement agreement(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers, double pictureZoom,
        bool sameRevisions) const;

    // The tile level each tile layer among `layers` draws for the camera (-1 where it draws none).
    static std::vector<int> levelsFor(const MapCamera& camera, const std::vector<std::shared_ptr<const MapLayer>>& layers);
    // Where the tile levels change between the zooms `from` and `to` (either way), to a thousandth
    // of a level: the last zoom before the crossing and the first past it. `sameAsFrom(zoom)`: the
    // levels there are those at `from`.
    static std::pair<double, double> crossing(double from, double to, const std::function<bool(double)>& sameAsFrom);

private:
    // What a cell of a tile layer's block was drawn from.
    struct CellDrawn {
        quint64 mark = 0; // every piece drawn there
        qint64 image = 0; // the one image drawn there (its cache key), 0 when none
        int pieces = 0;
        bool standIn = false; // a parent's part, the cell's own tile not in
    };
    struct Painted {
        TileRange range;
        quint64 mark = 0;
        std::vector<CellDrawn> cells; // row by row
    };
    static quint64 markOf(const TileSnapshot& tiles);
    static std::vector<CellDrawn> cellsOf(const TileSnapshot& tiles);

    std::vector<Painted> m_layers;
};

} // namespace qm
