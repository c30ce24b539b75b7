#pragma once

#include "platform/map/map_layer.h"

#include <QMainWindow>

#include <memory>
#include <vector>

namespace qm {

class AppRouter;
class Clock;
class HolderScope;
class MapView;
class PreferencesStore;
class TileImageCache;
class TileNetwork;
class WakeLock;

// The application's one top-level window, titled "Quillmarsh"; the root view lives inside it.
// It shows the router's scaffold; until the map screen exists the map tab shows the map view with
// the layers its owner gives it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The map's tile scheduler and image cache and the preferences are the application's and
    // outlive the window.
    // The wake lock keeps the display on while the window shows the application and is not
    // minimised.
    // The clock is the application's; the map runs its timers on it.
    MainWindow(TileNetwork& tileNetwork, TileImageCache& tileCache, PreferencesStore& preferences, WakeLock& wakeLock,
               Clock& clock, QWidget* parent = nullptr);

    // The map's layers, bottom first.
    void setMapLayers(std::vector<std::shared_ptr<MapLayer>> layers);
    // Adds on top, or replaces the layer with the same key.
    void addMapLayer(std::shared_ptr<MapLayer> layer);

    // A status widget at the map's bottom right (the sync badge), kept there as the map resizes.
    void setMapStatusWidget(QWidget* widget);

    MapView* mapView() const { return m_map; }
    AppRouter* router() const { return m_router; }
    // The session's holders, above every page.
    HolderScope* sessionScope() const { return m_session; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeMapStatusWidget();

    MapView* m_map;
    QWidget* m_mapStatus = nullptr;
    HolderScope* m_session;
    AppRouter* m_router;
};

} // namespace qm
