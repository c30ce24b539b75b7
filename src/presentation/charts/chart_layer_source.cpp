#include "presentation/charts/chart_layer_source.h"

#include "core/log/app_logger.h"
#include "data/charts/chart_tile_manager.h"

namespace qm {

ChartLayerSource::ChartLayerSource(ChartTileManager& charts) : m_charts(&charts) {}

QCoro::Task<std::shared_ptr<TileLayer>> ChartLayerSource::firstInstalledChart()
{
    // Only the manager is used across the wait: the source itself may be gone by then.
    ChartTileManager* charts = m_charts;
    const auto installed = charts->getAvailableCharts();
    if (installed.empty()) {
        co_return std::shared_ptr<TileLayer>();
    }
    const QString chartId = installed.front().id;
    std::shared_ptr<MBTilesTileProvider> provider;
    try {
        provider = co_await charts->getProvider(chartId);
    } catch (const std::exception& e) {
        AppLogger::warning(QStringLiteral("ChartLayerSource"), QStringLiteral("chart ") + chartId + QStringLiteral(" not shown: ") + QString::fromUtf8(e.what()));
        co_return std::shared_ptr<TileLayer>();
    }
    if (!provider) {
        co_return std::shared_ptr<TileLayer>();
    }
    co_return layerFor(chartId, std::move(provider));
}

std::shared_ptr<TileLayer> ChartLayerSource::layerFor(const QString& chartId, std::shared_ptr<MBTilesTileProvider> provider)
{
    TileLayerOptions options;
    options.minNativeZoom = provider->minZoom().value_or(5);
    options.maxNativeZoom = provider->maxZoom().value_or(11);
    options.minZoom = options.minNativeZoom;
    options.maxZoom = options.maxNativeZoom + 1;
    options.reportErrors = false;
    return TileLayer::fromProvider(QStringLiteral("chart_") + chartId, std::move(provider), options);
}

} // namespace qm
