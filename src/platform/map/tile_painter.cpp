#include "platform/map/tile_painter.h"

#include "platform/map/map_layer.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/web_mercator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm {
namespace {

// How many levels up a missing tile looks for a loaded parent.
constexpr int kMaxTileParentLevels = 10;

} // namespace

TilePainter::TilePainter(TileImageCache& cache) : m_cache(cache) {}

TilePainter::~TilePainter() = default;

void TilePainter::setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers)
{
    QHash<QString, std::shared_ptr<Frames>> next;
    m_byLayer.clear();
    for (const auto& layer : layers) {
        const QString identity = layer->identity();
        std::shared_ptr<Frames>& frames = next[identity];
        if (!frames) {
            frames = m_byIdentity.value(identity);
        }
        if (!frames) {
            frames = std::make_shared<Frames>();
            frames->sourceId = m_cache.sourceId(identity);
        }
        m_byLayer[layer.get()] = frames;
    }
    m_byIdentity = std::move(next);
}

template <typename Cell>
bool TilePainter::drawRange(QPainter& painter, int source, const TileRange& range, const Cell& cell, bool intoComposite) const
{
    const int z = range.z;
    const int n = 1 << z;
    bool opaque = true;
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            const QRectF target = cell(x, y);
            const int wx = TileRange::wrapColumn(x, n);
            const QImage* image = m_cache.find({source, z, wx, y});
            if (intoComposite && !(image && !image->isNull() && !image->hasAlphaChannel())) {
                // What an opaque tile would cover whole starts out transparent.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(target, Qt::transparent);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            if (image) {
                if (image->isNull()) {
                    opaque = false;
                    continue; // an empty tile: transparent
                }
                opaque = opaque && !image->hasAlphaChannel();
                if (target == QRectF(target.toRect()) && image->size() == target.size().toSize()) {
                    painter.drawImage(target.topLeft(), *image);
                } else {
                    painter.drawImage(target, *image);
                }
                continue;
            }
            // Not loaded (yet, or it failed): the nearest loaded parent's part of it.
            bool covered = false;
            for (int d = 1; d <= kMaxTileParentLevels && z - d >= 0 && !covered; ++d) {
                const QImage* parent = m_cache.find({source, z - d, wx >> d, y >> d});
                if (!parent) {
                    continue;
                }
                covered = true;
                if (parent->isNull()) {
                    opaque = false;
                    break;
                }
                opaque = opaque && !parent->hasAlphaChannel();
                const int parts = 1 << d;
                const double w = static_cast<double>(parent->width()) / parts;
                const double h = static_cast<double>(parent->height()) / parts;
                const QRectF sourceRect((wx & (parts - 1)) * w, (y & (parts - 1)) * h, w, h);
                if (intoComposite) {
                    // A stand-in, copied up unsmoothed as a straight view draws it: the composite
                    // is sampled smoothly when drawn, and smoothing here would cost a composite
                    // build four times as much.
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    painter.drawImage(target, *parent, sourceRect);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                } else {
                    painter.drawImage(target, *parent, sourceRect);
                }
            }
            if (covered) {
                continue;
            }
            opaque = false;
            // Zooming out: the four children, where loaded.
            for (int cy = 0; cy < 2; ++cy) {
                for (int cx = 0; cx < 2; ++cx) {
                    const QImage* child = m_cache.find({source, z + 1, wx * 2 + cx, y * 2 + cy});
                    if (child && !child->isNull()) {
                        const QRectF quarter(target.left() + cx * target.width() / 2, target.top() + cy * target.height() / 2,
                            target.width() / 2, target.height() / 2);
                        painter.drawImage(quarter, *child);
                    }
                }
            }
        }
    }
    return opaque;
}

quint64 TilePainter::revision(const TileLayer& layer) const
{
    const auto found = m_byLayer.find(&layer);
    return found == m_byLayer.end() ? 0 : m_cache.revision(found->second->sourceId);
}

bool TilePainter::coversView(const TileLayer& layer, const MapCamera& camera) const
{
    if (layer.opacity() < 1.0 || !layer.isShownAt(camera.zoom())) {
        return false;
    }
    const auto found = m_byLayer.find(&layer);
    if (found == m_byLayer.end()) {
        return false;
    }
    // Beyond the top or bottom of the world there are no tiles.
    const QRectF world = camera.visibleWorldRect();
    if (world.top() < 0.0 || world.bottom() > camera.worldSize()) {
        return false;
    }
    const TileRange range = TileRange::visible(layer, camera);
    if (range.count() == 0) {
        return false;
    }
    const int n = 1 << range.z;
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            const QImage* image = m_cache.find({found->second->sourceId, range.z, TileRange::wrapColumn(x, n), y});
            if (!image || image->isNull() || image->hasAlphaChannel()) {
                return false;
            }
        }
    }
    return true;
}

