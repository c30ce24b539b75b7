#pragma once

#include "core/config/endpoints.h"
#include "platform/map/tile_layer.h"

#include <memory>

namespace qm {

// The street map under everything else, from the endpoints' tile server.
std::shared_ptr<TileLayer> streetMapLayer(const Endpoints& endpoints);

} // namespace qm
