#pragma once

#include "platform/map/map_layer.h"
#include "platform/map/picture_tiles.h"
#include "platform/map/tile_painter.h"
#include "platform/map/tiled_pixels.h"
#include "platform/map/turned_picture.h"
#include "platform/map/worker_job.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QObject;

namespace qm {

class TilePainter;

// How the view moves, for making its next picture ahead of it.
struct ViewMotion {
    QPointF panVelocity;       // the content's motion on the screen, in pixels a millisecond
    double zoomVelocity = 0.0; // zoom levels a millisecond
    QPointF driftVelocity;     // the centre's motion across a zoom, in world widths a millisecond
};

// While the map turns, the bottom of its layer stack (the tile layers and the shapes drawn over
// them, up to the first layer that draws itself anew each frame or was replaced lately) is painted once north-up into
// an opaque picture that holds the view at any rotation about its centre and some room to move.
// Each turning frame then only samples that picture turned, nearest, as the tiles are sampled
// while turning: a turn fetches no tile composite and strokes nothing. The picture is kept in
// page-sized tiles (`TiledPixels`), so that a turned frame reads from few memory pages at a time. Markers turn with the map
// as they do in any frame. The frame at rest, once the turn stops, is drawn as usual, crisp.
//
// The picture is made on a worker thread from the layers and a snapshot of their tiles, never on
// the frame that needs it: until it is ready the view draws its layers as usual, and a picture for
// another zoom is never shown.
class TurningComposite {
public:
    // pictureReady runs on the thread of `context` (the view) when a picture made on a worker is
    // ready; the view then draws a frame to use it. Nothing runs once context is gone.
    explicit TurningComposite(QObject* context = nullptr, std::function<void()> pictureReady = {});
    ~TurningComposite();
    TurningComposite(const TurningComposite&) = delete;
    TurningComposite& operator=(const TurningComposite&) = delete;

    // Room to pan, in pixels, beyond the circle through the view's corners: a turn in track-up
    // follows the aircraft, a few pixels a second, so a picture lasts through a long turn.
    static constexpr int margin = 256;
    // A larger picture (a huge high-density view) is not worth its memory: turn frames draw as usual.
    static constexpr qint64 maxPixels = 4096LL * 4096LL;
    // How many zoom levels a picture drawn scaled during a pinch may be off before the next is made.
    static constexpr double pinchSlack = 0.15;
    // While the zoom goes on, the picture for the zoom the pinch is heading to is made before the
    // one shown runs out, and the one shown stays in use while it holds the view and is no more
    // than this many levels off (a pinch in magnifies it).
    static constexpr double zoomingSlack = 0.35;
    // How far ahead of a pinch the next picture is made, in levels: out, its picture takes in
    // more of the map and lasts; in, it still holds the view at the zoom it is made from.
    static constexpr double zoomOutAhead = 0.6;
    static constexpr double zoomInAhead = 0.3;

    // The layers that may go into the picture: tile layers, and the shape, marker and image
    // layers the shape cache keeps (same frames for the same camera).
    static bool isComposable(const MapLayer& layer);

    // How many frames a layer stays out of the picture after it was last replaced.
    static constexpr qint64 changingFrames = 120;

    // Called with the view's layers at every frame, turning or not: notes which keys were handed
    // a new layer lately (traffic ten times a second, the own ship at every fix).
    void noteFrame(const std::vector<std::shared_ptr<MapLayer>>& layers);
    // Whether the layer's key was handed a new layer within the last changingFrames frames. Such a
    // layer and those above it are drawn straight over the picture instead of going into it: a
    // picture holding them would be painted anew, every layer beneath too, each time they change.
    bool isChanging(const MapLayer& layer) const;

    // Paints `layers` (the bottom of the stack, in order, over the background) for a turning
    // frame, with the painter's transform at local coordinates, their tiles from `tiles`.
    // `revisions` changes whenever what a layer draws changes without a new layer (tiles
    // arriving). False when it could not, the picture not being ready yet (the caller then paints
    // them as usual).
    // `motion`: how the view moves: the next picture is made ahead of it, where the pan or the
    // pinch takes it.
    bool paint(QPainter& painter, const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers,
        const std::vector<quint64>& revisions, const QColor& background, const ViewMotion& motion = {});
    // What paint() does but the drawing: takes in a picture made meanwhile and has the next one
    // made when this one is not the layers' now. A view at rest calls it so that the first frame
    // of a gesture finds a picture. Whether a picture there is could be drawn for the camera.
    // `moving`: for a frame that draws from the picture (paint() does), not one at rest.
    bool prepare(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers,
        const std::vector<quint64>& revisions, const QColor& background, bool moving = false, const ViewMotion& motion = {});
    void clear();
    // Whether a picture is being made.
    bool preparing() const { return m_job && !m_job->done; }
    // Waits until the picture being made is ready (tests and benchmarks; the next frame uses it).
    void waitForPicture() const;

