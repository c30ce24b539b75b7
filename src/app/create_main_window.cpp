#include "app/create_main_window.h"

#include "app/app_services.h"
#include "presentation/charts/chart_layer_source.h"
#include "presentation/common/main_window.h"
#include "presentation/common/street_map_layer.h"

#include <QPointer>

namespace qm {
namespace {

QCoro::Task<void> addFirstInstalledChart(QPointer<MainWindow> window, ChartLayerSource charts)
{
    std::shared_ptr<TileLayer> layer = co_await charts.firstInstalledChart();
    if (window && layer) {
        window->addMapLayer(std::move(layer));
    }
}

} // namespace

std::unique_ptr<MainWindow> createMainWindow(AppServices& services)
{
    auto window = std::make_unique<MainWindow>(services.tileNetwork(), services.tileImageCache(), services.preferences());
    window->setMapLayers({streetMapLayer(services.endpoints())});
    addFirstInstalledChart(window.get(), ChartLayerSource(services.charts()));
    return window;
}

} // namespace qm
