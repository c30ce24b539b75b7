#pragma once

#include "platform/map/map_layer.h"

#include <QMainWindow>

#include <memory>
#include <vector>

namespace qm {

class AppRouter;
class HolderScope;
class MapView;
class PreferencesStore;
class TileImageCache;
class TileNetwork;

// The application's one top-level window, titled "Quillmarsh"; the root view lives inside it.
// It shows the router's scaffold; until the map screen exists the map tab shows the map view with
// the layers its owner gives it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The map's tile scheduler and image cache and the preferences are the application's and
    // outlive the window.
    MainWindow(TileNetwork& tileNetwork, TileImageCache& tileCache, PreferencesStore& preferences,
               QWidget* parent = nullptr);

    // The map's layers, bottom first.
    void setMapLayers(std::vector<std::shared_ptr<MapLayer>> layers);
    // Adds on top, or replaces the layer with the same key.
    void addMapLayer(std::shared_ptr<MapLayer> layer);

    MapView* mapView() const { return m_map; }
    AppRouter* router() const { return m_router; }
    // The session's holders, above every page.
    HolderScope* sessionScope() const { return m_session; }

private:
    MapView* m_map;
    HolderScope* m_session;
    AppRouter* m_router;
};

} // namespace qm
