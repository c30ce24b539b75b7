#include "platform/map/turning_composite.h"

#include "core/utils/band_workers.h"

#include "platform/map/image_overlay_layer.h"
#include "platform/map/marker_layer.h"
#include "platform/map/painter_pixels.h"
#include "platform/map/polygon_layer.h"
#include "platform/map/polyline_layer.h"
#include "platform/map/tile_layer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace qm {
namespace {

int halfSide(const QSizeF& view)
{
    return static_cast<int>(std::ceil(std::hypot(view.width(), view.height()) / 2.0)) + TurningComposite::margin;
}

int devicePixels(double logical, qreal ratio) { return static_cast<int>(std::ceil(logical * ratio)); }

} // namespace

bool TurningComposite::isComposable(const MapLayer& layer)
{
    // Only these exact types: they draw the same for the same camera (and tile revision),
    // whereas a subclass may animate.
    const std::type_info& type = typeid(layer);
    return type == typeid(TileLayer) || type == typeid(PolylineLayer) || type == typeid(PolygonLayer) || type == typeid(MarkerLayer)
        || type == typeid(ImageOverlayLayer);
}

namespace {

QString seenKey(const MapLayer& layer, std::size_t index)
{
    return layer.key().isEmpty() ? QStringLiteral("#%1").arg(index) : layer.key();
}

} // namespace

quint64 TurningComposite::contentMark(const MapLayer& layer)
{
    // A stack built again hands the view new tile layers of the same source: what they draw is
    // kept by source (their identity) and tracked by the tile revision, so they count as the same.
    // Serials count up from 1 and never reach the top bit.
    if (const auto* tiles = dynamic_cast<const TileLayer*>(&layer)) {
        return (quint64(1) << 63) | (quint64(qHash(tiles->identity())) >> 1);
    }
    return layer.serial();
}

void TurningComposite::noteFrame(const std::vector<std::shared_ptr<MapLayer>>& layers)
{
    ++m_frames;
    QHash<QString, Seen> seen;
    seen.reserve(static_cast<qsizetype>(layers.size()));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const MapLayer& layer = *layers[i];
        const QString key = seenKey(layer, i);
        Seen now{contentMark(layer), -1};
        const auto before = m_seen.constFind(key);
        if (before != m_seen.constEnd()) {
            now.replacedAt = before->mark != now.mark ? m_frames : before->replacedAt;
        }
        seen.insert(key, now);
    }
    m_seen = std::move(seen);
}

bool TurningComposite::isChanging(const MapLayer& layer) const
{
    const quint64 mark = contentMark(layer);
    for (auto it = m_seen.constBegin(); it != m_seen.constEnd(); ++it) {
        if (it->mark == mark) {
            return it->replacedAt >= 0 && m_frames - it->replacedAt < changingFrames;
        }
    }
    return false;
}

QTransform TurningComposite::screenToPicture(const MapCamera& camera, qreal ratio) const
{
    // Screen to local coordinates of the camera now, across the pan since the picture was
    // painted, into the picture (its centre at the world pixel it was painted around).
    const QPointF shift = camera.centerWorld() - m_originWorld + QPointF(m_side / 2.0, m_side / 2.0);
    return camera.localToScreenTransform().inverted() * QTransform::fromTranslate(shift.x(), shift.y()) * QTransform::fromScale(ratio, ratio);
}

bool TurningComposite::covers(const MapCamera& camera, qreal ratio) const
{
    if (m_tiled.isNull()) {
        return false;
    }
    const QTransform toPicture = screenToPicture(camera, ratio);
    // A pixel inside all round, so that nearest sampling at the view's edge stays in the picture.
    const QRectF inside = QRectF(QPointF(), QSizeF(m_tiled.size())).adjusted(1, 1, -1, -1);
    const QSizeF size = camera.size();
    for (const QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()), QPointF(size.width(), size.height())}) {
        if (!inside.contains(toPicture.map(corner))) {
            return false;
        }
    }
    return true;
}

