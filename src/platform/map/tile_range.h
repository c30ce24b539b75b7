#pragma once

namespace qm {

class MapCamera;
class TileLayer;

// The level and block of tiles a tile layer draws for a camera (x not wrapped: zoomed out on a
// wide view the world shows more than once, and every copy is drawn).
struct TileRange {
    // More tiles than this in view at one level and a coarser level is drawn instead: a chart
    // that must not fetch below level 10 would otherwise ask for thousands of tiles zoomed out.
    static constexpr int maxTilesPerLayer = 600;

    int z = 0;
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    int count() const { return x1 < x0 || y1 < y0 ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1); }

    // What the layer draws for the camera, with margin more rows and columns all round.
    static TileRange visible(const TileLayer& layer, const MapCamera& camera, int margin = 0);

    // Column x brought into 0..n-1 (n columns at the level).
    static int wrapColumn(int x, int n)
    {
        const int w = x % n;
        return w < 0 ? w + n : w;
    }
    // Whether the wrapped column wx lies in this range's columns.
    bool holdsColumn(int wx) const;
};

} // namespace qm
