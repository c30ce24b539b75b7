#pragma once

#include "platform/map/map_camera.h"

#include <QString>

#include <atomic>

class QPainter;

namespace qm {

class MapView;
class TilePainter;

// What a layer is given to paint one frame. The painter's transform maps local coordinates
// (see MapCamera) to the widget, so layers draw positions with camera.latLngToLocal().
struct MapPaintContext {
    const MapCamera& camera;
    // The viewport in local coordinates (a box around the rotated screen).
    QRectF localViewport;
    qreal devicePixelRatio = 1.0;
    // Draws the view's loaded tiles; tile layers draw through it.
    const TilePainter* tilePainter = nullptr;
    // The map turned or zoomed lately: tile layers sample nearest rather than smoothly, at half
    // the cost. The view draws a frame at rest once turning and zooming stop.
    bool turning = false;
};

struct MapPointerEvent {
    QPointF screen;
    LatLng position;
    const MapCamera& camera;
};

// One layer of the map view, drawn in the order the view holds them, bottom first. Features
// build layers and hand them to the view; they never subclass the view. A layer is a
// description that the view may paint many times; the view keeps the running state of tile
// layers (requests, images) by layer key, so a rebuilt layer with the same key keeps its tiles.
class MapLayer {
public:
    explicit MapLayer(QString key = {}) : m_key(std::move(key)) {}
    // A copy is another layer, with a serial of its own.
    MapLayer(const MapLayer& other) : m_key(other.m_key), m_opacity(other.m_opacity) {}
    MapLayer& operator=(const MapLayer& other)
    {
        m_key = other.m_key;
        m_opacity = other.m_opacity;
        m_serial = nextSerial();
        return *this;
    }
    virtual ~MapLayer() = default;

    // Never the same for two layers of the process, even one made where a freed layer was:
    // what the view keeps drawn of a layer is kept by this.
    quint64 serial() const { return m_serial; }

    // Identifies the layer across rebuilds; a new key means new tiles. May be empty.
    const QString& key() const { return m_key; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

    virtual void paint(QPainter& painter, const MapPaintContext& context) const = 0;

    // Pointer input, offered to layers from the top down before the view's own gestures. A layer
    // that returns true from pointerPressed receives the moves and the release of that press
    // (a draggable route point, for one) and the view pans nothing.
    virtual bool pointerPressed(const MapPointerEvent& event) { return false; }
    virtual void pointerMoved(const MapPointerEvent& event) {}
    virtual void pointerReleased(const MapPointerEvent& event) {}
    // A taken press that ends without a release (the layer left the view).
    virtual void pointerCancelled() {}

    // A layer may instead watch a press it does not take yet (a route leg that may be pulled
    // out): taps and long presses still reach the view, which pans nothing while the layer
    // watches; the layer takes the gesture over (and then receives pointerMoved and
    // pointerReleased) when watchedPointerMoved answers true. watchEnded closes a watch that was
    // never taken over.
    virtual bool pointerWatched(const MapPointerEvent& event) { return false; }
    virtual bool watchedPointerMoved(const MapPointerEvent& event) { return false; }
    virtual void watchEnded() {}

    // Called when the layer joins or leaves a view, for layers that animate (they call
    // view->update()) or listen to the camera.
    virtual void attach(MapView* view) {}
    virtual void detach(MapView* view) {}

private:
    static quint64 nextSerial()
    {
        static std::atomic<quint64> serials{0};
        return ++serials;
    }

    QString m_key;
    double m_opacity = 1.0;
    quint64 m_serial = nextSerial();
};

} // namespace qm
