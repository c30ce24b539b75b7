#include "presentation/common/main_window.h"

#include "core/preferences/preferences_store.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_layer.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"

#include <QLoggingCategory>
#include <QPointer>

namespace qm {
namespace {

Q_LOGGING_CATEGORY(lcMainWindow, "qm.main_window", QtInfoMsg)

// Street-map tiles: the tile service asks for an identifying user agent; failed tiles stay
// blank without a report, so an offline machine shows the plain background quietly.
std::shared_ptr<TileLayer> streetMapLayer(const Endpoints& endpoints)
{
    TileLayerOptions options;
    options.maxNativeZoom = 19;
    options.timeoutMs = 6000;
    options.reportErrors = false;
    options.headers = {{"User-Agent", "Quillmarsh (com.quillmarsh.quillmarsh)"}};
    return TileLayer::fromUrlTemplate(QString(), endpoints.streetMapTiles, options);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : MainWindow(Endpoints::builtIn(), parent) {}

MainWindow::MainWindow(const Endpoints& endpoints, QWidget* parent)
    : QMainWindow(parent), m_map(new MapView(this)), m_session(new HolderScope(this)),
      m_router(new AppRouter(PreferencesStore::instance(), this))
{
    setWindowTitle(QStringLiteral("Quillmarsh"));
    setObjectName(QStringLiteral("main_window"));
    resize(1280, 800);
    setMinimumSize(360, 480);

    m_map->setObjectName(QStringLiteral("map_view"));
    m_map->setLayers({streetMapLayer(endpoints)});
    m_router->registerScreen(QStringLiteral("map"), [this](const RouteContext&) -> QWidget* { return m_map; });
    setCentralWidget(m_router);
    m_router->start();
    showInstalledChart();
}

QCoro::Task<void> MainWindow::showInstalledChart()
{
    const auto charts = m_charts.getAvailableCharts();
    if (charts.empty()) {
        co_return;
    }
    const ChartType chart = charts.front();
    QPointer<MainWindow> self(this);
    std::shared_ptr<MBTilesTileProvider> provider;
    try {
        provider = co_await m_charts.getProvider(chart.id);
    } catch (const std::exception& e) {
        qCWarning(lcMainWindow).noquote() << "MainWindow: chart " + chart.id + " not shown: " + QString::fromUtf8(e.what());
        co_return;
    }
    if (!self || !provider) {
        co_return;
    }
    TileLayerOptions options;
    options.minNativeZoom = provider->minZoom().value_or(5);
    options.maxNativeZoom = provider->maxZoom().value_or(11);
    options.minZoom = options.minNativeZoom;
    options.maxZoom = options.maxNativeZoom + 1;
    options.reportErrors = false;
    self->m_map->addLayer(TileLayer::fromProvider(QStringLiteral("chart_") + chart.id, provider, options));
}

} // namespace qm
