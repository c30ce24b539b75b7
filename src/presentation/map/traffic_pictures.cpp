/*
 * Draws the arrowheads and plates of traffic markers by copying small cached pictures. Each draw
 * function builds a key from what changes its piece's look and passes it, with a lambda that
 * paints the piece, to drawTrafficPiece. That adds the offset within a pixel, the scale and the
 * render hints to the key, then copies a held picture, makes a missing one, or runs the lambda
 * straight on the painter. The caches belong to the calling thread and so need no lock. Anything
 * new that a lambda's painting depends on must enter its key too, or an outdated picture is
 * copied.
 */
#include "presentation/map/traffic_pictures.h"

#include "core/utils/lru_cache.h"
#include "platform/map/painter_pixels.h"
#include "platform/map/sprite_blit.h"
#include "presentation/map/traffic_marker.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>

namespace qm {
namespace {

// The picture and its opaque bounds, worked out once when it is made and handed to the placing
// step at each copy.
struct TrafficPiece {
    QImage image;
    QRect opaque;
};

struct TrafficPieces {
    LruCache<QString, TrafficPiece> plates{TrafficPictures::kCapacity};
    LruCache<QString, TrafficPiece> arrows{TrafficPictures::kCapacity};
    // Five hundred targets with a tag and a label have at most 1000 different texts, which fit in
    // these 2400 entries.
    LruCache<QString, QSizeF> sizes{4 * TrafficPictures::kCapacity};
    int painted = 0;
};

TrafficPieces& trafficPieces()
{
    // Built at a thread's first call. The reference belongs to that thread and must not be handed
    // to another.
    thread_local TrafficPieces held;
    return held;
}

QFont trafficPieceFont(int pixelSize, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Draws a piece that `paintDirect` paints within `bounds` (the painter's coordinates) from its
// picture under `key`, made at the piece's offset within a device pixel and scale; paints it
// directly where its pixels can't be written as QPainter would write them.
template <typename Paint>
void drawTrafficPiece(QPainter& painter, LruCache<QString, TrafficPiece>& cache, const QString& key, const QRectF& bounds, const Paint& paintDirect)
{
    const std::optional<PainterPixels> target = PainterPixels::of(painter);
    // At a fractional density (125 %) a text's copy lands a little off its direct paint: painted
    // directly there.
    const auto whole = [](qreal scale) { return scale >= 1.0 && scale == std::round(scale); };
    // A copy takes neither rotation, opacity nor blend mode from the painter, so those cases are
    // painted directly. Whole scales from 1 up pass: 2.0 does, 1.25 and mirrored scales do not.
    if (!target || target->opaque || target->deviceTransform.type() > QTransform::TxScale || !whole(target->deviceTransform.m11())
        || !whole(target->deviceTransform.m22()) || painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        paintDirect(painter);
        return;
    }
    const QTransform& toDevice = target->deviceTransform;
    const QRectF device = toDevice.mapRect(bounds);
    // Floor and not a plain cast, so that the offset stays within 0 to 1 left of the origin too:
    // -0.4 gives corner -1 and offset 0.6, where a cast would give 0 and cut the piece off.
    const QPoint corner(static_cast<int>(std::floor(device.left())), static_cast<int>(std::floor(device.top())));
    const QPointF within = device.topLeft() - QPointF(corner);
    // Offsets within a pixel told apart to 1/256 pixel: nothing a pilot could see.
    const QString fullKey = key
        + QStringLiteral("|%1,%2|%3,%4|%5")
              .arg(std::lround(within.x() * 256))
              .arg(std::lround(within.y() * 256))
              .arg(toDevice.m11(), 0, 'g', 17)
              .arg(toDevice.m22(), 0, 'g', 17)
              .arg(static_cast<int>(painter.renderHints()));
    TrafficPiece* piece = cache.get(fullKey);
    if (!piece) {
        TrafficPiece made;
        // Room for the offset plus the piece, rounded up, and one spare pixel: offset 0.6 and
        // width 88 give 89 + 1 = 90.
        made.image = QImage(static_cast<int>(std::ceil(within.x() + device.width())) + 1,
            static_cast<int>(std::ceil(within.y() + device.height())) + 1, QImage::Format_ARGB32_Premultiplied);
        made.image.fill(Qt::transparent);
        QPainter p(&made.image);
        p.setRenderHints(painter.renderHints());
        // Scales first and then shifts by whole device pixels, so the lambda can use its real
        // coordinates and the piece lands at its offset within the picture.
        p.setTransform(toDevice * QTransform::fromTranslate(-corner.x(), -corner.y()));
        paintDirect(p);
        p.end();
        made.opaque = SpriteBlit::opaqueBounds(made.image);
        ++trafficPieces().painted;
        cache.put(fullKey, std::move(made));
        // The picture was moved into the cache, so it is fetched again from there.
        piece = cache.get(fullKey);
    }
    // From device coordinates to those of the pixel buffer, whose first pixel lies at the top left
    // of the target's bounds.
    const QPoint at = corner - target->bounds.topLeft();
    const SpriteBlit::Placed placed = SpriteBlit::place(piece->image, piece->opaque, QTransform::fromTranslate(at.x(), at.y()));
    const QRect view(QPoint(), target->bounds.size());
    if (target->systemClip.isEmpty()) {
        SpriteBlit::draw(target->bits, target->stride, view, placed);
        return;
    }
    // The rectangles of a QRegion do not overlap, so no pixel is blended twice.
    for (const QRect& rect : target->systemClip.translated(-target->bounds.topLeft()) & view) {
        SpriteBlit::draw(target->bits, target->stride, rect, placed);
    }
}

QString trafficColorKey(const QColor& color)
{
    // Includes the alpha, so a half-transparent border and a solid one of the same colour get
    // different keys.
    return QString::number(color.rgba(), 16);
}

} // namespace

double TrafficPictures::headingBucket(double track)
{
    // 359.6 rounds to 360 and becomes 0, so north has one picture and not two. One turn at most is
    // taken off.
    const double bucket = std::round(track);
    return bucket >= 360.0 ? bucket - 360.0 : bucket;
}

const QFont& TrafficPictures::font(Font font)
{
    thread_local const QFont tag = trafficPieceFont(10, true);
    thread_local const QFont label = trafficPieceFont(9, false);
    return font == Font::tag ? tag : label;
}

QSizeF TrafficPictures::plateSize(const QString& text, Font which)
{
    // Placing the plates of five hundred targets asks up to fourteen sizes each.
    const QString key = (which == Font::tag ? QStringLiteral("t") : QStringLiteral("l")) + text;
    LruCache<QString, QSizeF>& sizes = trafficPieces().sizes;
    if (const QSizeF* known = sizes.get(key)) {
        return *known;
    }
    const QFontMetricsF metrics(font(which));
    // The text is centred, so this leaves 4 on either side and 1 above and below.
    const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
    sizes.put(key, size);
    return size;
}

void TrafficPictures::drawPlate(QPainter& painter, const QString& text, Font which, const QColor& textColor, const QColor& border,
    const QRectF& box)
{
    // The box's size is in the key but not its position, so equal plates share a picture wherever
    // they stand at the same offset within a pixel.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6")
                            .arg(text, which == Font::tag ? QStringLiteral("t") : QStringLiteral("l"), trafficColorKey(textColor), trafficColorKey(border))
                            .arg(box.width(), 0, 'g', 17)
                            .arg(box.height(), 0, 'g', 17);
    // The extra pixel all round holds the half of the border's stroke that falls outside the box,
    // with its smoothed edge.
    drawTrafficPiece(painter, trafficPieces().plates, key, box.adjusted(-1, -1, 1, 1), [&](QPainter& p) {
        p.save();
        p.setFont(font(which));
        p.setPen(border.alpha() > 0 ? QPen(border, 0.5) : Qt::NoPen);
        p.setBrush(QColor(15, 23, 42, 204));
        p.drawRoundedRect(box, 4, 4);
        p.setPen(textColor);
        p.drawText(box, Qt::AlignCenter, text);
        p.restore();
    });
}

void TrafficPictures::drawArrowhead(QPainter& painter, QPointF centre, double heading, const QColor& fill, bool hollow)
{
    constexpr double size = TrafficMarker::kSymbolSize;
    const QString key = QStringLiteral("%1|%2|%3").arg(heading, 0, 'g', 17).arg(trafficColorKey(fill)).arg(hollow ? 1 : 0);
    // The outline's round joins reach 2 pixels beyond the 0.4-of-the-size tip.
    const QRectF bounds(centre - QPointF(size / 2 + 2, size / 2 + 2), QSizeF(size + 4, size + 4));
    // The turn is made inside the lambda. Rotating the painter before the call would fail the
    // scale-only check, and every arrowhead would be painted directly.
    drawTrafficPiece(painter, trafficPieces().arrows, key, bounds, [&](QPainter& p) {
        p.save();
        p.translate(centre);
        p.rotate(heading);
        TrafficMarker::paintArrowhead(p, QRectF(-size / 2, -size / 2, size, size), fill, hollow);
        p.restore();
    });
}

int TrafficPictures::platesHeld()
{
    return static_cast<int>(trafficPieces().plates.size());
}

int TrafficPictures::arrowsHeld()
{
    return static_cast<int>(trafficPieces().arrows.size());
}

int TrafficPictures::picturesPainted()
{
    // Counts pictures made, including those dropped since; copies and direct paints leave it
    // unchanged.
    return trafficPieces().painted;
}

} // namespace qm
