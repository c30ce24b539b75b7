#include "platform/map/turning_composite.h"

#include "core/utils/band_workers.h"

#include "platform/map/image_overlay_layer.h"
#include "platform/map/marker_layer.h"
#include "platform/map/painter_pixels.h"
#include "platform/map/picture_tiles.h"
#include "platform/map/polygon_layer.h"
#include "platform/map/polyline_layer.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_range.h"
#include "platform/map/web_mercator.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRegion>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <typeinfo>

namespace qm {
namespace {

int halfSide(const QSizeF& view)
{
    return static_cast<int>(std::ceil(std::hypot(view.width(), view.height()) / 2.0)) + TurningComposite::margin;
}

int devicePixels(double logical, qreal ratio) { return static_cast<int>(std::ceil(logical * ratio)); }

// The fewest logical pixels, up to 8, that make whole device pixels at `ratio`; 0 when none do.
int wholeDeviceStep(qreal ratio)
{
    for (int step = 1; step <= 8; ++step) {
        const double device = step * ratio;
        if (std::abs(device - std::round(device)) < 1e-9) {
            return step;
        }
    }
    return 0;
}

// `like` with its centre at the world pixel `centre`.
MapCamera cameraAt(const MapCamera& like, QPointF centre)
{
    centre.setY(std::clamp(centre.y(), 0.0, like.worldSize()));
    return MapCamera(WebMercator::unproject(centre, like.zoom()), like.zoom(), like.rotation(), like.size());
}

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
    // A picture made at another zoom (a pinch going on) is scaled to this one's world.
    const double scale = std::exp2(m_key.zoom - camera.zoom());
    const QPointF centre = camera.centerWorld();
    const QPointF corner = QPointF(m_side / 2.0, m_side / 2.0) - m_originWorld;
    return camera.localToScreenTransform().inverted() * QTransform::fromTranslate(centre.x(), centre.y()) * QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate(corner.x(), corner.y()) * QTransform::fromScale(ratio, ratio);
}

bool TurningComposite::covers(const MapCamera& camera, qreal ratio, int inset) const
{
    if (!m_tiled || m_tiled->isNull()) {
        return false;
    }
    const QTransform toPicture = screenToPicture(camera, ratio);
    // A pixel inside all round, so that nearest sampling at the view's edge stays in the picture.
    const double in = 1 + inset * ratio;
    const QRectF inside = QRectF(QPointF(), QSizeF(m_tiled->size())).adjusted(in, in, -in, -in);
    const QSizeF size = camera.size();
    for (const QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()), QPointF(size.width(), size.height())}) {
        if (!inside.contains(toPicture.map(corner))) {
            return false;
        }
    }
    return true;
}

TurningComposite::TurningComposite(QObject* context, std::function<void()> pictureReady)
    : m_context(context), m_pictureReady(std::move(pictureReady)), m_turned(context, m_pictureReady)
{
}

TurningComposite::~TurningComposite() { clear(); }

void TurningComposite::swapWithStandby()
{
    std::swap(m_key, m_standby.key);
    std::swap(m_tiles, m_standby.tiles);
    std::swap(m_levels, m_standby.levels);
    std::swap(m_tiled, m_standby.tiled);
    std::swap(m_originWorld, m_standby.originWorld);
    std::swap(m_side, m_standby.side);
}

void TurningComposite::clear()
{
    m_turned.release();
    if (m_job) {
        m_job->cancelled = true;
        waitForPicture();
        m_job.reset();
    }
    m_tiled.reset();
    m_standby = Picture();
    m_spare.clear();
}

void TurningComposite::waitForPicture() const
{
    if (m_job) {
        QFuture<void> future = m_job->future;
        future.waitForFinished();
    }
}

void TurningComposite::paintParts(QPainter& painter, const Job& job, const MapCamera& upright, const QRectF& localViewport)
{
    const MapPaintContext wide{upright, localViewport, job.key.devicePixelRatio, nullptr, false};
    for (const Part& part : job.parts) {
        if (job.cancelled) {
            break;
        }
        painter.save();
        if (part.tiles) {
            part.tiles->paint(painter, upright, true);
        } else {
            part.layer->paint(painter, wide);
        }
        painter.restore();
    }
}

