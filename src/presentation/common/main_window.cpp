#include "presentation/common/main_window.h"

#include "platform/map/map_view.h"

namespace qm {

MainWindow::MainWindow(TileNetwork& tileNetwork, TileImageCache& tileCache, QWidget* parent)
    : QMainWindow(parent), m_map(new MapView(tileNetwork, tileCache, this))
{
    setWindowTitle(QStringLiteral("Quillmarsh"));
    setObjectName(QStringLiteral("main_window"));
    resize(1280, 800);
    setMinimumSize(360, 480);

    m_map->setObjectName(QStringLiteral("map_view"));
    setCentralWidget(m_map);
}

void MainWindow::setMapLayers(std::vector<std::shared_ptr<MapLayer>> layers) { m_map->setLayers(std::move(layers)); }

void MainWindow::addMapLayer(std::shared_ptr<MapLayer> layer) { m_map->addLayer(std::move(layer)); }

} // namespace qm
