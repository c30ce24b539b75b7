#pragma once

#include "presentation/map/map_layer_connections.h"
#include "presentation/map/map_layer_settings.h"

#include <functional>
#include <optional>

namespace qm {

class Clock;

// What the layer controller's loaders share with it: the clock, the connections to the features,
// the switches and the holders' states as they are now, the camera, and the controller's notice
// that its state changed. Every reference outlives the loaders (the controller owns them all).
struct MapLayerLoaderContext {
    Clock& clock;
    MapLayerConnections& connections;
    const MapLayerSettings& settings;
    const MapHolderStates& holders;
    std::function<std::optional<MapViewport>()> camera;
    std::function<void()> notify;

    std::optional<MapViewport> viewport() const { return camera ? camera() : std::nullopt; }
};

} // namespace qm
