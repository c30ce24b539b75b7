/*
 * Records which tiles a ready-made picture was painted from and later decides whether it still
 * matches a direct drawing. add() stores, per tile layer, the range, a mark over the whole
 * snapshot and a summary of each cell; agreement() walks the layers in the same order and compares
 * these with the present state, taking fresh snapshots only where levels and revisions don't
 * settle it. levelsFor() and crossing() use none of the stored state.
 */
#include "platform/map/picture_tiles.h"

#include "platform/map/map_layer.h"
#include "platform/map/tile_layer.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace qm {

// Folds the pieces into one number by xor and multiply, so their order counts too. An image enters
// by its cacheKey, which copies sharing the same pixels have in common; no pixels are read.
quint64 PictureTiles::markOf(const TileSnapshot& tiles)
{
    quint64 mark = 14695981039346656037ULL;
    const auto add = [&mark](quint64 value) { mark = (mark ^ value) * 1099511628211ULL; };
    for (const TilePiece& piece : tiles.pieces) {
        add(static_cast<quint64>(piece.x) << 32 | static_cast<quint32>(piece.y));
        add(static_cast<quint64>(piece.image.cacheKey()));
        add(qHash(piece.part.x()) ^ qHash(piece.part.y()) << 1 ^ qHash(piece.part.width()) << 2);
        add(qHash(piece.within.x()) ^ qHash(piece.within.y()) << 1 ^ qHash(piece.within.width()) << 2);
    }
    add(qHash(tiles.opacity));
    return mark;
}

// Each piece must lie within the snapshot's range, as its place is its index: with x0 = 4, y0 = 7
// and 3 columns, the piece at (5, 8) goes to cell 1 * 3 + 1 = 4.
std::vector<PictureTiles::CellDrawn> PictureTiles::cellsOf(const TileSnapshot& tiles)
{
    const TileRange& r = tiles.range;
    std::vector<CellDrawn> cells(static_cast<std::size_t>(std::max(0, r.count())));
    const int columns = r.x1 - r.x0 + 1;
    for (const TilePiece& piece : tiles.pieces) {
        CellDrawn& cell = cells[static_cast<std::size_t>((piece.y - r.y0) * columns + (piece.x - r.x0))];
        const auto add = [&cell](quint64 value) { cell.mark = (cell.mark ^ value) * 1099511628211ULL; };
        // Without the + 1 a null image, whose key is 0, would leave a fresh mark at 0, as if no
        // piece had come.
        add(static_cast<quint64>(piece.image.cacheKey()) + 1);
        add(qHash(piece.part.x()) ^ qHash(piece.part.y()) << 1 ^ qHash(piece.part.width()) << 2);
        add(qHash(piece.within.x()) ^ qHash(piece.within.y()) << 1 ^ qHash(piece.within.width()) << 2);
        // With several pieces the last one's image and standIn remain, so agreement() relies on
        // them only where pieces is 1.
        cell.image = piece.image.isNull() ? 0 : piece.image.cacheKey();
        cell.standIn = piece.standIn;
        ++cell.pieces;
    }
    return cells;
}

// Halves the gap until it is small enough: from zoom 10 to 11 that takes ten steps, to 1/1024.
// `to` itself is never tested but taken to differ from `from`.
std::pair<double, double> PictureTiles::crossing(double from, double to, const std::function<bool(double)>& sameAsFrom)
{
    double before = from;
    double after = to;
    while (std::abs(after - before) > 1e-3) {
        const double middle = 0.5 * (before + after);
        (sameAsFrom(middle) ? before : after) = middle;
    }
    return {before, after};
}

std::vector<int> PictureTiles::levelsFor(const MapCamera& camera, const std::vector<std::shared_ptr<const MapLayer>>& layers)
{
    std::vector<int> levels;
    for (const auto& layer : layers) {
        if (const auto* tiles = dynamic_cast<const TileLayer*>(layer.get())) {
            // The -1 holds a hidden layer's place, so two results for the same layers can be
            // compared entry by entry.
            levels.push_back(tiles->isShownAt(camera.zoom()) ? TileRange::visible(*tiles, camera).z : -1);
        }
    }
    return levels;
}

void PictureTiles::add(const TileSnapshot& tiles) { m_layers.push_back({tiles.range, markOf(tiles), cellsOf(tiles)}); }