void TurningComposite::render(Job& job)
{
    const qreal ratio = job.key.devicePixelRatio;
    const int half = job.side / 2;
    const int pixels = devicePixels(job.side, ratio);
    // Painted in rows into the tiles' own memory (the last picture's, whose pages are already
    // there), then put into tiles in place.
    QImage rows = job.tiled.paintRows(QSize(pixels, pixels));
    rows.setDevicePixelRatio(ratio);
    const MapCamera upright = job.camera.withRotation(0.0).withSize(QSizeF(job.side, job.side));
    if (!job.from) {
        rows.fill(job.key.background.rgb());
        QPainter painter(&rows);
        painter.setTransform(upright.localToScreenTransform());
        paintParts(painter, job, upright, QRectF(-half, -half, job.side, job.side));
    } else {
        // Moved by whole logical pixels: what the pictures share is copied, pixel for pixel, and
        // each strip the old one lacked is painted on its own, as it would be painted in the whole.
        const QRect all(0, 0, pixels, pixels);
        const QRect kept = all & all.translated(-job.shift);
        job.from->sampleInto(rows.bits(), rows.bytesPerLine(), kept, QTransform::fromTranslate(job.shift.x(), job.shift.y()));
        for (const QRect& strip : QRegion(all).subtracted(kept)) {
            if (job.cancelled) {
                break;
            }
            QImage part(strip.size(), rows.format());
            part.setDevicePixelRatio(ratio);
            part.fill(job.key.background.rgb());
            const QPointF corner = QPointF(strip.topLeft()) / ratio;
            {
                QPainter painter(&part);
                painter.setTransform(upright.localToScreenTransform() * QTransform::fromTranslate(-corner.x(), -corner.y()));
                paintParts(painter, job, upright, QRectF(corner - QPointF(half, half), QSizeF(strip.size()) / ratio));
            }
            for (int y = 0; y < strip.height(); ++y) {
                std::memcpy(rows.scanLine(strip.top() + y) + strip.left() * 4, part.constScanLine(y), static_cast<std::size_t>(strip.width()) * 4);
            }
        }
    }
    rows = QImage();
    // One thread: the frame's band workers stay free for the frames drawn meanwhile.
    BandWorkers alone(1);
    job.tiled.tileRows(alone);
}

void TurningComposite::start(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers, Key key,
    QPointF centre, bool moved)
{
    if (m_job) {
        m_job->cancelled = true; // its picture would be dropped
    }
    auto job = std::make_shared<Job>();
    job->asked.start();
    job->key = std::move(key);
    job->side = 2 * halfSide(context.camera.size());
    const qreal ratio = job->key.devicePixelRatio;
    const int step = wholeDeviceStep(ratio);
    if (moved && step > 0) {
        // Moved by whole device pixels from the picture shown, so that its pixels land on the
        // new one's: by whole logical pixels at a whole ratio, by steps of a few at a fractional
        // one (4 at 125 %, 5 device pixels).
        const QPointF by = (centre - m_originWorld) / step;
        const QPoint whole = QPoint(static_cast<int>(std::lround(by.x())), static_cast<int>(std::lround(by.y()))) * step;
        // Worth it while most of the picture is kept.
        if (std::abs(whole.x()) < job->side / 2 && std::abs(whole.y()) < job->side / 2) {
            centre = m_originWorld + QPointF(whole);
            job->from = m_tiled;
            job->shift = QPoint(static_cast<int>(std::lround(whole.x() * ratio)), static_cast<int>(std::lround(whole.y() * ratio)));
        }
    }
    job->originWorld = centre;
    job->camera = cameraAt(context.camera.withZoom(job->key.zoom), centre);
    job->levels = PictureTiles::levelsFor(job->camera, layers);
    const MapCamera upright = job->camera.withRotation(0.0).withSize(QSizeF(job->side, job->side));
    for (const auto& layer : layers) {
        Part part{layer, nullptr};
        if (const auto* tiles = dynamic_cast<const TileLayer*>(layer.get())) {
            if (!context.tilePainter || !tiles->isShownAt(upright.zoom())) {
                continue;
            }
            // The tiles as the cache holds them now: the worker never reads the cache.
            const TileRange range = TileRange::visible(*tiles, upright);
            part.tiles = std::make_shared<const TileSnapshot>(context.tilePainter->snapshot(*tiles, range));
            job->tiles.add(*part.tiles);
        }
        job->parts.push_back(std::move(part));
    }
    // The memory of the picture before the one shown, when the job before this one left it.
    if (m_job && m_job->done) {
        m_spare = std::move(m_job->tiled);
    }
    job->tiled = std::move(m_spare);
    m_spare = TiledPixels();
    job->context = m_context;
    job->ready = m_pictureReady;
    std::atomic<int>* renders = &m_renders;
    std::atomic<int>* movedRenders = &m_movedRenders;
    job->future = QtConcurrent::run(&ShapeLayerCache::workers(), [job, renders, movedRenders] {
        ShapeLayerCache::onWorker();
        if (!job->cancelled) {
            render(*job);
        }
        if (!job->cancelled) {
            ++*renders;
            if (job->from) {
                ++*movedRenders;
            }
        }
        job->parts.clear(); // the layers and tiles go back to their owners alone
        job->from.reset();
        finishOnWorker(job);
    });
    m_job = std::move(job);
}