void TilePainter::paint(QPainter& painter, const MapPaintContext& context, const TileLayer& layer) const
{
    const MapCamera& camera = context.camera;
    if (!layer.isShownAt(camera.zoom())) {
        return;
    }
    auto found = m_byLayer.find(&layer);
    if (found == m_byLayer.end()) {
        return;
    }
    Frames& frames = *found->second;
    const TileRange range = TileRange::visible(layer, camera);
    const double span = WebMercator::tileSize * std::exp2(camera.zoom() - range.z);
    // Unturned, local coordinates reach the painter's device by a plain move.
    const QTransform toDevice = painter.transform();
    const bool straight = toDevice.type() <= QTransform::TxTranslate;
    const bool scaled = std::abs(span - WebMercator::tileSize) > 1e-9;

    painter.save();
    painter.setOpacity(painter.opacity() * layer.opacity());
    const auto drawTiles = [&](QPainter& target, bool smooth) {
        if ((straight && !scaled) || !drawComposite(target, camera, layer, frames, range, smooth)) {
            // Tiles on whole pixels copy straight to the view: no composite needed, none kept.
            frames.composite = Composite{};
            const QPointF cw = camera.centerWorld();
            QPointF origin; // added to local coordinates to reach the painter's frame
            if (straight) {
                // Whole pixels for tile edges, so neighbours meet without seams.
                target.setTransform(QTransform());
                origin = QPointF(toDevice.dx(), toDevice.dy());
            }
            target.setRenderHint(QPainter::SmoothPixmapTransform, scaled || !straight);
            const auto edge = [straight](double v) { return straight ? std::round(v) : v; };
            drawRange(
                target, frames.sourceId, range,
                [&](int x, int y) {
                    return QRectF(QPointF(edge(x * span - cw.x() + origin.x()), edge(y * span - cw.y() + origin.y())),
                        QPointF(edge((x + 1) * span - cw.x() + origin.x()), edge((y + 1) * span - cw.y() + origin.y())));
                },
                false);
        }
    };
    if (straight && !scaled) {
        // Plain copies already: nothing to keep.
        frames.still = Still{};
        frames.lastFrame.reset();
        drawTiles(painter, true);
        painter.restore();
        return;
    }
    const FrameKey key{layer.serial(), camera, toDevice, m_cache.revision(frames.sourceId), context.devicePixelRatio};
    Still& still = frames.still;
    if (!still.image.isNull() && still.key == key) {
        // The same frame again (another layer changed, or the view was uncovered).
        painter.setTransform(QTransform());
        painter.drawImage(QPointF(0, 0), still.image);
        painter.restore();
        return;
    }
    const std::optional<FrameKey> last = std::exchange(frames.lastFrame, key);
    if (last && *last == key) {
        // Drawn alike two frames running: kept, so that a third costs a copy.
        const qreal ratio = context.devicePixelRatio;
        const QSize pixels(static_cast<int>(std::ceil(camera.size().width() * ratio)), static_cast<int>(std::ceil(camera.size().height() * ratio)));
        if (still.image.size() != pixels || still.image.devicePixelRatio() != ratio) {
            still.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            still.image.setDevicePixelRatio(ratio);
        }
        still.image.fill(Qt::transparent);
        {
            QPainter p(&still.image);
            p.setTransform(toDevice);
            drawTiles(p, true);
        }
        still.key = key;
        painter.setTransform(QTransform());
        painter.drawImage(QPointF(0, 0), still.image);
        painter.restore();
        return;
    }
    // While the map turns, tiles are sampled nearest instead of blended from four pixels: that
    // costs half as much, and the view draws a smooth frame once the turn stops.
    drawTiles(painter, !context.turning);
    painter.restore();
}

