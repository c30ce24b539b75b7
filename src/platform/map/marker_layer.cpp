#include "platform/map/marker_layer.h"

#include "core/utils/lru_cache.h"
#include "core/utils/band_workers.h"
#include "platform/map/painter_pixels.h"
#include "platform/map/sprite_blit.h"
#include "platform/map/turned_sprites.h"

#include <QPainter>

#include <cmath>
#include <optional>

namespace qm {
namespace {

// A look at a size and density. The look's hash is taken once, with the layer: a layer of five
// hundred traffic targets, rebuilt ten times a second, finds each picture by it in the frame.
struct MarkerLookKey {
    QString look;
    QSizeF size;
    qreal ratio = 0.0;
    std::size_t lookHash = 0;
    bool operator==(const MarkerLookKey& other) const
    {
        return lookHash == other.lookHash && size == other.size && ratio == other.ratio && look == other.look;
    }
    friend std::size_t qHash(const MarkerLookKey& key, std::size_t seed = 0)
    {
        return qHashMulti(seed, key.lookHash, key.size.width(), key.size.height(), key.ratio);
    }
};

// The pictures of markers that have a look, by look, size and density; enough for a few
// screens of traffic.
template <typename Picture>
LruCache<MarkerLookKey, Picture>& markerLooks()
{
    thread_local LruCache<MarkerLookKey, Picture> looks(4096);
    return looks;
}

} // namespace

MarkerLayer::MarkerLayer(QString key, std::vector<MapMarker> markers) : MapLayer(std::move(key)), m_markers(std::move(markers))
{
    m_lookHashes.reserve(m_markers.size());
    for (const MapMarker& marker : m_markers) {
        m_lookHashes.push_back(marker.look.isEmpty() ? 0 : qHash(marker.look));
    }
}

QRectF MarkerLayer::localBox(const MapCamera& camera, const MapMarker& marker) const
{
    const QPointF at = camera.latLngToLocal(marker.position);
    return QRectF(at.x() - marker.anchor.x() * marker.size.width(), at.y() - marker.anchor.y() * marker.size.height(),
        marker.size.width(), marker.size.height());
}

std::optional<MarkerLayer::Picture> MarkerLayer::held(std::size_t index, qreal ratio) const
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
        if (const Picture* drawn = markerLooks<Picture>().get(MarkerLookKey{marker.look, marker.size, ratio, m_lookHashes[index]})) {
            picture = *drawn;
            return picture;
        }
    }
    if (!marker.paint && marker.image.isNull()) {
        return picture;
    }
    return std::nullopt;
}

MarkerLayer::Picture MarkerLayer::painted(const MapMarker& marker, qreal ratio)
{
    Picture picture;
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
    picture.key = picture.image.cacheKey();
    return picture;
}

MarkerLayer::Picture MarkerLayer::keep(std::size_t index, qreal ratio, Picture picture) const
{
    const std::lock_guard lock(m_renderedLock);
    const MapMarker& marker = m_markers[index];
    if (marker.paint && !marker.look.isEmpty() && !picture.image.isNull()) {
        markerLooks<Picture>().put(MarkerLookKey{marker.look, marker.size, ratio, m_lookHashes[index]}, picture);
    }
    if (m_renderedRatio == ratio) {
        m_rendered[index] = picture;
    }
    return picture;
}

MarkerLayer::Picture MarkerLayer::picture(std::size_t index, qreal ratio) const
{
    if (std::optional<Picture> ready = held(index, ratio)) {
        return *std::move(ready);
    }
    return keep(index, ratio, painted(m_markers[index], ratio));
}

void MarkerLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    if (!context.turning) {
        TurnedSprites::ofThisThread().clear(); // the turn is over: the turned pictures' memory back
    }
    const qreal ratio = context.devicePixelRatio;
    const QTransform toDevice = painter.transform();
    // Turned while the map turns, or one to one on whole pixels: the pictures are written straight
    // into the painter's pixels, in the frame's bands (QPainter draws them one after another on
    // one thread, five hundred traffic plates a frame).
    // Unturned at another display scale (125 %), the pictures, made at that scale, go in as they
    // are on whole device pixels too: QPainter would resample each one to its fractional place.
    const bool unturned = toDevice.type() <= QTransform::TxTranslate;
    if ((unturned || (context.turning && toDevice.type() > QTransform::TxTranslate)) && painter.opacity() * opacity() == 1.0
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

void MarkerLayer::paintMissing(const std::vector<std::pair<std::size_t, QRectF>>& shown, std::vector<Picture>& pictures,
    const std::vector<std::size_t>& missing, qreal ratio) const
{
    if (missing.empty()) {
        return;
    }
    // A band paints a share of the pictures on its own thread (a marker's paint keeps its own
    // pieces per thread); the layer's stores are filled afterwards, on this one.
    BandWorkers& workers = BandWorkers::forFrames();
    constexpr std::size_t kPerShare = 8;
    // On two cores the one worker is the turning picture's too: the frame paints its own.
    const int count = missing.size() < 2 * kPerShare || workers.threads() <= 2
        ? 1
        : static_cast<int>(std::min<std::size_t>((missing.size() + kPerShare - 1) / kPerShare, 4 * static_cast<std::size_t>(workers.threads())));
    const auto paintShare = [&](int share) {
        const std::size_t from = missing.size() * static_cast<std::size_t>(share) / static_cast<std::size_t>(count);
        const std::size_t to = missing.size() * static_cast<std::size_t>(share + 1) / static_cast<std::size_t>(count);
        for (std::size_t m = from; m < to; ++m) {
            pictures[missing[m]] = painted(m_markers[shown[missing[m]].first], ratio);
        }
    };
    if (count == 1) {
        paintShare(0);
    } else {
        workers.run(count, paintShare);
    }
    for (const std::size_t m : missing) {
        pictures[m] = keep(shown[m].first, ratio, std::move(pictures[m]));
    }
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
    const qreal ratio = context.devicePixelRatio;
    const bool oneToOne = toImage.type() <= QTransform::TxTranslate && ratio == 1.0;
    // Unturned at another scale: the device pixels are the local ones times the ratio.
    const bool scaledOnly = !oneToOne && toImage.type() <= QTransform::TxScale && toImage.m11() == ratio && toImage.m22() == ratio;
    if (!oneToOne && !scaledOnly && !context.turning) {
        return false;
    }
    // The markers in view and their pictures; those not yet painted (a zoom re-places the traffic
    // plates, an update turns the arrowheads) are painted in the frame's bands.
    std::vector<std::pair<std::size_t, QRectF>> shown;
    std::vector<Picture> pictures;
    std::vector<std::size_t> missing; // indices into shown
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const QRectF box = localBox(context.camera, m_markers[i]);
        if (!box.intersects(context.localViewport)) {
            continue;
        }
        std::optional<Picture> ready = held(i, ratio);
        if (!ready) {
            missing.push_back(shown.size());
        }
        shown.emplace_back(i, box);
        pictures.push_back(ready ? *std::move(ready) : Picture());
    }
    paintMissing(shown, pictures, missing, ratio);
    // Turned with the map: each picture from a copy turned once for a few frames of the turn.
    const bool turned = !oneToOne && !scaledOnly;
    std::vector<TurnedSprites::Wanted> wanted;
    std::vector<SpriteBlit::Placed> sprites;
    sprites.reserve(shown.size());
    QRect reach;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const QRectF& box = shown[k].second;
        const Picture& drawn = pictures[k];
        if (drawn.image.isNull() || drawn.opaque.isEmpty()) {
            continue;
        }
        const QSizeF pixels = drawn.image.size();
        const QTransform boxToImage(box.width() / pixels.width(), 0, 0, box.height() / pixels.height(), box.left(), box.top());
        // Unturned at one device pixel a pixel, the picture at its own size on whole pixels, as
        // a straight frame puts its symbols: crisp, a plain copy.
        QTransform toTarget = boxToImage * toImage;
        if (oneToOne) {
            toTarget = QTransform::fromTranslate(std::round(box.left() + toImage.dx()), std::round(box.top() + toImage.dy()));
        } else if (scaledOnly) {
            // A picture made at the display's scale goes in at its own size, its corner on the
            // nearest device pixel; one of another scale (an image marker) is left to QPainter.
            if (drawn.image.devicePixelRatio() != ratio) {
                return false;
            }
            const QPointF corner = toImage.map(box.topLeft());
            toTarget = QTransform::fromTranslate(std::round(corner.x()), std::round(corner.y()));
        }
        if (turned) {
            wanted.push_back({&drawn.image, drawn.key, drawn.opaque, toTarget});
            continue;
        }
        sprites.push_back(SpriteBlit::place(drawn.image, drawn.opaque, toTarget));
        reach |= sprites.back().bounds;
    }
    if (turned) {
        sprites = TurnedSprites::ofThisThread().place(wanted);
        for (const SpriteBlit::Placed& sprite : sprites) {
            reach |= sprite.bounds;
        }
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
