#pragma once

#include "platform/map/map_camera.h"
#include "platform/map/map_layer.h"
#include "platform/map/worker_job.h"

#include <QFuture>
#include <QImage>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QThreadPool;

namespace qm {

// Pictures of runs of layers that draw alike for alike cameras (lines, polygons, markers, images
// on three corners), kept between frames: while the zoom and rotation hold, a pan moves the
// picture instead of drawing every shape and symbol again. The picture covers the view and a
// margin around it.
//
// Pictures are made on a worker thread, never on the frame that needs one: while a pan nears the
// picture's edge (the pan's speed tells how soon) the next picture is made ahead, around where the
// view is going, and swapped in when it is ready. Until then, and during a zoom or a turn, the
// picture there is is drawn moved, scaled and turned to the camera; only layers the view never had
// a picture of are drawn straight, on the frame they first show.
class ShapeLayerCache {
public:
    // Extra room around the view, in pixels, that a picture covers.
    static constexpr int margin = 256;
    // How far ahead a picture is made for a pan: the time one takes, with room to spare.
    static constexpr double leadMs = 150.0;

    // pictureReady runs on the thread of `context` (the view) when a picture made on a worker is
    // ready; the view then draws a frame to swap it in. Nothing runs once context is gone.
    ShapeLayerCache(QObject* context = nullptr, std::function<void()> pictureReady = {});
    ~ShapeLayerCache();
    ShapeLayerCache(const ShapeLayerCache&) = delete;
    ShapeLayerCache& operator=(const ShapeLayerCache&) = delete;

    static bool isCacheable(const MapLayer& layer);
    // The threads that make the map's pictures (the shape pictures, tile composites, the turning
    // picture).
    static QThreadPool& workers();
    // Called first by every job run on workers(): on a machine of few cores, lowers the thread's
    // priority below the UI thread's.
    static void onWorker();

    // Paints the run of layers; the painter's transform maps local coordinates to the widget.
    // runIndex tells runs of the same frame apart; panVelocity is the view's pan in screen pixels
    // per millisecond (zero at rest).
    void paint(QPainter& painter, const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& run,
        std::size_t runIndex, QPointF panVelocity = {});
    void clear();
    // How many pictures were made (for tests).
    int renders() const { return m_renders.load(); }
    // How often a run was drawn straight to the view (layers the cache had no picture of).
    int straightDraws() const { return m_straightDraws; }
    // Whether a picture is being made.
    bool preparing() const;
    // Waits until every picture being made is ready (tests and benchmarks; the next frame swaps
    // them in).
    void waitForPictures() const;

private:
    struct Key {
        std::vector<quint64> layers; // serials
        std::vector<double> opacities;
        double zoom = -1.0;
        double rotation = 0.0;
        qreal ratio = 0.0;
        bool operator==(const Key&) const = default;
        bool sameContent(const Key& other) const
        {
            return layers == other.layers && opacities == other.opacities && ratio == other.ratio;
        }
    };
    struct Picture {
        Key key;
        MapCamera camera;    // the camera it was painted for
        QPointF originWorld; // the camera centre, in world pixels, when painted
        QRect area;          // the picture's place on the screen then, in logical pixels
        QImage image;
        QRect opaque;        // of the image: where anything was drawn
    };
    struct Job : WorkerJob {
        Key key;
        MapCamera camera;
        std::vector<std::shared_ptr<const MapLayer>> layers;
        Picture result;
    };
    struct Entry {
        Picture shown;
        std::shared_ptr<Job> job;
    };
    static void render(Picture& picture, Key key, const MapCamera& camera, qreal ratio,
        const std::vector<std::shared_ptr<const MapLayer>>& run, const std::atomic<bool>* cancelled);
    void prepare(Entry& entry, const Key& key, const MapCamera& camera, const std::vector<std::shared_ptr<const MapLayer>>& run);
    // Draws the picture for the camera now (moved, scaled, turned); false when it can't.
    static bool drawTransformed(QPainter& painter, const Picture& picture, const MapCamera& camera);
    // Draws the picture with its top left corner at `placed` (logical pixels of the screen).
    static void drawPlaced(QPainter& painter, const Picture& picture, QPointF placed);

    QPointer<QObject> m_context;
    std::function<void()> m_pictureReady;
    std::vector<Entry> m_entries;
    std::atomic<int> m_renders{0};
    int m_straightDraws = 0;
};

} // namespace qm
