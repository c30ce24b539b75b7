#pragma once

#include "platform/map/map_layer.h"

#include <QMainWindow>

#include <memory>
#include <vector>

namespace qm {

class MapView;
class TileImageCache;
class TileNetwork;

// The application's one top-level window, titled "Quillmarsh"; the root view lives inside it.
// Until the map screen exists it shows the map view with the layers its owner gives it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The map's tile scheduler and image cache are the application's and outlive the window.
    MainWindow(TileNetwork& tileNetwork, TileImageCache& tileCache, QWidget* parent = nullptr);

    // The map's layers, bottom first.
    void setMapLayers(std::vector<std::shared_ptr<MapLayer>> layers);
    // Adds on top, or replaces the layer with the same key.
    void addMapLayer(std::shared_ptr<MapLayer> layer);

    MapView* mapView() const { return m_map; }

private:
    MapView* m_map;
};

} // namespace qm
