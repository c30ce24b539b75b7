#pragma once

#include "platform/map/map_layer.h"
#include "platform/map/tile_provider.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// A WMS 1.3.0 GetMap source: one request per map tile, its box given in EPSG:3857 metres.
struct WmsOptions {
    QString baseUrl; // up to and including "?" (or with parameters of its own ending in "&")
    QStringList layers;
    QString styles;
    QString format = QStringLiteral("image/png");
    bool transparent = true;
    QString crs = QStringLiteral("EPSG:3857");
};

struct TileLayerOptions {
    // Levels the source has. Outside them, tiles of the nearest level are scaled.
    int minNativeZoom = 0;
    int maxNativeZoom = 19;
    // Camera zooms at which the layer is drawn at all.
    double minZoom = 0.0;
    double maxZoom = 30.0;
    // Never fetch a level below this one: zoomed out, its tiles are drawn scaled down.
    std::optional<int> lowestFetchZoom;
    // Always fetch this level, whatever the camera zoom (a coarse background).
    std::optional<int> fixedFetchZoom;
    // Rows and columns of tiles beyond the view that keep loading (not cancelled) and that are
    // requested ahead of need.
    int keepMargin = 2;
    int preloadMargin = 1;
    // Sent with every tile request of the layer (user agent, authorisation of a tile server).
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutMs = 10000;
    // Further attempts after a failure that may pass (network error, timeout, 5xx); a missing
    // tile (4xx) is never retried.
    int maxRetries = 2;
    // Failed tiles are reported through MapView::tileFailed and onTileError.
    bool reportErrors = true;
    std::function<void(const TileCoordinates& tile, const QString& error)> onTileError;
};

// Raster map tiles from a URL template ("{z}", "{x}", "{y}", "{-y}" for TMS rows), a WMS server
// or a custom TileProvider. The map view loads, caches and draws them; while a tile is missing
// the nearest loaded parent (or children) stands in for it.
class TileLayer : public MapLayer {
public:
    enum class SourceKind { urlTemplate, wms, provider };

    static std::shared_ptr<TileLayer> fromUrlTemplate(QString key, QString urlTemplate, TileLayerOptions options = {});
    static std::shared_ptr<TileLayer> fromWms(QString key, WmsOptions wms, TileLayerOptions options = {});
    static std::shared_ptr<TileLayer> fromProvider(QString key, std::shared_ptr<TileProvider> provider, TileLayerOptions options = {});

    SourceKind sourceKind() const { return m_kind; }
    const TileLayerOptions& options() const { return m_options; }
    const std::shared_ptr<TileProvider>& provider() const { return m_provider; }
    int tileSize() const;

    // The request address of a tile (URL template and WMS layers).
    QUrl tileUrl(const TileCoordinates& tile) const;
    static QUrl expandTemplate(const QString& urlTemplate, const TileCoordinates& tile);
    static QUrl wmsTileUrl(const WmsOptions& wms, const TileCoordinates& tile, int tileSize = 256);

    // Identifies the tiles: the layer key with its source. Two layers with the same identity
    // share loaded tiles and running requests.
    QString identity() const;
    // The level whose tiles are drawn at a camera zoom.
    int fetchZoom(double cameraZoom) const;
    bool isShownAt(double cameraZoom) const { return cameraZoom >= m_options.minZoom && cameraZoom <= m_options.maxZoom; }

    // Drawn by the map view's tile painter (MapPaintContext::tilePainter).
    void paint(QPainter& painter, const MapPaintContext& context) const override;

private:
    TileLayer(QString key, SourceKind kind, TileLayerOptions options);

    SourceKind m_kind;
    TileLayerOptions m_options;
    QString m_urlTemplate;
    WmsOptions m_wms;
    std::shared_ptr<TileProvider> m_provider;
};

} // namespace qm
