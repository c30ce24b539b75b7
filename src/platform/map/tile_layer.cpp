/*
 * Describes where a layer's tiles come from and turns tile coordinates and camera zooms into
 * request addresses and fetch levels. A factory sets the source kind together with the one
 * matching source member, and tileUrl() and identity() then switch on that kind. Nothing is loaded
 * or drawn here: paint() hands the layer to the tile painter of the context.
 */
#include "platform/map/tile_layer.h"

#include "platform/map/tile_painter.h"

#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Also the distance from the projection's origin to the world's west and north edges, where tile
// column 0 and row 0 begin.
constexpr double kOriginShift = 20037508.342789244; // half the EPSG:3857 world, metres

} // namespace

TileLayer::TileLayer(QString key, SourceKind kind, TileLayerOptions options)
    : MapLayer(std::move(key)), m_kind(kind), m_options(std::move(options))
{
}

std::shared_ptr<TileLayer> TileLayer::fromUrlTemplate(QString key, QString urlTemplate, TileLayerOptions options)
{
    // The constructor is private, which std::make_shared could not reach, hence the plain new.
    auto layer = std::shared_ptr<TileLayer>(new TileLayer(std::move(key), SourceKind::urlTemplate, std::move(options)));
    layer->m_urlTemplate = std::move(urlTemplate);
    return layer;
}

std::shared_ptr<TileLayer> TileLayer::fromWms(QString key, WmsOptions wms, TileLayerOptions options)
{
    auto layer = std::shared_ptr<TileLayer>(new TileLayer(std::move(key), SourceKind::wms, std::move(options)));
    layer->m_wms = std::move(wms);
    return layer;
}

std::shared_ptr<TileLayer> TileLayer::fromProvider(QString key, std::shared_ptr<TileProvider> provider, TileLayerOptions options)
{
    auto layer = std::shared_ptr<TileLayer>(new TileLayer(std::move(key), SourceKind::provider, std::move(options)));
    layer->m_provider = std::move(provider);
    return layer;
}

int TileLayer::tileSize() const { return m_provider ? m_provider->tileSize() : 256; }

QUrl TileLayer::expandTemplate(const QString& urlTemplate, const TileCoordinates& tile)
{
    QString url = urlTemplate;
    // TMS counts rows from the south, the tile coordinates from the north: at z 3 there are 8
    // rows, so y 2 becomes 8 - 1 - 2 = 5.
    const int tmsY = (1 << tile.z) - 1 - tile.y;
    url.replace(QLatin1String("{z}"), QString::number(tile.z));
    url.replace(QLatin1String("{x}"), QString::number(tile.x));
    url.replace(QLatin1String("{-y}"), QString::number(tmsY));
    url.replace(QLatin1String("{y}"), QString::number(tile.y));
    return QUrl(url);
}

QUrl TileLayer::wmsTileUrl(const WmsOptions& wms, const TileCoordinates& tile, int tileSize)
{
    // Each level halves the tile's side. At z 1 it is 20037508.34 m, so tile x 1, y 0 has minX 0
    // and maxY 20037508.34, and its box runs from 0,0 to 20037508.34,20037508.34. Rows grow
    // southwards, so y is subtracted from the north edge.
    const double size = 2.0 * kOriginShift / std::exp2(tile.z);
    const double minX = -kOriginShift + tile.x * size;
    const double maxY = kOriginShift - tile.y * size;
    // Fixed notation, because large metre values could otherwise be written with an exponent.
    const auto number = [](double v) { return QString::number(v, 'f', 6); };
    QString base = wms.baseUrl;
    // The query is appended as text, so the separator depends on the base: "…/wms" gets "?",
    // "…/wms?map=a" gets "&", and a base ending in "?" or "&" is left alone.
    if (!base.contains(QLatin1Char('?'))) {
        base += QLatin1Char('?');
    } else if (!base.endsWith(QLatin1Char('?')) && !base.endsWith(QLatin1Char('&'))) {
        base += QLatin1Char('&');
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("SERVICE"), QStringLiteral("WMS"));
    query.addQueryItem(QStringLiteral("REQUEST"), QStringLiteral("GetMap"));
    query.addQueryItem(QStringLiteral("VERSION"), QStringLiteral("1.3.0"));
    query.addQueryItem(QStringLiteral("LAYERS"), wms.layers.join(QLatin1Char(',')));
    query.addQueryItem(QStringLiteral("STYLES"), wms.styles);
    query.addQueryItem(QStringLiteral("FORMAT"), wms.format);
    query.addQueryItem(QStringLiteral("TRANSPARENT"), wms.transparent ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    query.addQueryItem(QStringLiteral("CRS"), wms.crs);
    query.addQueryItem(QStringLiteral("WIDTH"), QString::number(tileSize));
    query.addQueryItem(QStringLiteral("HEIGHT"), QString::number(tileSize));
    // EPSG:3857 keeps easting before northing in 1.3.0.
    query.addQueryItem(QStringLiteral("BBOX"),
        QStringList{number(minX), number(maxY - size), number(minX + size), number(maxY)}.join(QLatin1Char(',')));
    return QUrl(base + query.toString(QUrl::FullyEncoded));
}

QUrl TileLayer::tileUrl(const TileCoordinates& tile) const
{
    switch (m_kind) {
    case SourceKind::urlTemplate: return expandTemplate(m_urlTemplate, tile);
    case SourceKind::wms: return wmsTileUrl(m_wms, tile, tileSize());
    case SourceKind::provider: break;
    }
    return {};
}

// The layer key comes first, so two layers with different keys keep separate tiles even when they
// use the same source.
QString TileLayer::identity() const
{
    switch (m_kind) {
    case SourceKind::urlTemplate: return key() + QStringLiteral("|url|") + m_urlTemplate;
    case SourceKind::wms:
        return key() + QStringLiteral("|wms|") + m_wms.baseUrl + QLatin1Char('|') + m_wms.layers.join(QLatin1Char(','))
            + QLatin1Char('|') + m_wms.styles + QLatin1Char('|') + m_wms.format;
    case SourceKind::provider:
        return key() + QStringLiteral("|provider|") + (m_provider ? m_provider->cacheKey() : QString());
    }
    return key();
}

int TileLayer::fetchZoom(double cameraZoom) const
{
    // A fixed level is returned as given, without clamping to the native range.
    if (m_options.fixedFetchZoom) {
        return *m_options.fixedFetchZoom;
    }
    int lowest = m_options.minNativeZoom;
    if (m_options.lowestFetchZoom) {
        lowest = std::clamp(*m_options.lowestFetchZoom, m_options.minNativeZoom, m_options.maxNativeZoom);
    }
    // Rounds to the nearest level, halves upwards for positive zooms: 12.4 gives 12 and 12.5 gives
    // 13. With native levels 0 to 19 and a lowestFetchZoom of 3, zoom 1.2 gives 3 and zoom 21.6
    // gives 19.
    const int z = static_cast<int>(std::lround(cameraZoom));
    // std::clamp needs its lower bound not to exceed the upper one, so the upper bound is raised
    // to lowest if need be.
    return std::clamp(z, lowest, std::max(lowest, m_options.maxNativeZoom));
}

void TileLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    // Without a tile painter in the context the layer draws nothing.
    if (context.tilePainter) {
        context.tilePainter->paint(painter, context, *this);
    }
}

} // namespace qm
