#pragma once

#include "core/utils/clock.h"
#include "domain/weather/cloud_vis_grid.h"
#include "platform/map/map_layer.h"

#include <functional>
#include <memory>
#include <vector>

namespace qm {

class CloudVisGridLayer;

// One cloud-base or visibility overlay on the map: the decoded grid's raster when a grid is
// resident, with the server's tiles of the same field beneath until that grid's first raster is
// on screen (and alone while there is no grid).
class CloudVisOverlay {
public:
    CloudVisOverlay(CloudVisField field, Clock& clock, std::function<void()> onChanged);
    ~CloudVisOverlay();

    // The layers, bottom first, for the grid (none: fallback only) at an opacity. The grid layer
    // is the same object across calls, so its raster survives rebuilds of the stack.
    std::vector<std::shared_ptr<MapLayer>> layers(std::shared_ptr<const CloudVisGrid> grid, double opacity,
        const std::function<std::shared_ptr<MapLayer>()>& fallback);

    bool firstRasterShown() const { return m_firstRasterShown; }
    const std::shared_ptr<CloudVisGridLayer>& gridLayer() const { return m_gridLayer; }
    static QString fieldName(CloudVisField field);

private:
    CloudVisField m_field;
    Clock& m_clock;
    std::function<void()> m_onChanged;
    std::shared_ptr<CloudVisGridLayer> m_gridLayer;
    bool m_firstRasterShown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