    // The view turned to about the map's bearing, made from the picture while the map turns.
    const TurnedPicture& turnedPicture() const { return m_turned; }

    // How often the picture was painted (for tests: a frame that only samples adds nothing).
    int renders() const { return m_renders.load(); }
    // How many frames were drawn from the picture (for tests).
    int sampledFrames() const { return m_sampledFrames; }
    // The zoom the picture shown was made for (for tests).
    double pictureZoom() const { return m_key.zoom; }
    // How many pictures were made moved from the one before, painting only what it lacked.
    int movedRenders() const { return m_movedRenders.load(); }

    // How far ahead of a pan the next picture is made: about the time one takes.
    static constexpr double leadMs = 150.0;
    // How long the pictures made lately took, from asking to taking in (milliseconds): a pinch
    // looks ahead by about that.
    double pictureMs() const { return m_pictureMs; }

private:
    struct Key {
        std::vector<quint64> layers;
        std::vector<double> opacities;
        std::vector<quint64> revisions;
        double zoom = 0.0;
        qreal devicePixelRatio = 1.0;
        QColor background;
        bool operator==(const Key&) const = default;
    };
    // What the worker paints: a layer, or a tile layer's tiles as they were.
    struct Part {
        std::shared_ptr<const MapLayer> layer;
        std::shared_ptr<const TileSnapshot> tiles;
    };
    struct Job : WorkerJob {
        Key key;
        MapCamera camera;
        QPointF originWorld; // the world pixel at the picture's centre
        // The picture shown when the job started, for the same layers and zoom: its pixels are
        // taken where the two overlap, at `shift` device pixels (the new picture's pixel p is
        // the old one's p + shift), and only the rest is painted.
        std::shared_ptr<const TiledPixels> from;
        QPoint shift;
        std::vector<Part> parts;
        PictureTiles tiles;
        std::vector<int> levels;          // the tile levels the view draws at the picture's zoom
        TiledPixels tiled;
        int side = 0;
    };
    static Key keyFor(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers,
        const std::vector<quint64>& revisions, const QColor& background);
    // The same layers, density and background: the pictures differ in zoom and tiles at most.
    static bool sameContent(const Key& a, const Key& b);
    // `centre`: the world pixel (at the key's zoom) the picture is made around, where the view
    // will be when it is ready. `moved`: the picture shown holds these very layers at this zoom,
    // and the next one takes what it can of it.
    void start(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers, Key key, QPointF centre,
        bool moved);
    // Whether a tile layer among `layers` lacks one of the tiles the camera's view shows.
    static bool lacksTilesAt(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers, const MapCamera& camera);
    static void paintParts(QPainter& painter, const Job& job, const MapCamera& upright, const QRectF& localViewport);
    static void render(Job& job);
    // Device pixels of the screen to device pixels of the picture, for the camera now.
    QTransform screenToPicture(const MapCamera& camera, qreal ratio) const;
    // Whether the picture holds the view, with `inset` logical pixels to spare all round.
    bool covers(const MapCamera& camera, qreal ratio, int inset = 0) const;

    Key m_key;
    PictureTiles m_tiles; // of the picture shown
    std::vector<int> m_levels;          // of the picture shown
    // The picture: opaque, device pixels, square; shared with the job making the next one from it.
    std::shared_ptr<TiledPixels> m_tiled;
    QPointF m_originWorld; // the world pixel at the picture's centre
    int m_side = 0;        // logical pixels, square
    QImage m_frame;        // the sampled frame where the painter's pixels can't be written
    std::atomic<int> m_renders{0};
    std::atomic<int> m_movedRenders{0};
    int m_sampledFrames = 0;
    double m_pictureMs = leadMs;
    QPointer<QObject> m_context;
    std::function<void()> m_pictureReady;
    std::shared_ptr<Job> m_job;
    TiledPixels m_spare; // the last picture's memory, for the next one
    // The picture taken in before the one shown, kept while moving: a pinch crossing to another
    // tile level has the next level's picture made ahead, and each frame shows whichever of the
    // two holds what a direct drawing shows now (the tiles of the level it draws, as they are).
    struct Picture {
        Key key;
        PictureTiles tiles;
        std::vector<int> levels;
        std::shared_ptr<TiledPixels> tiled;
        QPointF originWorld;
        int side = 0;
    };
    Picture m_standby;
    void swapWithStandby();
    // What a layer draws, as far as the picture goes: its serial, or its source for tile layers.
    static quint64 contentMark(const MapLayer& layer);
    struct Seen {
        quint64 mark = 0;
        qint64 replacedAt = -1; // the frame, or -1 when never replaced
    };
    QHash<QString, Seen> m_seen; // by layer key (position for layers without one)
    qint64 m_frames = 0;
    TurnedPicture m_turned; // last: its job reads m_tiled's picture
};

} // namespace qm
