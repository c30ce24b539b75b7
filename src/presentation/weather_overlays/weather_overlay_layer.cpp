/*
 * Turns a WMS overlay and a timeline offset into a map tile layer. key() decides whether there is
 * anything to draw, and build() rests on that answer before it asks the tile provider for tiles,
 * so both follow the same layer choice. The cache helper sizes the decoded-tile cache to the
 * number of overlays switched on.
 */
#include "presentation/weather_overlays/weather_overlay_layer.h"

#include "data/weather_tiles/authenticated_wms_tile_provider.h"
#include "domain/weather/weather_overlay_registry.h"
#include "platform/map/tile_image_cache.h"

#include <algorithm>

namespace qm {

QString WeatherOverlayLayer::key() const
{
    if (!overlay.isWms) {
        return {};
    }
    const std::optional<QString> layer = overlay.layerForOffset(offsetMinutes);
    return layer ? QStringLiteral("weather_overlay_") + overlay.id + QLatin1Char('_') + *layer : QString();
}

std::shared_ptr<TileLayer> WeatherOverlayLayer::build(const QString& keySuffix) const
{
    const QString layerKey = key();
    if (layerKey.isEmpty() || !tileProvider) {
        return nullptr;
    }
    WmsOptions wms;
    wms.baseUrl = overlay.wmsBaseUrl;
    // The dereference holds because a non-empty key means layerForOffset gave a value for this
    // same offset.
    wms.layers = QStringList{*overlay.layerForOffset(offsetMinutes)};
    TileLayerOptions options;
    options.minNativeZoom = 3;
    options.maxNativeZoom = overlay.maxZoom;
    // The provider's three attempts are the only retries.
    options.maxRetries = 0;
    // The callback is copied in, so the layer can outlive this struct.
    options.onTileError = [report = onTileError](const TileCoordinates&, const QString& error) {
        if (report) {
            report(error);
        }
    };
    auto layer = TileLayer::fromProvider(layerKey + keySuffix, tileProvider->forWms(std::move(wms)), std::move(options));
    layer->setOpacity(std::clamp(opacity, 0.0, 1.0));
    return layer;
}

void applyWeatherOverlayImageCacheHeadroom(TileImageCache& cache, int enabledWmsOverlays)
{
    cache.setMaxEntries(WeatherOverlayRegistry::weatherOverlayImageCacheSize(enabledWmsOverlays));
}

} // namespace qm
