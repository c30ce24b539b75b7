#pragma once

#include "platform/map/tile_layer.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace qm {

class ChartTileManager;
class MBTilesTileProvider;

// Turns installed offline charts into map tile layers, so that a window only receives layers and
// never opens chart files itself. The chart manager is the application's and outlives every call.
class ChartLayerSource {
public:
    explicit ChartLayerSource(ChartTileManager& charts);

    // The layer of the first installed chart in catalogue order; none when no chart is installed or
    // its file cannot be opened (a warning says why).
    QCoro::Task<std::shared_ptr<TileLayer>> firstInstalledChart();

    // A chart drawn from its file's zoom levels (5 to 11 when the file does not say) and one level
    // beyond the deepest, keyed "chart_<id>"; missing tiles stay blank without a report.
    static std::shared_ptr<TileLayer> layerFor(const QString& chartId, std::shared_ptr<MBTilesTileProvider> provider);

private:
    ChartTileManager* m_charts;
};

} // namespace qm
