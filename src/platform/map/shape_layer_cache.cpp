#include "platform/map/shape_layer_cache.h"

#include "platform/map/image_overlay_layer.h"
#include "platform/map/marker_layer.h"
#include "platform/map/painter_pixels.h"
#include "platform/map/polygon_layer.h"
#include "platform/map/polyline_layer.h"
#include "platform/map/sprite_blit.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/qtconcurrenttask.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace qm {

namespace {

// A machine of two cores (or a process held to two) runs the frames and everything else on them:
// pictures for the frames to come must not take the core a frame is drawn on.
bool shapeWorkersOnFewCores() { return QThread::idealThreadCount() <= 2; }

} // namespace

// Two, so that a view's runs and a second view share them without keeping the machine's other
// work waiting; one on a machine of two cores, where a second would take the UI thread's.
QThreadPool& ShapeLayerCache::workers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(shapeWorkersOnFewCores() ? 1 : 2);
        if (shapeWorkersOnFewCores()) {
            p->setThreadPriority(QThread::LowPriority);
        }
        return p;
    }();
    return *pool;
}

void ShapeLayerCache::onWorker()
{
#ifdef __linux__
    // Linux gives threads of the normal policy no priority of their own but their niceness (what
    // the pool's low priority does elsewhere): a picture then waits while a frame is drawn. Not
    // the idle policy, which would hand a frame's band thread the core sooner: beside any other
    // busy program it starves the pictures altogether, and every frame would draw every layer.
    thread_local const bool lowered = [] {
        return shapeWorkersOnFewCores() && setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
    }();
    (void)lowered;
#endif
}

ShapeLayerCache::ShapeLayerCache(QObject* context, std::function<void()> pictureReady)
    : m_context(context), m_pictureReady(std::move(pictureReady))
{
}

ShapeLayerCache::~ShapeLayerCache() { clear(); }

void ShapeLayerCache::clear()
{
    for (Entry& entry : m_entries) {
        if (entry.job) {
            entry.job->cancelled = true;
        }
    }
    waitForPictures();
    m_entries.clear();
}

bool ShapeLayerCache::isCacheable(const MapLayer& layer)
{
    // Only these exact types: they draw the same for the same camera, whereas a subclass may
    // animate.
    const std::type_info& type = typeid(layer);
    return type == typeid(PolylineLayer) || type == typeid(PolygonLayer) || type == typeid(MarkerLayer)
        || type == typeid(ImageOverlayLayer);
}

bool ShapeLayerCache::preparing() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.job && !e.job->done; });
}

void ShapeLayerCache::waitForPictures() const
{
    for (const Entry& entry : m_entries) {
        if (entry.job) {
            QFuture<void> future = entry.job->future;
            future.waitForFinished();
        }
    }
}

void ShapeLayerCache::paint(QPainter& painter, const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& run,
    std::size_t runIndex, QPointF panVelocity)
{
    const MapCamera& camera = context.camera;
    const QRect screen = QRectF(QPointF(), camera.size()).toAlignedRect();
    if (screen.isEmpty()) {
        return;
    }
    if (m_entries.size() <= runIndex) {
        m_entries.resize(runIndex + 1);
    }
    Key key{{}, {}, camera.zoom(), camera.rotation(), context.devicePixelRatio};
    key.layers.reserve(run.size());
    key.opacities.reserve(run.size());
    for (const auto& layer : run) {
        key.layers.push_back(layer->serial());
        key.opacities.push_back(layer->opacity());
    }
    Entry& entry = m_entries[runIndex];
    if (entry.job && entry.job->done) {
        // Swapped in on the frame after it was made; one of layers since replaced is dropped.
        if (entry.job->key.sameContent(key) && !entry.job->result.image.isNull()) {
            entry.shown = std::move(entry.job->result);
        }
        entry.job.reset();
    }
    Picture& shown = entry.shown;
    if (!shown.image.isNull() && shown.key.sameContent(key)) {
        if (shown.key == key) {
            // Where the picture lies now: the pan since it was painted, turned as the map is, on
            // whole pixels so that drawing it is a plain copy.
            const QPointF shift = camera.localToScreen(shown.originWorld - camera.centerWorld()) - camera.localToScreen({0, 0});
            const QPointF placed(std::round(shown.area.left() + shift.x()), std::round(shown.area.top() + shift.y()));
            const QRectF onScreen(placed, QSizeF(shown.area.size()));
            if (onScreen.contains(QRectF(screen))) {
                drawPlaced(painter, shown, placed);
                // The next picture, made ahead where the pan is taking the view, once the view
                // is within half the margin of this one's edge by then.
                const QPointF ahead = panVelocity * leadMs;
                const QRectF soon = QRectF(screen).translated(-ahead).adjusted(-margin / 2.0, -margin / 2.0, margin / 2.0, margin / 2.0);
                if (!onScreen.contains(soon) && !entry.job) {
                    const double reach = margin * 0.75;
                    const QPointF lead(std::clamp(ahead.x(), -reach, reach), std::clamp(ahead.y(), -reach, reach));
                    prepare(entry, key, camera.panned(lead), run);
                }
                return;
            }
            // A pan past the picture (the frame at rest after a long pan): the part it holds, moved
            // alike, until the one being made for the view is ready.
            drawPlaced(painter, shown, placed);
            if (!entry.job) {
                prepare(entry, key, camera, run);
            }
            return;
        }
        // A zoom or a turn: the picture there is, drawn to the camera, until the one being made
        // for it is ready.
        if (drawTransformed(painter, shown, camera)) {
            if (!entry.job) {
                prepare(entry, key, camera, run);
            }
            return;
        }
    }
    // The run changed (a layer added, dropped or replaced, a switch turned): while any of its
    // layers is in the picture there is, that picture stands in until the new one is ready, a
    // frame or a few.
    const bool overlaps = !shown.image.isNull() && shown.key.ratio == key.ratio
        && std::any_of(key.layers.begin(), key.layers.end(), [&](quint64 serial) {
               return std::find(shown.key.layers.begin(), shown.key.layers.end(), serial) != shown.key.layers.end();
           });
    if (overlaps && drawTransformed(painter, shown, camera)) {
        if (!entry.job) {
            prepare(entry, key, camera, run);
        }
        return;
    }
    // Layers never drawn here before: straight to the view, this once.
    ++m_straightDraws;
    for (const auto& layer : run) {
        painter.save();
        layer->paint(painter, context);
        painter.restore();
    }
    if (!entry.job) {
        prepare(entry, key, camera, run);
    }
}

