#pragma once

#include "platform/map/map_camera.h"
#include "platform/map/tiled_pixels.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QRect>
#include <QTransform>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace qm {

class BandWorkers;

// The view turned to a bearing near the one a turn heads to, sampled (nearest) on a worker from
// the north-up turning picture. A turning frame samples the north-up picture at the map's
// angle, each pixel on its own; it samples this one at an angle of a few degrees, where a view row
// walks it in long runs that are copied whole (TiledRuns). It is kept in rows, not tiles: at a
// small angle a run goes on along a row, and the hardware reads ahead of it. It holds the view and some room to move
// at bearings near its own; a picture for another bearing is used like one for another place:
// only while it holds the view. It goes with the north-up picture it was made from, and the
// memory it takes with the turn that wanted it.
class TurnedPicture {
public:
    // ready runs on the thread of `context` when a picture made on a worker is ready.
    TurnedPicture(QObject* context, std::function<void()> ready);
    ~TurnedPicture();
    TurnedPicture(const TurnedPicture&) = delete;
    TurnedPicture& operator=(const TurnedPicture&) = delete;

    // Room beyond the view on each side, logical pixels: the view turns and moves this far
    // within a picture before the next is needed.
    static constexpr int margin = 96;
    // Below this angle to the north-up picture, frames sample that one in runs already.
    static constexpr double minAngle = 2.0;
    // How far ahead of the map's bearing a picture is made, at most (degrees).
    static constexpr double maxAhead = 5.0;
    // A frame this far (degrees) from the picture's bearing reads it in runs of 57 pixels; each
    // degree more costs a 1080p frame about 0.7 ms. A slow turn has the next picture made before
    // the view turns past it; a fast one keeps a picture for minPictureMs at least, rather than
    // having one made every few frames.
    static constexpr double maxRunAngle = 1.0;
    static constexpr double minPictureMs = 600.0;

    struct Sampling {
        const TiledPixels* tiled = nullptr; // the north-up picture
        const QImage* turned = nullptr;     // or this one
        QTransform toPicture;
        // Samples the picture into `rects` of the 32-bit image at `bits`, on `workers`.
        void into(uchar* bits, qsizetype stride, const std::vector<QRect>& rects, BandWorkers& workers) const;
    };
    // For a moving frame of `camera`, drawn from `northUp` through `fromImage` (device pixels of
    // the image painted to the north-up picture's) over `view` (those pixels): the picture to
    // sample and how, this one when it holds the view, else the north-up one. Has the next one
    // made where the turn heads. `toNorthUp` gives a camera's device pixels to the north-up
    // picture's; `sameScale`: the north-up picture is at the camera's zoom; `panVelocity`: the
    // content's motion on the screen, pixels a millisecond (the next picture is made ahead of it).
    Sampling frame(const MapCamera& camera, qreal ratio, const std::shared_ptr<TiledPixels>& northUp,
        const std::function<QTransform(const MapCamera&)>& toNorthUp, const QTransform& fromImage, const QRect& view, bool sameScale,
        QPointF panVelocity = {});
    // At rest at `camera`'s bearing (track up: in flight the track, and so the map, is seldom
    // north up): has the view turned to it made and kept, so that a turn starts from it rather
    // than from the north-up picture, each pixel on its own. What it costs: the picture, 11 MB
    // for a 1920 x 1080 view, kept at rest while the map is not north up.
    void keepReady(const MapCamera& camera, qreal ratio, const std::shared_ptr<TiledPixels>& northUp,
        const std::function<QTransform(const MapCamera&)>& toNorthUp);
    // Whether a view at this bearing is drawn from a turned picture rather than the north-up one.
    static bool turnedAt(double rotation);
    // Drops the pictures (the map at rest north up): their memory goes back.
    void release();
    void waitForPicture() const;
    // Whether a picture is kept or being made (its memory taken).
    bool holding() const { return m_picture.has_value() || m_job != nullptr; }
    // How many pictures were made, and frames drawn from one (for tests).
    int renders() const { return m_renders.load(); }
    int sampledFrames() const { return m_sampledFrames; }

private:
    struct Job;
    struct Picture {
        QImage pixels;
        std::weak_ptr<TiledPixels> from; // the north-up picture it was made from
        QTransform toNorthUp;            // its device pixels to the north-up picture's
        double rotation = 0.0;           // the bearing it was made at
    };
    bool holds(const Picture& picture, const QTransform& fromImage, const QRect& view) const;
    void takeReady(const std::shared_ptr<TiledPixels>& northUp);
    void start(const MapCamera& camera, qreal ratio, const std::shared_ptr<TiledPixels>& northUp,
        const std::function<QTransform(const MapCamera&)>& toNorthUp);

    QPointer<QObject> m_context;
    std::function<void()> m_ready;
    std::optional<Picture> m_picture;
    std::shared_ptr<Job> m_job;
    std::atomic<int> m_renders{0};
    int m_sampledFrames = 0;
    // The turn's rate, degrees a millisecond, from the frames' bearings and times.
    QElapsedTimer m_clock;
    std::optional<std::pair<qint64, double>> m_lastBearing;
    double m_turnRate = 0.0;
    double m_pictureMs = 40.0; // how long the pictures made lately took, asking to taking in
    QImage m_spare;            // the last picture's memory, for the next one
};

} // namespace qm