TurningComposite::Key TurningComposite::keyFor(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers,
    const std::vector<quint64>& revisions, const QColor& background)
{
    Key key{{}, {}, revisions, context.camera.zoom(), context.devicePixelRatio, background};
    for (const auto& layer : layers) {
        key.layers.push_back(contentMark(*layer));
        key.opacities.push_back(layer->opacity());
    }
    return key;
}

bool TurningComposite::sameContent(const Key& a, const Key& b)
{
    return a.layers == b.layers && a.opacities == b.opacities && a.devicePixelRatio == b.devicePixelRatio && a.background == b.background;
}

bool TurningComposite::prepare(const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers,
    const std::vector<quint64>& revisions, const QColor& background, bool moving, const ViewMotion& motion)
{
    const MapCamera& camera = context.camera;
    const qreal ratio = context.devicePixelRatio;
    const QSizeF size = camera.size();
    // No picture for this view: at rest the turned one's memory goes back until the next turn.
    const auto none = [&] {
        if (!moving) {
            m_turned.release();
        }
        return false;
    };
    if (layers.empty() || size.isEmpty()) {
        return none();
    }
    const int side = 2 * halfSide(size);
    const qint64 sidePixels = devicePixels(side, ratio);
    if (sidePixels * sidePixels > maxPixels) {
        return none();
    }
    const Key key = keyFor(context, layers, revisions, background);
    if (m_job && m_job->done) {
        std::shared_ptr<Job> job = std::move(m_job);
        // A picture of other layers, or for another view size, is dropped: it is never shown for
        // this one. One for another zoom stands in, drawn to the camera, until the next is made.
        if (!job->cancelled && sameContent(job->key, key) && job->side == side) {
            if (!job->from) {
                m_pictureMs = 0.5 * (m_pictureMs + static_cast<double>(job->asked.elapsed()));
            }
            // The one shown stands by, unless the one standing by is of other tile levels than the
            // new one and the one shown is not (a pinch that crosses back finds it); the other
            // gives its memory to the next picture, unless a job still reads it (one cancelled,
            // or one moved from it).
            const bool keepStandby = m_standby.tiled && m_standby.levels != job->levels && m_levels == job->levels;
            if (!keepStandby) {
                swapWithStandby();
            }
            std::shared_ptr<TiledPixels> before = std::move(m_tiled);
            m_tiled = std::make_shared<TiledPixels>(std::move(job->tiled));
            m_key = job->key;
            m_tiles = std::move(job->tiles);
            m_levels = std::move(job->levels);
            m_side = job->side;
            m_originWorld = job->originWorld;
            if (before && before.use_count() == 1) {
                m_spare = std::move(*before);
            }
        } else {
            m_spare = std::move(job->tiled);
        }
    }
    // A picture that shows other tiles than a direct drawing would now (tiles that came in since
    // in view, another level's) is not shown: the layers are drawn as usual until the next one is
    // ready. Tiles of the source that came or went elsewhere (another level, out of the picture)
    // leave it as it was.
    const auto showable = [&] {
        bool can = m_tiled && !m_tiled->isNull() && sameContent(m_key, key) && m_side == side;
        if (can) {
            const bool sameRevisions = m_key.revisions == key.revisions;
            const PictureTiles::Agreement agreement = m_tiles.agreement(context, layers, m_key.zoom, sameRevisions);
            can = agreement != PictureTiles::Agreement::none;
            if (agreement == PictureTiles::Agreement::everywhere && !sameRevisions) {
                m_key.revisions = key.revisions;
            }
        }
        return can;
    };
    // A picture made for a wider view (ahead of a pinch out that then turned back in) is shown
    // magnified no further than it was made ahead: past that its lines come out thick and blocky
    // and pixels off their place. The layers are drawn as usual until the next one is in.
    const auto sharpEnough = [&] { return camera.zoom() - m_key.zoom <= zoomOutAhead + 1e-9; };
    bool shown = showable();
    bool usable = shown && sharpEnough() && covers(camera, ratio);
    // While moving, the picture standing by is shown when the one shown cannot be and it can (a
    // pinch past a tile level: the next level's picture, made ahead).
    if (!usable && moving && m_standby.tiled) {
        swapWithStandby();
        if (showable() && sharpEnough() && covers(camera, ratio)) {
            shown = usable = true;
        } else {
            swapWithStandby();
        }
    }
    // Where the pan takes the view while the next picture is made: the content's motion on the
    // screen turned into the camera's in world pixels, no further than the picture's room to
    // move, so that the view now stays well inside the next one too.
    const auto capped = [](QPointF by) {
        const double reach = std::hypot(by.x(), by.y());
        return reach > 0.75 * margin ? by * (0.75 * margin / reach) : by;
    };
    const QPointF ahead = capped(-(camera.screenToLocal(motion.panVelocity * leadMs) - camera.screenToLocal(QPointF())));
    // A pinch: where it heads by its zoom's speed, over about the time a picture takes (and some
    // more, as pictures come late under load). The picture shown is kept while it holds the view
    // there; the next one is made for that zoom and place before it runs out.
    const bool zooming = moving && std::abs(motion.zoomVelocity) > 1e-5;
    MapCamera heading = cameraAt(camera, camera.centerWorld() + ahead);
    const double lead = std::clamp(1.5 * m_pictureMs, leadMs, 4 * leadMs);
    // The view at `zoom` on the pinch's way there, the centre drifting with it.
    const auto headingAt = [&](double zoom) {
        const MapCamera there = camera.withZoom(zoom);
        const double ms = motion.zoomVelocity != 0.0 ? std::abs((zoom - camera.zoom()) / motion.zoomVelocity) : 0.0;
        const QPointF drift = capped(motion.driftVelocity * std::min(ms, lead) * there.worldSize());
        return cameraAt(there, camera.centerWorld() * (there.worldSize() / camera.worldSize()) + drift);
    };
    if (zooming) {
        heading = headingAt(camera.zoom() + std::clamp(motion.zoomVelocity * lead, -zoomOutAhead, zoomInAhead));
    }
    const bool stillAhead = zooming ? covers(heading, ratio) : ahead.isNull() || covers(heading, ratio);
    // Past half the room to move, at another zoom, or lacking tiles that came in since: the next
    // picture is made around where the view is heading, while this one stands in. One on its way
    // for these layers is let finish (a pinch takes the newest when it is done).
    // While the zoom goes on (a pinch), one within a few tenths of a level of it will do: a picture
    // for every step of the pinch would keep the workers busy for pictures the next frame drops.
    // At rest, only one for this very zoom.
    Key near = m_key;
    if (moving && std::abs(m_key.zoom - key.zoom) <= (zooming ? zoomingSlack : pinchSlack)) {
        near.zoom = key.zoom;
    }
    // A pinch heading to another tile level, as far ahead as two pictures take, has a picture of
    // this level that holds the view up to the crossing and one of the next level made before it
    // gets there, unless the two pictures kept, or the one on its way, are those.
    bool levelAhead = false;
    bool jobOfLevelAhead = true;
    bool waitForTiles = false;
    if (zooming) {
        const std::vector<int> here = PictureTiles::levelsFor(camera, layers);
        const double far = camera.zoom() + std::clamp(motion.zoomVelocity * 2 * lead, -zoomOutAhead, zoomOutAhead);
        if (PictureTiles::levelsFor(camera.withZoom(far), layers) != here) {
            // Where the levels change.
            const auto [before, after] = PictureTiles::crossing(
                camera.zoom(), far, [&](double zoom) { return PictureTiles::levelsFor(camera.withZoom(zoom), layers) == here; });
            const std::vector<int> next = PictureTiles::levelsFor(camera.withZoom(after), layers);
            // A picture kept holds the view there when it covers it and is sharp enough there: one
            // made further out stands in for none of the frames it would show blurred.
            const auto holds = [&](const MapCamera& at) {
                return m_tiled && !m_tiled->isNull() && sameContent(m_key, key) && m_side == side
                    && at.zoom() - m_key.zoom <= zoomOutAhead + 1e-9 && covers(at, ratio);
            };
            // The next level's also shows there the tiles a direct drawing would now: made before
            // some of them came, it is made again while there is time.
            const auto shows = [&](const MapCamera& at) {
                const MapPaintContext there{at, context.localViewport, ratio, context.tilePainter, context.turning};
                return m_tiles.agreement(there, layers, m_key.zoom, m_key.revisions == key.revisions) != PictureTiles::Agreement::none;
            };
            const auto kept = [&](const std::vector<int>& levels, const MapCamera& at, bool tilesToo) {
                if (m_levels == levels && holds(at) && (!tilesToo || shows(at))) {
                    return true;
                }
                if (!m_standby.tiled || m_standby.levels != levels) {
                    return false;
                }
                swapWithStandby();
                const bool there = holds(at) && (!tilesToo || shows(at));
                swapWithStandby();
                return there;
            };
            const double in = far > camera.zoom() ? 1.0 : -1.0;
            if (!kept(here, headingAt(before), false)) {
                // This level's, as far towards the crossing as the pinch heads.
                const double zoom = in > 0 ? std::min(heading.zoom(), before) : std::max(heading.zoom(), before);
                heading = headingAt(zoom);
                levelAhead = true;
            } else if (!kept(next, headingAt(after), true)) {
                // The next level's, a little past the crossing or where the pinch heads.
                const double zoom = in > 0 ? std::max(heading.zoom(), after + 0.05) : std::min(heading.zoom(), after - 0.05);
                heading = headingAt(zoom);
                levelAhead = true;
                // Its tiles asked for ahead still on their way, it would not be shown once they
                // are in: it waits for them while there is time to make it after.
                const double untilCrossing = std::abs(after - camera.zoom()) / std::abs(motion.zoomVelocity);
                waitForTiles = untilCrossing > lead && lacksTilesAt(context, layers, headingAt(after));
            }
            jobOfLevelAhead = m_job && m_job->levels == PictureTiles::levelsFor(heading, layers);
        }
    }
    const bool current = shown && near == key && covers(camera, ratio, zooming ? margin / 4 : margin / 2) && stillAhead && !levelAhead;
    // One on its way for another level is let finish while nothing shown holds the view; one
    // lacking tiles that came in since where its view shows them is made again at once when
    // nothing shown holds the view, or when it is of another level than the view now (the tiles
    // of a level the pinch heads or crossed to coming in): it would not be shown either.
    const auto lacksTiles = [&](const Job& job) {
        const MapPaintContext there{job.camera, context.localViewport, context.devicePixelRatio, context.tilePainter, context.turning};
        return job.tiles.agreement(there, layers, job.key.zoom, false) == PictureTiles::Agreement::none;
    };
    const bool onItsWay = m_job && sameContent(m_job->key, key) && m_job->side == side && (!levelAhead || jobOfLevelAhead || !usable)
        && ((usable && !(zooming && m_job->levels != PictureTiles::levelsFor(camera, layers))) || m_job->done || !lacksTiles(*m_job));
    if (!current && !onItsWay && !waitForTiles) {
        Key next = key;
        next.zoom = heading.zoom();
        start(context, layers, next, heading.centerWorld(), shown && m_key == key);
    }
    if (!moving) {
        // At rest north up the turned picture's memory goes back until the next turn; at rest at
        // a bearing (track up) the view turned to it is kept, for the turn to start from.
        if (usable && m_key.zoom == camera.zoom() && TurnedPicture::turnedAt(camera.rotation())) {
            m_turned.keepReady(camera, ratio, m_tiled,
                [&](const MapCamera& c) { return QTransform::fromScale(1.0 / ratio, 1.0 / ratio) * screenToPicture(c, ratio); });
        } else {
            m_turned.release();
        }
    }
    return usable;
}

