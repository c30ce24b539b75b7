#include "platform/map/turned_picture.h"

#include "core/utils/band_workers.h"

#include "platform/map/shape_layer_cache.h"
#include "platform/map/tiled_runs.h"
#include "platform/map/worker_job.h"

#include <QCoreApplication>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// A bearing's difference in (-180, 180].
double turnBetween(double from, double to)
{
    double d = std::fmod(to - from, 360.0);
    if (d <= -180.0) {
        d += 360.0;
    } else if (d > 180.0) {
        d -= 360.0;
    }
    return d;
}

// The view's device pixels.
QRect deviceRect(const MapCamera& camera, qreal ratio)
{
    return QRect(0, 0, static_cast<int>(std::ceil(camera.size().width() * ratio)), static_cast<int>(std::ceil(camera.size().height() * ratio)));
}

} // namespace

struct TurnedPicture::Job : WorkerJob {
    std::shared_ptr<const TiledPixels> source;
    std::weak_ptr<TiledPixels> from;
    QTransform toNorthUp;
    double rotation = 0.0;
    QSize size;
    QImage pixels;
};

void TurnedPicture::Sampling::into(uchar* bits, qsizetype stride, const std::vector<QRect>& rects, BandWorkers& workers) const
{
    if (turned) {
        TiledRuns::sampleInto(*turned, bits, stride, rects, toPicture, workers);
    } else if (tiled) {
        tiled->sampleInto(bits, stride, rects, toPicture, workers);
    }
}

TurnedPicture::TurnedPicture(QObject* context, std::function<void()> ready) : m_context(context), m_ready(std::move(ready))
{
    m_clock.start();
}

TurnedPicture::~TurnedPicture() { release(); }

void TurnedPicture::release()
{
    if (m_job) {
        m_job->cancelled = true;
        waitForPicture();
        m_job.reset();
    }
    m_picture.reset();
    m_spare = QImage();
    m_lastBearing.reset();
    m_turnRate = 0.0;
}

void TurnedPicture::waitForPicture() const
{
    if (m_job) {
        QFuture<void> future = m_job->future;
        future.waitForFinished();
    }
}

bool TurnedPicture::holds(const Picture& picture, const QTransform& toNorthUp, const QRect& view) const
{
    const QTransform toPicture = toNorthUp * picture.toNorthUp.inverted();
    // A pixel inside all round, so that nearest sampling at the view's edge stays in the picture.
    const QRectF inside = QRectF(QPointF(), QSizeF(picture.pixels.size())).adjusted(1, 1, -1, -1);
    const QRectF all(view);
    for (const QPointF corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()}) {
        if (!inside.contains(toPicture.map(corner))) {
            return false;
        }
    }
    return true;
}

void TurnedPicture::takeReady(const std::shared_ptr<TiledPixels>& northUp)
{
    if (!m_job || !m_job->done) {
        return;
    }
    std::shared_ptr<Job> job = std::move(m_job);
    if (job->cancelled || job->from.lock() != northUp) {
        return;
    }
    m_pictureMs = 0.5 * (m_pictureMs + static_cast<double>(job->asked.elapsed()));
    if (m_picture) {
        m_spare = std::move(m_picture->pixels);
    }
    m_picture = Picture{std::move(job->pixels), job->from, job->toNorthUp, job->rotation};
}

bool TurnedPicture::turnedAt(double rotation) { return std::abs(turnBetween(0.0, rotation)) >= minAngle; }

void TurnedPicture::keepReady(const MapCamera& camera, qreal ratio, const std::shared_ptr<TiledPixels>& northUp,
    const std::function<QTransform(const MapCamera&)>& toNorthUp)
{
    // The next turn starts from rest.
    m_lastBearing.reset();
    m_turnRate = 0.0;
    takeReady(northUp);
    if (m_picture && m_picture->from.lock() != northUp) {
        m_picture.reset();
    }
    const QRect device = deviceRect(camera, ratio);
    if (m_job || (m_picture && holds(*m_picture, toNorthUp(camera), device))) {
        return;
    }
    start(camera, ratio, northUp, toNorthUp);
}

