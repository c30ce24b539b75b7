#pragma once

#include "presentation/map/map_screen.h"

#include <QMainWindow>

namespace qm {

class AppRouter;
class HolderScope;
class MapView;
class WakeLock;

// The application's one top-level window, titled "Quillmarsh"; the root view lives inside it.
// It shows the router's scaffold, whose map tab is the moving map screen.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // What the map screen is built over (tile scheduler and cache, clock, device preferences,
    // endpoints, data folder) is the application's and outlives the window; the preferences
    // also keep the router's state.
    // The wake lock keeps the display on while the window shows the application and is not
    // minimised.
    MainWindow(MapScreenServices mapServices, WakeLock& wakeLock, QWidget* parent = nullptr);

    // The map tab's screen (made when the router first shows "/map"), or null.
    MapScreen* mapScreen() const { return m_mapScreen; }
    MapView* mapView() const;
    AppRouter* router() const { return m_router; }
    // Runs for the map screen already made and for every later one (features that hook into it).
    void whenMapScreen(std::function<void(MapScreen&)> attach);
    // The session's holders, above every page.
    HolderScope* sessionScope() const { return m_session; }

private:
    QPointer<MapScreen> m_mapScreen;
    std::vector<std::function<void(MapScreen&)>> m_mapHooks;
    HolderScope* m_session;
    AppRouter* m_router;
};

} // namespace qm
