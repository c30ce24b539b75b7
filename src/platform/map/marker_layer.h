#pragma once

#include "platform/map/map_layer.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// A symbol at a position: painted once into an image of its box (or given as an image) and
// then drawn from that image every frame. It turns with the map (no counter-rotation).
struct MapMarker {
    QString id;
    LatLng position;
    QSizeF size{24, 24};
    // Draws the symbol into a box of `size`, origin at its top-left.
    std::function<void(QPainter&, const QSizeF&)> paint;
    // A ready picture, used when no paint function is given; scaled to the box.
    QImage image;
    // The point of the box that stands on the position, as fractions of the box.
    QPointF anchor{0.5, 0.5};
    // Called for a tap inside the box; the tap then goes no further.
    std::function<void()> onTap;
    // Markers painted with the same non-empty look (and size) draw the same picture: a layer
    // rebuilt ten times a second (traffic) takes the pictures of unchanged symbols from the
    // markers painted before it instead of painting every symbol again.
    QString look;
};

class MarkerLayer : public MapLayer {
public:
    MarkerLayer(QString key, std::vector<MapMarker> markers);

    const std::vector<MapMarker>& markers() const { return m_markers; }
    void paint(QPainter& painter, const MapPaintContext& context) const override;
    // The topmost marker whose box holds the screen point, or nullptr.
    const MapMarker* markerAt(const MapCamera& camera, const QPointF& screen) const;
    // Whether a tap on a marker stops at it. A layer whose markers only show where something is
    // (a route's waypoints) lets the tap through to what lies under it and to the map.
    virtual bool takesTaps() const { return true; }

private:
    // A marker's picture and the part of it that is not transparent.
    struct Picture {
        QImage image;
        QRect opaque;
        qint64 key = 0; // the image's cacheKey(): a turning frame looks five hundred up
    };
    QRectF localBox(const MapCamera& camera, const MapMarker& marker) const;
    // The marker's picture at the ratio, painted or taken from a marker of the same look; null
    // when it has none. A copy (the pixels are shared): a picture of the map made on a worker may
    // draw the layer while a frame does.
    Picture picture(std::size_t index, qreal ratio) const;
    // The marker's picture when it is painted already or has none (null); nullopt when it is yet
    // to be painted.
    std::optional<Picture> held(std::size_t index, qreal ratio) const;
    // Paints the marker's picture; touches nothing of the layer, so any thread may.
    static Picture painted(const MapMarker& marker, qreal ratio);
    // Keeps a painted picture for the marker and the markers of its look; returns it.
    Picture keep(std::size_t index, qreal ratio, Picture picture) const;
    // Paints the pictures of shown[missing[...]] into pictures, shared among the band workers.
    void paintMissing(const std::vector<std::pair<std::size_t, QRectF>>& shown, std::vector<Picture>& pictures,
        const std::vector<std::size_t>& missing, qreal ratio) const;
    // Draws the markers of a turning frame into the painter's pixels; false when it can't.
    bool paintTurned(QPainter& painter, const MapPaintContext& context) const;

    std::vector<MapMarker> m_markers;
    std::vector<std::size_t> m_lookHashes; // per marker, of its look
    mutable std::mutex m_renderedLock; // guards the two below
    mutable std::vector<Picture> m_rendered; // per marker, at m_renderedRatio
    mutable qreal m_renderedRatio = 0.0;
};

} // namespace qm
