#pragma once

#include "domain/weather/weather_overlay.h"
#include "platform/map/tile_layer.h"

#include <functional>
#include <memory>

namespace qm {

class AuthenticatedWmsTileProvider;
class TileImageCache;

// One WMS weather overlay on the map at the timeline's offset: a tile layer keyed
// "weather_overlay_<id>_<layer>" (a new forecast step is a new layer) whose tiles are WMS 1.3.0
// GetMap requests (PNG, transparent, EPSG:3857) through the authenticated tile provider, native
// zoom 3 to the overlay's highest, drawn at the opacity held to 0..1. Nothing for an overlay the
// app draws itself or for an offset past the overlay's forecast.
struct WeatherOverlayLayer {
    WeatherOverlay overlay;
    int offsetMinutes = 0;
    double opacity = 0.7;
    std::function<void(const QString& error)> onTileError;
    AuthenticatedWmsTileProvider* tileProvider = nullptr;

    // "weather_overlay_<id>_<layer>", or empty when nothing is drawn.
    QString key() const;
    // keySuffix is added to the key (the map's retry counter, so a retry makes fresh tiles).
    std::shared_ptr<TileLayer> build(const QString& keySuffix = {}) const;
};

// Sets the decoded-tile cache's entry limit for n WMS overlays switched on; its byte budget stays.
void applyWeatherOverlayImageCacheHeadroom(TileImageCache& cache, int enabledWmsOverlays);

} // namespace qm