TurnedPicture::Sampling TurnedPicture::frame(const MapCamera& camera, qreal ratio, const std::shared_ptr<TiledPixels>& northUp,
    const std::function<QTransform(const MapCamera&)>& toNorthUp, const QTransform& fromImage, const QRect& view, bool sameScale,
    QPointF panVelocity)
{
    // The turn's rate, smoothed over a few frames; a pause starts it again from rest.
    const qint64 now = m_clock.elapsed();
    if (m_lastBearing) {
        const qint64 dt = now - m_lastBearing->first;
        if (dt >= 250) {
            m_turnRate = 0.0;
        } else if (dt > 0) {
            m_turnRate = 0.5 * m_turnRate + 0.5 * turnBetween(m_lastBearing->second, camera.rotation()) / static_cast<double>(dt);
        }
    }
    if (!m_lastBearing || now > m_lastBearing->first) {
        m_lastBearing = {now, camera.rotation()};
    }
    takeReady(northUp);
    if (m_picture && m_picture->from.lock() != northUp) {
        m_picture.reset(); // made from a picture no longer shown
    }
    Sampling sampling{northUp.get(), nullptr, fromImage};
    if (!sameScale) {
        // A pinch: drawn scaled from the north-up picture, and no memory kept for the turn.
        m_picture.reset();
        m_spare = QImage();
        return sampling;
    }
    if (m_picture && holds(*m_picture, fromImage, view)) {
        sampling = {nullptr, &m_picture->pixels, fromImage * m_picture->toNorthUp.inverted()};
        ++m_sampledFrames;
    }
    // Where the turn and the pan take the view by the time the next picture could be ready.
    const double lead = std::clamp(1.5 * m_pictureMs, 20.0, 400.0);
    const auto movedBy = [&](double ms) {
        QPointF by = panVelocity * ms;
        const double reach = std::hypot(by.x(), by.y());
        if (reach > 0.75 * margin) {
            by *= 0.75 * margin / reach;
        }
        return camera.panned(by).withRotation(camera.rotation() + std::clamp(m_turnRate * ms, -maxAhead, maxAhead));
    };
    const MapCamera ahead = movedBy(lead);
    const QRect device = deviceRect(camera, ratio);
    const bool wanted = turnedAt(camera.rotation()) || turnedAt(ahead.rotation());
    // It lasts while it holds the view and the view stays near its bearing.
    const double runAngle = std::max(maxRunAngle, 0.5 * std::abs(m_turnRate) * minPictureMs);
    const bool lasts = m_picture && std::abs(turnBetween(m_picture->rotation, ahead.rotation())) <= runAngle
        && holds(*m_picture, toNorthUp(ahead), device) && holds(*m_picture, fromImage, view);
    if (wanted && !lasts && !m_job) {
        // Ahead by twice the lead: it holds the view from about when it is ready until as long after.
        start(movedBy(2.0 * lead), ratio, northUp, toNorthUp);
    }
    return sampling;
}

void TurnedPicture::start(const MapCamera& camera, qreal ratio, const std::shared_ptr<TiledPixels>& northUp,
    const std::function<QTransform(const MapCamera&)>& toNorthUp)
{
    auto job = std::make_shared<Job>();
    job->asked.start();
    const MapCamera wide = camera.withSize(camera.size() + QSizeF(2 * margin, 2 * margin));
    job->source = northUp;
    job->from = northUp;
    job->toNorthUp = toNorthUp(wide);
    job->rotation = camera.rotation();
    job->size = QSize(static_cast<int>(std::ceil(wide.size().width() * ratio)), static_cast<int>(std::ceil(wide.size().height() * ratio)));
    // The memory of the picture before the one shown, already there.
    job->pixels = m_spare.size() == job->size ? std::move(m_spare) : QImage(job->size, QImage::Format_RGB32);
    m_spare = QImage();
    job->context = m_context;
    job->ready = m_ready;
    std::atomic<int>* renders = &m_renders;
    job->future = QtConcurrent::run(&ShapeLayerCache::workers(), [job, renders] {
        ShapeLayerCache::onWorker();
        if (!job->cancelled) {
            // Nearest, as the frames are: resampled smooth, thin lines would blur and seem to
            // move by a pixel once the frame samples it in turn.
            job->source->sampleInto(job->pixels.bits(), job->pixels.bytesPerLine(), job->pixels.rect(), job->toNorthUp);
            ++*renders;
        }
        job->source.reset(); // the north-up picture's memory goes with it, not with this job
        finishOnWorker(job);
    });
    m_job = std::move(job);
}

} // namespace qm
