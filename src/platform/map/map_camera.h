#pragma once

#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"

#include <QMarginsF>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace qm {

// The map view's camera: a Web Mercator view of the world centred on a position, at a
// fractional zoom, turned by a rotation, over a viewport of a given size.
//
// Rotation is in degrees, positive turning the map clockwise on screen; a camera rotated by
// minus the aircraft's track shows the track pointing up.
//
// "Local" coordinates are world pixels at the camera's zoom minus the centre's world pixel,
// before rotation: they stay small at every zoom, so painters draw in them with a transform of
// only translate(viewport centre) and rotate(rotation).
class MapCamera {
public:
    MapCamera() = default;
    MapCamera(const LatLng& center, double zoom, double rotation, const QSizeF& size);

    const LatLng& center() const { return m_center; }
    double zoom() const { return m_zoom; }
    double rotation() const { return m_rotation; }
    const QSizeF& size() const { return m_size; }

    // The centre in world pixels at the camera's zoom.
    QPointF centerWorld() const { return m_centerWorld; }
    double worldSize() const;

    QPointF worldToScreen(const QPointF& world) const;
    QPointF screenToWorld(const QPointF& screen) const;
    QPointF localToScreen(const QPointF& local) const;
    QPointF screenToLocal(const QPointF& screen) const;
    // The local point of a position, on the copy of the world nearest the centre.
    QPointF latLngToLocal(const LatLng& position) const;
    QPointF latLngToScreen(const LatLng& position) const { return localToScreen(latLngToLocal(position)); }
    // The position under a screen point, longitude wrapped into -180..180.
    LatLng screenToLatLng(const QPointF& screen) const;
    // Maps local coordinates to the screen (for QPainter::setTransform).
    QTransform localToScreenTransform() const;

    // The area the viewport shows, as a box around its four (rotated) corners.
    LatLngBounds visibleBounds() const;
    // The same in world pixels at the camera's zoom, not wrapped.
    QRectF visibleWorldRect() const;

    MapCamera withCenter(const LatLng& center) const;
    MapCamera withZoom(double zoom) const { return MapCamera(m_center, zoom, m_rotation, m_size); }
    MapCamera withSize(const QSizeF& size) const { return MapCamera(m_center, m_zoom, m_rotation, size); }
    MapCamera withRotation(double rotation) const { return MapCamera(m_center, m_zoom, rotation, m_size); }
    // The same geographic point stays under the focus (a screen point).
    MapCamera zoomedAround(const QPointF& focus, double zoom) const;
    MapCamera rotatedAround(const QPointF& focus, double rotation) const;
    // The map content follows the pointer by delta screen pixels.
    MapCamera panned(const QPointF& delta) const;

    // The camera that shows the bounds whole inside the viewport less the padding, at the
    // largest zoom within minZoom..maxZoom. A single point gives maxZoom.
    static MapCamera fit(const LatLngBounds& bounds, const QMarginsF& padding, const QSizeF& size,
        double rotation, double minZoom, double maxZoom);

    bool operator==(const MapCamera& other) const;

private:
    static MapCamera fromCenterWorld(const QPointF& centerWorld, double zoom, double rotation, const QSizeF& size);
    QPointF rotate(const QPointF& p) const;
    QPointF unrotate(const QPointF& p) const;
    QPointF viewportCenter() const { return {m_size.width() / 2.0, m_size.height() / 2.0}; }

    LatLng m_center;
    double m_zoom = 0.0;
    double m_rotation = 0.0;
    QSizeF m_size;
    QPointF m_centerWorld;
    double m_cos = 1.0;
    double m_sin = 0.0;
};

} // namespace qm

Q_DECLARE_METATYPE(qm::MapCamera)
