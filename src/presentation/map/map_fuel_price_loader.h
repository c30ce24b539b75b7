#pragma once

#include "presentation/map/layer_status.h"
#include "presentation/map/map_layer_loader_context.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace qm {

// The fuel price layer's cheapest price per airport for the chosen fuel, placed at the airports:
// one load at a time, and a fuel chosen meanwhile loads once the running one ends (its prices are
// never shown under the other fuel's chip).
class MapFuelPriceLoader {
public:
    explicit MapFuelPriceLoader(MapLayerLoaderContext context);
    ~MapFuelPriceLoader();
    MapFuelPriceLoader(const MapFuelPriceLoader&) = delete;
    MapFuelPriceLoader& operator=(const MapFuelPriceLoader&) = delete;

    void load();
    LayerHealth health() const;
    // Sorted by airport.
    const std::vector<MapFuelPrice>& prices() const { return m_prices; }
    bool loading() const { return m_loading; }

private:
    QCoro::Task<void> fetch();

    MapLayerLoaderContext m_context;
    std::vector<MapFuelPrice> m_prices;
    bool m_loading = false;
    bool m_error = false;
    // Coroutines check it after every wait: the loader may be gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
