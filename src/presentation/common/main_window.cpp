#include "presentation/common/main_window.h"

#include "platform/map/map_view.h"
#include "presentation/app/app_lifecycle_wrapper.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"

#include <QEvent>

namespace qm {
namespace {
constexpr int kMapStatusMargin = 12;
}

MainWindow::MainWindow(TileNetwork& tileNetwork, TileImageCache& tileCache, PreferencesStore& preferences,
                       WakeLock& wakeLock, Clock& clock, QWidget* parent)
    : QMainWindow(parent), m_map(new MapView(tileNetwork, tileCache, clock, this)), m_session(new HolderScope(this)),
      m_router(new AppRouter(preferences, this))
{
    setWindowTitle(QStringLiteral("Quillmarsh"));
    setObjectName(QStringLiteral("main_window"));
    resize(1280, 800);
    setMinimumSize(360, 480);

    m_map->setObjectName(QStringLiteral("map_view"));
    m_map->installEventFilter(this);
    m_router->registerScreen(QStringLiteral("map"), [this](const RouteContext&) -> QWidget* { return m_map; });
    setCentralWidget(new AppLifecycleWrapper(m_router, wakeLock, this));
    m_router->start();
}

void MainWindow::setMapLayers(std::vector<std::shared_ptr<MapLayer>> layers) { m_map->setLayers(std::move(layers)); }

void MainWindow::addMapLayer(std::shared_ptr<MapLayer> layer) { m_map->addLayer(std::move(layer)); }

void MainWindow::setMapStatusWidget(QWidget* widget)
{
    delete m_mapStatus;
    m_mapStatus = widget;
    if (widget) {
        widget->setParent(m_map);
        widget->installEventFilter(this);
        widget->show();
        placeMapStatusWidget();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The badge changes size with its text, the map with the window.
    if ((watched == m_map && event->type() == QEvent::Resize) ||
        (watched == m_mapStatus && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))) {
        placeMapStatusWidget();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeMapStatusWidget()
{
    if (!m_mapStatus) {
        return;
    }
    const QSize size = m_mapStatus->sizeHint().expandedTo(m_mapStatus->minimumSizeHint());
    m_mapStatus->setGeometry(m_map->width() - size.width() - kMapStatusMargin,
                             m_map->height() - size.height() - kMapStatusMargin, size.width(), size.height());
    m_mapStatus->raise();
}

} // namespace qm