void ShapeLayerCache::drawPlaced(QPainter& painter, const Picture& picture, QPointF placed)
{
    painter.save();
    painter.setTransform(QTransform());
    // Straight into the painter's pixels, in the frame's bands and only where the shapes are:
    // QPainter blends the whole picture, a screen of it, on one thread.
    const std::optional<PainterPixels> target = painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        ? PainterPixels::of(painter)
        : std::nullopt;
    const qreal ratio = picture.image.devicePixelRatio();
    const QTransform toTarget = target
        ? QTransform::fromScale(1.0 / ratio, 1.0 / ratio) * QTransform::fromTranslate(placed.x(), placed.y()) * target->deviceTransform
            * QTransform::fromTranslate(-target->bounds.left(), -target->bounds.top())
        : QTransform();
    const bool oneToOne = toTarget.type() <= QTransform::TxScale && std::abs(toTarget.m11() - 1.0) < 1e-9 && std::abs(toTarget.m22() - 1.0) < 1e-9;
    if (target && oneToOne) {
        // On whole pixels of the target, as QPainter puts an unscaled picture.
        const QTransform whole = QTransform::fromTranslate(std::round(toTarget.dx()), std::round(toTarget.dy()));
        const SpriteBlit::Placed sprite = SpriteBlit::place(picture.image, picture.opaque, whole);
        SpriteBlit::drawInBands(*target, {sprite}, sprite.bounds);
    } else {
        painter.drawImage(placed, picture.image);
    }
    painter.restore();
}

bool ShapeLayerCache::drawTransformed(QPainter& painter, const Picture& picture, const MapCamera& camera)
{
    // The picture's corners on the screen now: from its own screen, through the world at its
    // zoom, to the world at today's zoom and onto the screen.
    const double scale = std::exp2(camera.zoom() - picture.camera.zoom());
    const QRectF area(picture.area);
    QPolygonF to;
    for (const QPointF corner : {area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()}) {
        to << camera.worldToScreen(picture.camera.screenToWorld(corner) * scale);
    }
    QTransform transform;
    const QPolygonF from{QPointF(0, 0), QPointF(area.width(), 0), QPointF(area.width(), area.height()), QPointF(0, area.height())};
    if (!QTransform::quadToQuad(from, to, transform)) {
        return false;
    }
    painter.save();
    painter.setTransform(transform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(QPointF(), area.size()), picture.image);
    painter.restore();
    return true;
}

void ShapeLayerCache::prepare(Entry& entry, const Key& key, const MapCamera& camera, const std::vector<std::shared_ptr<const MapLayer>>& run)
{
    auto job = std::make_shared<Job>();
    job->key = key;
    job->camera = camera;
    job->layers = run;
    job->context = m_context;
    job->ready = m_pictureReady;
    std::atomic<int>* renders = &m_renders;
    // Behind the pictures the moving frames draw from (the turning picture, the tile
    // composites), which wait for none of these: a gesture that starts while the shapes are
    // being drawn for the view at rest finds its picture first.
    job->future = QtConcurrent::task([job, renders] {
        onWorker();
        render(job->result, job->key, job->camera, job->key.ratio, job->layers, &job->cancelled);
        if (!job->cancelled) {
            ++*renders;
        }
        finishOnWorker(job);
    }).onThreadPool(workers()).withPriority(-1).spawn();
    entry.job = std::move(job);
}

void ShapeLayerCache::render(Picture& picture, Key key, const MapCamera& camera, qreal ratio,
    const std::vector<std::shared_ptr<const MapLayer>>& run, const std::atomic<bool>* cancelled)
{
    const QRect area = QRectF(QPointF(), camera.size()).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    const QSize pixels(static_cast<int>(std::ceil(area.width() * ratio)), static_cast<int>(std::ceil(area.height() * ratio)));
    picture.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.image.setDevicePixelRatio(ratio);
    picture.image.fill(Qt::transparent);
    {
        QPainter p(&picture.image);
        const QTransform toPicture = camera.localToScreenTransform() * QTransform::fromTranslate(-area.left(), -area.top());
        const QPolygonF corners{camera.screenToLocal(area.topLeft()), camera.screenToLocal(QPointF(area.right() + 1, area.top())),
            camera.screenToLocal(QPointF(area.right() + 1, area.bottom() + 1)), camera.screenToLocal(QPointF(area.left(), area.bottom() + 1))};
        const MapPaintContext wide{camera, corners.boundingRect(), ratio, nullptr};
        for (const auto& layer : run) {
            if (cancelled && *cancelled) {
                break;
            }
            p.save();
            p.setTransform(toPicture);
            layer->paint(p, wide);
            p.restore();
        }
    }
    if (cancelled && *cancelled) {
        picture.image = QImage();
        return;
    }
    picture.opaque = SpriteBlit::opaqueBounds(picture.image);
    picture.key = std::move(key);
    picture.camera = camera;
    picture.originWorld = camera.centerWorld();
    picture.area = area;
}

} // namespace qm