PictureTiles::Agreement PictureTiles::agreement(
    const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers, double pictureZoom, bool sameRevisions) const
{
    // Starts at the best answer and is only lowered, so one layer that agrees merely in view
    // decides for the whole picture.
    Agreement agreement = Agreement::everywhere;
    // Index into m_layers, which has entries just for the layers shown at the picture's zoom; it
    // must move on for those alone, or a layer would be compared with another's tiles.
    std::size_t next = 0;
    for (const auto& layer : layers) {
        const auto* tiles = dynamic_cast<const TileLayer*>(layer.get());
        if (!tiles) {
            continue;
        }
        const bool drawnNow = tiles->isShownAt(context.camera.zoom());
        if (!tiles->isShownAt(pictureZoom)) {
            if (drawnNow) {
                return Agreement::none;
            }
            continue;
        }
        if (!drawnNow || next >= m_layers.size()) {
            return Agreement::none;
        }
        const Painted& made = m_layers[next++];
        const TileRange now = TileRange::visible(*tiles, context.camera);
        const auto madeCell = [&made](int x, int y) -> const CellDrawn* {
            const TileRange& r = made.range;
            if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1 || made.cells.size() != static_cast<std::size_t>(r.count())) {
                return nullptr;
            }
            return &made.cells[static_cast<std::size_t>((y - r.y0) * (r.x1 - r.x0 + 1) + (x - r.x0))];
        };
        if (now.z == made.range.z && sameRevisions) {
            continue;
        }
        if (!context.tilePainter) {
            return Agreement::none;
        }
        if (now.z == made.range.z) {
            // Snapshots the picture's range, not the view's: equal marks then mean that nothing
            // changed anywhere in the picture.
            if (markOf(context.tilePainter->snapshot(*tiles, made.range)) == made.mark) {
                continue;
            }
            // Tiles came or went: the picture holds while none of them is in view.
            agreement = Agreement::inView;
            const std::vector<CellDrawn> cells = cellsOf(context.tilePainter->snapshot(*tiles, now));
            // The cells are sized by the snapshot's own range but indexed by `now` below, so the
            // two must match.
            if (cells.size() != static_cast<std::size_t>(now.count())) {
                return Agreement::none;
            }
            for (int y = now.y0; y <= now.y1; ++y) {
                for (int x = now.x0; x <= now.x1; ++x) {
                    const CellDrawn* was = madeCell(x, y);
                    const CellDrawn& is = cells[static_cast<std::size_t>((y - now.y0) * (now.x1 - now.x0 + 1) + (x - now.x0))];
                    if (!was || was->mark != is.mark) {
                        return Agreement::none;
                    }
                }
            }
        } else if (now.z == made.range.z + 1) {
            // Zoomed in past the picture's level: it holds where the finer tiles are not in and the
            // picture's tile (or its own stand-in) stands in for each, as in a direct drawing.
            agreement = Agreement::inView;
            const std::vector<CellDrawn> cells = cellsOf(context.tilePainter->snapshot(*tiles, now));
            if (cells.size() != static_cast<std::size_t>(now.count())) {
                return Agreement::none;
            }
            const auto drawsNothing = [](const CellDrawn& cell) { return cell.pieces == 1 && cell.image == 0; };
            for (int y = now.y0; y <= now.y1; ++y) {
                for (int x = now.x0; x <= now.x1; ++x) {
                    // Halving gives the parent cell: cells 10 and 11 of the finer level both lie
                    // in cell 5.
                    const CellDrawn* was = madeCell(x >> 1, y >> 1);
                    const CellDrawn& is = cells[static_cast<std::size_t>((y - now.y0) * (now.x1 - now.x0 + 1) + (x - now.x0))];
                    const bool bothEmpty = was && drawsNothing(*was) && drawsNothing(is);
                    // A cell with no piece or with several passes neither test, and one finer tile
                    // that is already in rejects the picture.
                    const bool sameStandIn = was && was->pieces == 1 && is.pieces == 1 && is.standIn && is.image != 0 && is.image == was->image;
                    if (!bothEmpty && !sameStandIn) {
                        return Agreement::none;
                    }
                }
            }
        } else {
            // Zoomed out past it: a direct drawing shows the coarser level.
            return Agreement::none;
        }
    }
    // Entries left over mean that the picture shows tile layers which `layers` lacks.
    return next == m_layers.size() ? agreement : Agreement::none;
}

} // namespace qm
