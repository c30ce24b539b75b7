#include "platform/map/tile_range.h"

#include "platform/map/map_camera.h"
#include "platform/map/tile_layer.h"
#include "platform/map/web_mercator.h"

#include <algorithm>
#include <cmath>

namespace qm {

TileRange TileRange::visible(const TileLayer& layer, const MapCamera& camera, int margin)
{
    const QRectF world = camera.visibleWorldRect();
    const auto rangeAt = [&](int z, int m) {
        const double span = WebMercator::tileSize * std::exp2(camera.zoom() - z);
        const int n = 1 << z;
        TileRange range;
        range.z = z;
        range.x0 = static_cast<int>(std::floor(world.left() / span)) - m;
        range.x1 = static_cast<int>(std::ceil(world.right() / span)) - 1 + m;
        range.y0 = std::max(0, static_cast<int>(std::floor(world.top() / span)) - m);
        range.y1 = std::min(n - 1, static_cast<int>(std::ceil(world.bottom() / span)) - 1 + m);
        // Zoomed out on a wide view the world shows more than once: every copy is drawn, and
        // requests go by wrapped column, so each tile is asked for once.
        return range;
    };
    // The level is chosen on the view alone, so margins never change it.
    int z = layer.fetchZoom(camera.zoom());
    while (z > 0 && rangeAt(z, 0).count() > maxTilesPerLayer) {
        --z;
    }
    return rangeAt(z, margin);
}

bool TileRange::holdsColumn(int wx) const
{
    const int n = 1 << z;
    if (x1 - x0 + 1 >= n) {
        return true;
    }
    for (int x = x0; x <= x1; ++x) {
        if (wrapColumn(x, n) == wx) {
            return true;
        }
    }
    return false;
}

} // namespace qm