bool TurningComposite::lacksTilesAt(
    const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers, const MapCamera& camera)
{
    if (!context.tilePainter) {
        return false;
    }
    for (const auto& layer : layers) {
        const auto* tiles = dynamic_cast<const TileLayer*>(layer.get());
        if (!tiles || !tiles->isShownAt(camera.zoom())) {
            continue;
        }
        const TileSnapshot snapshot = context.tilePainter->snapshot(*tiles, TileRange::visible(*tiles, camera));
        if (std::any_of(snapshot.pieces.begin(), snapshot.pieces.end(), [](const TilePiece& piece) { return piece.missing; })) {
            return true;
        }
    }
    return false;
}

bool TurningComposite::paint(QPainter& painter, const MapPaintContext& context, const std::vector<std::shared_ptr<const MapLayer>>& layers,
    const std::vector<quint64>& revisions, const QColor& background, const ViewMotion& motion)
{
    if (!prepare(context, layers, revisions, background, true, motion)) {
        return false;
    }
    const MapCamera& camera = context.camera;
    const qreal ratio = context.devicePixelRatio;
    const QSizeF size = camera.size();
    painter.save();
    painter.resetTransform();
    // The view's logical pixels to the picture's device pixels.
    const QTransform viewToPicture = screenToPicture(camera, ratio);
    // A camera's device pixels to the picture's, for the picture turned to the map's bearing.
    const auto toNorthUp = [&](const MapCamera& c) { return QTransform::fromScale(1.0 / ratio, 1.0 / ratio) * screenToPicture(c, ratio); };
    const bool sameScale = m_key.zoom == camera.zoom();
    const std::optional<PainterPixels> target = PainterPixels::of(painter);
    if (target && target->deviceTransform.type() <= QTransform::TxScale) {
        // Straight into the pixels the painter paints: the picture is opaque, so each pixel of
        // the view is simply replaced, within the system clip.
        const QTransform toImage = target->deviceTransform * QTransform::fromTranslate(-target->bounds.left(), -target->bounds.top());
        const QTransform fromImage = toImage.inverted() * viewToPicture;
        const QRect view = toImage.mapRect(QRectF(QPointF(), size)).toAlignedRect() & QRect(QPoint(), target->bounds.size());
        const QRegion clip = target->systemClip.isEmpty() ? QRegion(view) : target->systemClip.translated(-target->bounds.topLeft()) & view;
        const TurnedPicture::Sampling from = m_turned.frame(camera, ratio, m_tiled, toNorthUp, fromImage, view, sameScale, motion.panVelocity);
        from.into(target->bits, target->stride, std::vector<QRect>(clip.begin(), clip.end()), BandWorkers::forFrames());
    } else {
        const QSize frame(devicePixels(size.width(), ratio), devicePixels(size.height(), ratio));
        if (m_frame.size() != frame || m_frame.devicePixelRatio() != ratio) {
            m_frame = QImage(frame, QImage::Format_RGB32);
            m_frame.setDevicePixelRatio(ratio);
        }
        const QTransform fromFrame = toNorthUp(camera);
        const TurnedPicture::Sampling from = m_turned.frame(camera, ratio, m_tiled, toNorthUp, fromFrame, m_frame.rect(), sameScale, motion.panVelocity);
        from.into(m_frame.bits(), m_frame.bytesPerLine(), std::vector<QRect>{m_frame.rect()}, BandWorkers::forFrames());
        painter.drawImage(QPointF(), m_frame);
    }
    painter.restore();
    ++m_sampledFrames;
    return true;
}

} // namespace qm