void TurningComposite::render(const MapPaintContext& context, const std::vector<const MapLayer*>& layers, const QColor& background)
{
    const MapCamera& camera = context.camera;
    const qreal ratio = context.devicePixelRatio;
    const int half = halfSide(camera.size());
    m_side = 2 * half;
    const int pixels = devicePixels(m_side, ratio);
    // Painted in rows into the tiles' own memory, then put into tiles in place: one buffer of the
    // picture's size, kept for the next picture (a turn in track-up paints one again as the
    // aircraft moves on or tiles arrive), whose memory pages are already there by then.
    QImage rows = m_tiled.paintRows(QSize(pixels, pixels));
    rows.setDevicePixelRatio(ratio);
    // The fill is the first touch of a fresh buffer's pages: in bands, so that the faults are
    // taken on several cores at once.
    BandWorkers& workers = BandWorkers::forFrames();
    const int count = workers.bandsFor(pixels);
    const QRgb fill = background.rgb();
    uchar* const bits = rows.bits();
    const qsizetype stride = rows.bytesPerLine();
    workers.run(count, [&](int band) {
        const auto [first, end] = BandWorkers::rowsOf(band, count, 0, pixels);
        for (int y = first; y < end; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            std::fill(line, line + pixels, fill);
        }
    });
    const MapCamera upright = camera.withRotation(0.0).withSize(QSizeF(m_side, m_side));
    {
        QPainter painter(&rows);
        painter.setTransform(upright.localToScreenTransform());
        const MapPaintContext wide{upright, QRectF(-half, -half, m_side, m_side), ratio, context.tilePainter, false};
        for (const MapLayer* layer : layers) {
            painter.save();
            layer->paint(painter, wide);
            painter.restore();
        }
    }
    rows = QImage();
    m_tiled.tileRows(workers);
    m_originWorld = camera.centerWorld();
    ++m_renders;
}

bool TurningComposite::paint(QPainter& painter, const MapPaintContext& context, const std::vector<const MapLayer*>& layers,
    const std::vector<quint64>& revisions, const QColor& background)
{
    const MapCamera& camera = context.camera;
    const qreal ratio = context.devicePixelRatio;
    const QSizeF size = camera.size();
    if (layers.empty() || size.isEmpty()) {
        return false;
    }
    const qint64 side = devicePixels(2 * halfSide(size), ratio);
    if (side * side > maxPixels) {
        return false;
    }
    Key key{{}, {}, revisions, camera.zoom(), ratio, background};
    for (const MapLayer* layer : layers) {
        key.layers.push_back(contentMark(*layer));
        key.opacities.push_back(layer->opacity());
    }
    if (!(key == m_key) || m_side != 2 * halfSide(size) || !covers(camera, ratio)) {
        render(context, layers, background);
        m_key = std::move(key);
        if (!covers(camera, ratio)) {
            return false;
        }
    }
    painter.save();
    painter.resetTransform();
    // The view's logical pixels to the picture's device pixels.
    const QTransform viewToPicture = screenToPicture(camera, ratio);
    const std::optional<PainterPixels> target = PainterPixels::of(painter);
    if (target && target->deviceTransform.type() <= QTransform::TxScale) {
        // Straight into the pixels the painter paints: the picture is opaque, so each pixel of
        // the view is simply replaced, within the system clip.
        const QTransform toImage = target->deviceTransform * QTransform::fromTranslate(-target->bounds.left(), -target->bounds.top());
        const QTransform fromImage = toImage.inverted() * viewToPicture;
        const QRect view = toImage.mapRect(QRectF(QPointF(), size)).toAlignedRect() & QRect(QPoint(), target->bounds.size());
        const QRegion clip = target->systemClip.isEmpty() ? QRegion(view) : target->systemClip.translated(-target->bounds.topLeft()) & view;
        m_tiled.sampleInto(target->bits, target->stride, std::vector<QRect>(clip.begin(), clip.end()), fromImage, BandWorkers::forFrames());
    } else {
        const QSize frame(devicePixels(size.width(), ratio), devicePixels(size.height(), ratio));
        if (m_frame.size() != frame || m_frame.devicePixelRatio() != ratio) {
            m_frame = QImage(frame, QImage::Format_RGB32);
            m_frame.setDevicePixelRatio(ratio);
        }
        const QTransform fromFrame = QTransform::fromScale(1.0 / ratio, 1.0 / ratio) * viewToPicture;
        m_tiled.sampleInto(m_frame.bits(), m_frame.bytesPerLine(), std::vector<QRect>{m_frame.rect()}, fromFrame, BandWorkers::forFrames());
        painter.drawImage(QPointF(), m_frame);
    }
    painter.restore();
    return true;
}

} // namespace qm
