#pragma once

#include "core/utils/track_history.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/map/map_layer_inputs.h"
#include "presentation/map/map_layer_stack.h"

#include <QTemporaryDir>

#include <memory>
#include <random>
#include <vector>

namespace qm::bench {

// The moving map's real layer stack at 1920 x 1080 over the middle of the country at zoom 8: a
// chart, 1,000 airspace polygons, 50 TFR and SIGMET shapes, 4,000 breadcrumbs, 500 traffic
// targets, the own ship and its track vector. The full stack adds what a pilot flies with on top:
// the weather radar over the chart, 300 METAR symbols, 100 user waypoints and a 12-point route.
struct MapStackScene {
    QTemporaryDir dir;
    TileNetwork network;
    TileImageCache cache;
    std::unique_ptr<MapView> view;
    std::unique_ptr<MapLayerStack> stack;
    TrackHistory track;
    MapLayerInputs inputs;
    std::mt19937 rng{5};

    MapStackScene();
    // 500 targets over the view; each generation moves them a little north.
    std::vector<Traffic> traffic(int generation) const;
    // Builds the stack from the inputs for the view's camera and hands it to the view.
    void rebuild();
};

std::unique_ptr<MapStackScene> buildMapStackScene(double rotation, bool fullStack);

} // namespace qm::bench
