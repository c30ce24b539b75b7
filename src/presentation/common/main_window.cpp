#include "presentation/common/main_window.h"

#include "platform/map/map_view.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"

namespace qm {

MainWindow::MainWindow(TileNetwork& tileNetwork, TileImageCache& tileCache, PreferencesStore& preferences,
                       QWidget* parent)
    : QMainWindow(parent), m_map(new MapView(tileNetwork, tileCache, this)), m_session(new HolderScope(this)),
      m_router(new AppRouter(preferences, this))
{
    setWindowTitle(QStringLiteral("Quillmarsh"));
    setObjectName(QStringLiteral("main_window"));
    resize(1280, 800);
    setMinimumSize(360, 480);

    m_map->setObjectName(QStringLiteral("map_view"));
    m_router->registerScreen(QStringLiteral("map"), [this](const RouteContext&) -> QWidget* { return m_map; });
    setCentralWidget(m_router);
    m_router->start();
}

void MainWindow::setMapLayers(std::vector<std::shared_ptr<MapLayer>> layers) { m_map->setLayers(std::move(layers)); }

void MainWindow::addMapLayer(std::shared_ptr<MapLayer> layer) { m_map->addLayer(std::move(layer)); }

} // namespace qm