bool TilePainter::drawComposite(
    QPainter& painter, const MapCamera& camera, const TileLayer& layer, Frames& frames, const TileRange& range, bool smooth) const
{
    if (range.count() == 0) {
        return true;
    }
    const double span = WebMercator::tileSize * std::exp2(camera.zoom() - range.z);
    // Tiles go in at their own size, or halved as often as they are drawn at half that or less
    // (as a mipmap would), so the composite never holds more than four pixels per view pixel.
    int cell = std::max(1, layer.tileSize());
    while (cell > 1 && span <= cell / 2.0 + 1e-9) {
        cell /= 2;
    }
    const auto pixels = [cell](const TileRange& r) { return qint64(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) * cell * cell; };
    if (pixels(range) > maxCompositePixels) {
        return false;
    }
    Composite& composite = frames.composite;
    const quint64 revision = m_cache.revision(frames.sourceId);
    const bool current = !composite.image.isNull() && composite.z == range.z && composite.cell == cell && composite.revision == revision
        && composite.x0 <= range.x0 && range.x1 < composite.x0 + composite.columns && composite.y0 <= range.y0
        && range.y1 < composite.y0 + composite.rows;
    if (!current) {
        // A tile to spare all round where it fits, so that a moving or zooming view keeps
        // drawing from the same composite for a while; a turned view's holds what any turn
        // about the same centre shows (the circle through the view's corners), so that turning
        // never builds it anew.
        TileRange built = range;
        if (camera.rotation() != 0.0) {
            const double reach = std::hypot(camera.size().width(), camera.size().height()) / 2.0;
            const QPointF c = camera.centerWorld();
            built.x0 = std::min(range.x0, static_cast<int>(std::floor((c.x() - reach) / span)));
            built.x1 = std::max(range.x1, static_cast<int>(std::ceil((c.x() + reach) / span)) - 1);
            built.y0 = std::min(range.y0, std::max(0, static_cast<int>(std::floor((c.y() - reach) / span))));
            built.y1 = std::max(range.y1, std::min((1 << range.z) - 1, static_cast<int>(std::ceil((c.y() + reach) / span)) - 1));
        }
        built.x0 -= 1;
        built.x1 += 1;
        built.y0 = std::max(0, built.y0 - 1);
        built.y1 = std::min((1 << range.z) - 1, built.y1 + 1);
        if (pixels(built) > maxCompositePixels) {
            built = range;
        }
        const int columns = built.x1 - built.x0 + 1;
        const int rows = built.y1 - built.y0 + 1;
        const qint64 width = static_cast<qint64>(columns) * cell;
        const qint64 height = static_cast<qint64>(rows) * cell;
        QImage& image = composite.image;
        composite.opaqueView = QImage(); // it would outlive the pixels of a new image
        // Kept while it holds the range and is not more than four times its size: a new image
        // costs a page fault per 4 KB on first touch, more than the copies into it. Grown with a
        // tile to spare either way, as a moving view needs one more now and then.
        if (image.width() < width || image.height() < height || qint64(image.width()) * image.height() > 4 * width * height) {
            const bool keepsShape = qint64(image.width()) * image.height() <= 4 * width * height;
            const qint64 w = std::max<qint64>(width + cell, keepsShape ? image.width() : 0);
            const qint64 h = std::max<qint64>(height + cell, keepsShape ? image.height() : 0);
            image = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
        }
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        composite.opaque = drawRange(
            p, frames.sourceId, built,
            [&](int x, int y) { return QRectF((x - built.x0) * cell, (y - built.y0) * cell, cell, cell); }, true);
        if (composite.opaque) {
            // Every tile opaque: drawn as an image without alpha, which the painter copies
            // rather than blends (opaque premultiplied pixels are opaque RGB32 ones).
            composite.opaqueView = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
        }
        composite.z = built.z;
        composite.x0 = built.x0;
        composite.y0 = built.y0;
        composite.columns = columns;
        composite.rows = rows;
        composite.cell = cell;
        composite.revision = revision;
    }
    // Composite pixel u lies at local x (composite x0 + u / cell) * span - centre, and likewise
    // for y; the range's part is drawn.
    const QRectF used((range.x0 - composite.x0) * cell, (range.y0 - composite.y0) * cell, (range.x1 - range.x0 + 1) * cell,
        (range.y1 - range.y0 + 1) * cell);
    const QPointF cw = camera.centerWorld();
    const QPointF corner(composite.x0 * span - cw.x(), composite.y0 * span - cw.y());
    const double scale = span / cell;
    const QImage& source = composite.opaque ? composite.opaqueView : composite.image;
    const QTransform toDevice = painter.transform();
    if (toDevice.type() <= QTransform::TxTranslate && std::abs(scale - 1.0) < 1e-9) {
        // Straight and one to one: on whole pixels, a plain copy.
        const QPointF at = corner + used.topLeft() + QPointF(toDevice.dx(), toDevice.dy());
        painter.setTransform(QTransform());
        painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), source, used);
        return true;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setTransform(QTransform(scale, 0, 0, scale, corner.x(), corner.y()), true);
    painter.drawImage(used, source, used);
    return true;
}

} // namespace qm
