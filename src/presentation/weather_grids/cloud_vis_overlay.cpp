/*
 * Assembles the layer stack for one weather field, using a fallback tile layer until a grid has
 * produced its first raster. The grid layer is created on the first call with a grid and updated
 * in place on later calls. Its first-raster callback sets a flag and notifies the owner, who can
 * then ask for the layers again and get them without the tiles.
 */
#include "presentation/weather_grids/cloud_vis_overlay.h"

#include "presentation/weather_grids/cloud_vis_grid_layer.h"

namespace qm {

CloudVisOverlay::CloudVisOverlay(CloudVisField field, Clock& clock, std::function<void()> onChanged)
    : m_field(field), m_clock(clock), m_onChanged(std::move(onChanged))
{
}

// Layers handed out are shared and may outlive the overlay, so their callback checks this flag
// before using it.
CloudVisOverlay::~CloudVisOverlay() { *m_alive = false; }

QString CloudVisOverlay::fieldName(CloudVisField field)
{
    return field == CloudVisField::ceiling ? QStringLiteral("ceiling") : QStringLiteral("visibility");
}

std::vector<std::shared_ptr<MapLayer>> CloudVisOverlay::layers(std::shared_ptr<const CloudVisGrid> grid, double opacity,
    const std::function<std::shared_ptr<MapLayer>()>& fallback)
{
    std::vector<std::shared_ptr<MapLayer>> result;
    if (!grid) {
        // The next grid's first raster is covered by the tiles again.
        m_firstRasterShown = false;
        // A layer reports its first raster only once, so the next grid needs a fresh layer to
        // report again.
        m_gridLayer.reset();
        if (auto tiles = fallback()) {
            result.push_back(std::move(tiles));
        }
        return result;
    }
    if (!m_firstRasterShown) {
        if (auto tiles = fallback()) {
            result.push_back(std::move(tiles));
        }
    }
    if (!m_gridLayer) {
        const std::shared_ptr<bool> alive = m_alive;
        m_gridLayer = std::make_shared<CloudVisGridLayer>(QStringLiteral("cloud_vis_grid_") + fieldName(m_field), grid, m_field, opacity,
            m_clock, [this, alive] {
                if (*alive && !m_firstRasterShown) {
                    m_firstRasterShown = true;
                    if (m_onChanged) {
                        m_onChanged();
                    }
                }
            });
    } else {
        m_gridLayer->setInputs(grid, m_field, opacity);
    }
    result.push_back(m_gridLayer);
    return result;
}

} // namespace qm
