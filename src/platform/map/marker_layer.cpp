#include "platform/map/marker_layer.h"

#include "core/utils/lru_cache.h"
#include "core/utils/band_workers.h"
#include "platform/map/painter_pixels.h"
#include "platform/map/sprite_blit.h"

#include <QPainter>

#include <cmath>
#include <optional>

namespace qm {
namespace {

// The pictures of markers that have a look, by look, size and density; enough for a few
// screens of traffic.
template <typename Picture>
LruCache<QString, Picture>& markerLooks()
{
    thread_local LruCache<QString, Picture> looks(4096);
    return looks;
}

QString markerLookKey(const MapMarker& marker, qreal ratio)
{
    return marker.look + QStringLiteral("|%1x%2@%3").arg(marker.size.width()).arg(marker.size.height()).arg(ratio);
}

} // namespace

MarkerLayer::MarkerLayer(QString key, std::vector<MapMarker> markers) : MapLayer(std::move(key)), m_markers(std::move(markers)) {}

QRectF MarkerLayer::localBox(const MapCamera& camera, const MapMarker& marker) const
{
    const QPointF at = camera.latLngToLocal(marker.position);
    return QRectF(at.x() - marker.anchor.x() * marker.size.width(), at.y() - marker.anchor.y() * marker.size.height(),
        marker.size.width(), marker.size.height());
}

MarkerLayer::Picture MarkerLayer::picture(std::size_t index, qreal ratio) const
{
    const std::lock_guard lock(m_renderedLock);
    if (m_renderedRatio != ratio) {
        m_rendered.assign(m_markers.size(), Picture());
        m_renderedRatio = ratio;
    }
    const MapMarker& marker = m_markers[index];
    Picture& picture = m_rendered[index];
    if (!picture.image.isNull()) {
        return picture;
    }
    if (!marker.look.isEmpty()) {
        if (const Picture* drawn = markerLooks<Picture>().get(markerLookKey(marker, ratio))) {
            picture = *drawn;
            return picture;
        }
    }
    if (marker.paint) {
        const QSize pixels(std::max(1, static_cast<int>(std::ceil(marker.size.width() * ratio))),
            std::max(1, static_cast<int>(std::ceil(marker.size.height() * ratio))));
        picture.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(ratio);
        picture.image.fill(Qt::transparent);
        QPainter p(&picture.image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        marker.paint(p, marker.size);
        p.end();
    } else if (!marker.image.isNull()) {
        picture.image = marker.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        return picture;
    }
    picture.opaque = SpriteBlit::opaqueBounds(picture.image);
    if (marker.paint && !marker.look.isEmpty()) {
        markerLooks<Picture>().put(markerLookKey(marker, ratio), picture);
    }
    return picture;
}

void MarkerLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    const qreal ratio = context.devicePixelRatio;
    const QTransform toDevice = painter.transform();
    // Turned while the map turns, or one to one on whole pixels: the pictures are written straight
    // into the painter's pixels, in the frame's bands (QPainter draws them one after another on
    // one thread, five hundred traffic plates a frame).
    const bool oneToOne = toDevice.type() <= QTransform::TxTranslate && ratio == 1.0;
    if ((oneToOne || (context.turning && toDevice.type() > QTransform::TxTranslate)) && painter.opacity() * opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && paintTurned(painter, context)) {
        return;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity());
    // While the map turns, turned symbols are sampled nearest, as the tiles are: the frame at
    // rest after the turn draws them smooth.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !context.turning);
    // Unturned, local coordinates reach the painter's device by a plain move (to the screen, or
    // to a picture of it): boxes go there directly and land on whole pixels.
    const bool straight = toDevice.type() <= QTransform::TxTranslate;
    const QPointF origin(toDevice.dx(), toDevice.dy());
    if (straight) {
        painter.setTransform(QTransform());
    }
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        QRectF box = localBox(context.camera, m_markers[i]);
        if (!box.intersects(context.localViewport)) {
            continue;
        }
        const QImage image = picture(i, ratio).image;
        if (image.isNull()) {
            continue;
        }
        if (straight) {
            // Whole pixels keep small symbols crisp and take the fast path; at one device pixel
            // a pixel the picture is drawn at its own size (a box of a fractional width is not
            // squeezed into it).
            box.translate(origin);
            const QPointF at(std::round(box.left()), std::round(box.top()));
            if (ratio == 1.0) {
                painter.drawImage(at, image);
                continue;
            }
            box.moveTopLeft(at);
        }
        painter.drawImage(box, image);
    }
    painter.restore();
}

bool MarkerLayer::paintTurned(QPainter& painter, const MapPaintContext& context) const
{
    // Symbols over the frame, as QPainter draws them without smoothing, written
    // straight into the painter's pixels in the frame's bands: QPainter visits every pixel of
    // each turned box, one thread for all of them.
    const std::optional<PainterPixels> target = PainterPixels::of(painter);
    if (!target || target->deviceTransform.type() == QTransform::TxProject) {
        return false;
    }
    const QTransform toImage = target->deviceTransform * QTransform::fromTranslate(-target->bounds.left(), -target->bounds.top());
    const bool oneToOne = toImage.type() <= QTransform::TxTranslate && context.devicePixelRatio == 1.0;
    std::vector<SpriteBlit::Placed> sprites;
    sprites.reserve(m_markers.size());
    std::vector<Picture> held; // the pictures the sprites point at, for the frame's length
    held.reserve(m_markers.size());
    QRect reach;
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const QRectF box = localBox(context.camera, m_markers[i]);
        if (!box.intersects(context.localViewport)) {
            continue;
        }
        Picture copy = picture(i, context.devicePixelRatio);
        if (copy.image.isNull() || copy.opaque.isEmpty()) {
            continue;
        }
        held.push_back(std::move(copy));
        const Picture& drawn = held.back();
        const QSizeF pixels = drawn.image.size();
        const QTransform boxToImage(box.width() / pixels.width(), 0, 0, box.height() / pixels.height(), box.left(), box.top());
        // Unturned at one device pixel a pixel, the picture at its own size on whole pixels, as
        // a straight frame puts its symbols: crisp, a plain copy.
        const QTransform toTarget = oneToOne
            ? QTransform::fromTranslate(std::round(box.left() + toImage.dx()), std::round(box.top() + toImage.dy()))
            : boxToImage * toImage;
        sprites.push_back(SpriteBlit::place(drawn.image, drawn.opaque, toTarget));
        reach |= sprites.back().bounds;
    }
    // In the layer's order: a later marker lies over an earlier one.
    SpriteBlit::drawInBands(*target, sprites, reach);
    return true;
}

const MapMarker* MarkerLayer::markerAt(const MapCamera& camera, const QPointF& screen) const
{
    const QPointF local = camera.screenToLocal(screen);
    for (auto it = m_markers.rbegin(); it != m_markers.rend(); ++it) {
        if (localBox(camera, *it).contains(local)) {
            return &*it;
        }
    }
    return nullptr;
}

} // namespace qm
