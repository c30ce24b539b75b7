#include "presentation/common/main_window.h"

#include "presentation/app/app_lifecycle_wrapper.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/map_route_args.h"
#include "presentation/common/route_page.h"

namespace qm {

MainWindow::MainWindow(MapScreenServices mapServices, WakeLock& wakeLock, QWidget* parent)
    : QMainWindow(parent), m_session(new HolderScope(this)), m_router(new AppRouter(mapServices.preferences, this))
{
    setWindowTitle(QStringLiteral("Quillmarsh"));
    setObjectName(QStringLiteral("main_window"));
    resize(1280, 800);
    setMinimumSize(360, 480);

    m_router->registerScreen(QStringLiteral("map"), [this, mapServices](const RouteContext& context) -> QWidget* {
        auto* screen = new MapScreen(mapServices, MapRouteArgs::fromLocation(context.location));
        // The tab keeps its screen; a new "/map" query reaches it as new parameters.
        if (auto* page = qobject_cast<RoutePage*>(context.scope.owner())) {
            connect(page, &RoutePage::locationChanged, screen,
                [screen](const RouteLocation& location) { screen->setRouteArgs(MapRouteArgs::fromLocation(location)); });
        }
        m_mapScreen = screen;
        for (const auto& attach : m_mapHooks) {
            attach(*screen);
        }
        return screen;
    });
    setCentralWidget(new AppLifecycleWrapper(m_router, wakeLock, this));
    m_router->start();
}

void MainWindow::whenMapScreen(std::function<void(MapScreen&)> attach)
{
    if (m_mapScreen) {
        attach(*m_mapScreen);
    }
    m_mapHooks.push_back(std::move(attach));
}

MapView* MainWindow::mapView() const { return m_mapScreen ? m_mapScreen->mapView() : nullptr; }

} // namespace qm
