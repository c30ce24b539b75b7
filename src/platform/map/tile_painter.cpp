#include "platform/map/tile_painter.h"

#include "platform/map/map_layer.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/web_mercator.h"

#include <QCoreApplication>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm {
namespace {

// How many levels up a missing tile looks for a loaded parent.
constexpr int kMaxTileParentLevels = 10;

// Draws the pieces into the rectangles cell(x, y); intoComposite (a painter on a composite,
// smoothing on) first makes transparent each cell that no opaque tile covers whole.
template <typename Cell>
void drawPieces(QPainter& painter, const std::vector<TilePiece>& pieces, const Cell& cell, bool intoComposite)
{
    int lastX = 0;
    int lastY = 0;
    bool started = false;
    for (const TilePiece& piece : pieces) {
        const QRectF target = cell(piece.x, piece.y);
        const bool firstOfCell = !started || piece.x != lastX || piece.y != lastY;
        started = true;
        lastX = piece.x;
        lastY = piece.y;
        if (intoComposite && firstOfCell && !piece.opaqueCell) {
            // What an opaque tile would cover whole starts out transparent.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(target, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (piece.image.isNull()) {
            continue;
        }
        const QRectF box(target.left() + piece.within.left() * target.width(), target.top() + piece.within.top() * target.height(),
            piece.within.width() * target.width(), piece.within.height() * target.height());
        if (!piece.part.isEmpty()) {
            if (intoComposite && piece.standIn) {
                // A stand-in, copied up unsmoothed as a straight view draws it: the composite
                // is sampled smoothly when drawn, and smoothing here would cost a composite
                // build four times as much.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.drawImage(box, piece.image, piece.part);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            } else {
                painter.drawImage(box, piece.image, piece.part);
            }
        } else if (box == QRectF(box.toRect()) && piece.image.size() == box.size().toSize()) {
            painter.drawImage(box.topLeft(), piece.image);
        } else {
            painter.drawImage(box, piece.image);
        }
    }
}

// What was drawn into each cell of the block, row by row: a cell whose mark changed is drawn anew.
std::vector<quint64> cellMarks(const TileSnapshot& tiles)
{
    const TileRange& r = tiles.range;
    std::vector<quint64> marks(static_cast<std::size_t>(std::max(0, r.count())), 0);
    const int columns = r.x1 - r.x0 + 1;
    for (const TilePiece& piece : tiles.pieces) {
        const auto at = static_cast<std::size_t>((piece.y - r.y0) * columns + (piece.x - r.x0));
        quint64 mark = marks[at] * 1099511628211ULL + static_cast<quint64>(piece.image.cacheKey()) + 1;
        mark = mark * 31 + static_cast<quint64>(qHash(piece.part.topLeft().x() * 7 + piece.part.topLeft().y() * 13 + piece.part.width()));
        mark = mark * 31 + static_cast<quint64>(qHash(piece.within.left() * 3 + piece.within.top() * 5 + piece.within.width()));
        marks[at] = mark;
    }
    return marks;
}

// Draws tiles one by one, as a view at rest does.
void drawDirect(QPainter& painter, const MapCamera& camera, const TileSnapshot& tiles, bool smooth)
{
    const double span = WebMercator::tileSize * std::exp2(camera.zoom() - tiles.range.z);
    const QTransform toDevice = painter.transform();
    const bool straight = toDevice.type() <= QTransform::TxTranslate;
    const bool scaled = std::abs(span - WebMercator::tileSize) > 1e-9;
    const QPointF cw = camera.centerWorld();
    QPointF origin; // added to local coordinates to reach the painter's frame
    if (straight) {
        // Whole pixels for tile edges, so neighbours meet without seams.
        painter.setTransform(QTransform());
        origin = QPointF(toDevice.dx(), toDevice.dy());
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth && (scaled || !straight));
    const auto edge = [straight](double v) { return straight ? std::round(v) : v; };
    drawPieces(
        painter, tiles.pieces,
        [&](int x, int y) {
            return QRectF(QPointF(edge(x * span - cw.x() + origin.x()), edge(y * span - cw.y() + origin.y())),
                QPointF(edge((x + 1) * span - cw.x() + origin.x()), edge((y + 1) * span - cw.y() + origin.y())));
        },
        false);
    painter.setTransform(toDevice);
}

} // namespace

void TileSnapshot::paint(QPainter& painter, const MapCamera& camera, bool smooth) const
{
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    drawDirect(painter, camera, *this, smooth);
    painter.restore();
}

TilePainter::TilePainter(TileImageCache& cache, QObject* context, std::function<void()> compositeReady)
    : m_cache(cache), m_context(context), m_compositeReady(std::move(compositeReady))
{
}

TilePainter::~TilePainter() = default;

void TilePainter::setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers)
{
    QHash<QString, std::shared_ptr<Frames>> next;
    m_byLayer.clear();
    for (const auto& layer : layers) {
        const QString identity = layer->identity();
        std::shared_ptr<Frames>& frames = next[identity];
        if (!frames) {
            frames = m_byIdentity.value(identity);
        }
        if (!frames) {
            frames = std::make_shared<Frames>();
            frames->sourceId = m_cache.sourceId(identity);
        }
        m_byLayer[layer.get()] = frames;
    }
    m_byIdentity = std::move(next);
}

TileSnapshot TilePainter::resolve(int source, const TileRange& range) const
{
    TileSnapshot tiles;
    tiles.range = range;
    tiles.opaque = true;
    tiles.pieces.reserve(static_cast<std::size_t>(std::max(0, range.count())));
    const int z = range.z;
    const int n = 1 << z;
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            const int wx = TileRange::wrapColumn(x, n);
            TilePiece piece;
            piece.x = x;
            piece.y = y;
            if (const QImage* image = m_cache.find({source, z, wx, y})) {
                // Null: an empty tile, transparent.
                piece.image = *image;
                piece.opaqueCell = !image->isNull() && !image->hasAlphaChannel();
                tiles.opaque = tiles.opaque && piece.opaqueCell;
                tiles.pieces.push_back(std::move(piece));
                continue;
            }
            // Not loaded (yet, or it failed): the nearest loaded parent's part of it.
            piece.missing = true;
            bool covered = false;
            for (int d = 1; d <= kMaxTileParentLevels && z - d >= 0 && !covered; ++d) {
                const QImage* parent = m_cache.find({source, z - d, wx >> d, y >> d});
                if (!parent) {
                    continue;
                }
                covered = true;
                if (!parent->isNull()) {
                    const int parts = 1 << d;
                    const double w = static_cast<double>(parent->width()) / parts;
                    const double h = static_cast<double>(parent->height()) / parts;
                    piece.image = *parent;
                    piece.part = QRectF((wx & (parts - 1)) * w, (y & (parts - 1)) * h, w, h);
                    piece.standIn = true;
                    piece.opaqueCell = !parent->hasAlphaChannel();
                }
            }
            if (covered) {
                tiles.opaque = tiles.opaque && piece.opaqueCell;
                tiles.pieces.push_back(std::move(piece));
                continue;
            }
            tiles.opaque = false;
            // Zooming out: the four children, where loaded.
            bool any = false;
            for (int cy = 0; cy < 2; ++cy) {
                for (int cx = 0; cx < 2; ++cx) {
                    const QImage* child = m_cache.find({source, z + 1, wx * 2 + cx, y * 2 + cy});
                    if (child && !child->isNull()) {
                        TilePiece quarter;
                        quarter.x = x;
                        quarter.y = y;
                        quarter.image = *child;
                        quarter.within = QRectF(cx * 0.5, cy * 0.5, 0.5, 0.5);
                        quarter.missing = true;
                        tiles.pieces.push_back(std::move(quarter));
                        any = true;
                    }
                }
            }
            if (!any) {
                tiles.pieces.push_back(std::move(piece)); // nothing, but the cell is cleared
            }
        }
    }
    return tiles;
}

TileSnapshot TilePainter::snapshot(const TileLayer& layer, const TileRange& range) const
{
    const auto found = m_byLayer.find(&layer);
    if (found == m_byLayer.end()) {
        return {};
    }
    TileSnapshot tiles = resolve(found->second->sourceId, range);
    tiles.opacity = layer.opacity();
    return tiles;
}

bool TilePainter::preparing() const
{
    return std::any_of(m_byIdentity.begin(), m_byIdentity.end(), [](const auto& frames) { return frames->job && !frames->job->done; });
}

void TilePainter::waitForComposites() const
{
    for (const auto& frames : m_byIdentity) {
        if (frames->job) {
            QFuture<void> future = frames->job->future;
            future.waitForFinished();
        }
    }
}

quint64 TilePainter::revision(const TileLayer& layer) const
{
    const auto found = m_byLayer.find(&layer);
    return found == m_byLayer.end() ? 0 : m_cache.revision(found->second->sourceId);
}

bool TilePainter::coversView(const TileLayer& layer, const MapCamera& camera) const
{
    if (layer.opacity() < 1.0 || !layer.isShownAt(camera.zoom())) {
        return false;
    }
    const auto found = m_byLayer.find(&layer);
    if (found == m_byLayer.end()) {
        return false;
    }
    // Beyond the top or bottom of the world there are no tiles.
    const QRectF world = camera.visibleWorldRect();
    if (world.top() < 0.0 || world.bottom() > camera.worldSize()) {
        return false;
    }
    const TileRange range = TileRange::visible(layer, camera);
    if (range.count() == 0) {
        return false;
    }
    const int n = 1 << range.z;
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            const QImage* image = m_cache.find({found->second->sourceId, range.z, TileRange::wrapColumn(x, n), y});
            if (!image || image->isNull() || image->hasAlphaChannel()) {
                return false;
            }
        }
    }
    return true;
}

void TilePainter::paint(QPainter& painter, const MapPaintContext& context, const TileLayer& layer) const
{
    const MapCamera& camera = context.camera;
    if (!layer.isShownAt(camera.zoom())) {
        return;
    }
    auto found = m_byLayer.find(&layer);
    if (found == m_byLayer.end()) {
        return;
    }
    Frames& frames = *found->second;
    const TileRange range = TileRange::visible(layer, camera);
    const double span = WebMercator::tileSize * std::exp2(camera.zoom() - range.z);
    // Unturned, local coordinates reach the painter's device by a plain move.
    const QTransform toDevice = painter.transform();
    const bool straight = toDevice.type() <= QTransform::TxTranslate;
    const bool scaled = std::abs(span - WebMercator::tileSize) > 1e-9;

    painter.save();
    painter.setOpacity(painter.opacity() * layer.opacity());
    const auto drawTiles = [&](QPainter& target, bool smooth) {
        if ((straight && !scaled) || !drawComposite(target, camera, layer, frames, range, smooth)) {
            // Tiles on whole pixels copy straight to the view; so do they while the composite a
            // turned or scaled frame needs is still being made.
            drawDirect(target, camera, resolve(frames.sourceId, range), smooth);
        }
    };
    if (straight && !scaled) {
        // Plain copies already: nothing to keep.
        frames.still = Still{};
        frames.lastFrame.reset();
        drawTiles(painter, true);
        painter.restore();
        return;
    }
    refreshComposite(frames);
    const FrameKey key{layer.serial(), camera, toDevice, m_cache.revision(frames.sourceId), frames.generation, context.devicePixelRatio};
    Still& still = frames.still;
    if (!still.image.isNull() && still.key == key) {
        // The same frame again (another layer changed, or the view was uncovered).
        painter.setTransform(QTransform());
        painter.drawImage(QPointF(0, 0), still.image);
        painter.restore();
        return;
    }
    const std::optional<FrameKey> last = std::exchange(frames.lastFrame, key);
    if (last && *last == key) {
        // Drawn alike two frames running: kept, so that a third costs a copy.
        const qreal ratio = context.devicePixelRatio;
        const QSize pixels(static_cast<int>(std::ceil(camera.size().width() * ratio)), static_cast<int>(std::ceil(camera.size().height() * ratio)));
        if (still.image.size() != pixels || still.image.devicePixelRatio() != ratio) {
            still.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            still.image.setDevicePixelRatio(ratio);
        }
        still.image.fill(Qt::transparent);
        {
            QPainter p(&still.image);
            p.setTransform(toDevice);
            drawTiles(p, true);
        }
        still.key = key;
        painter.setTransform(QTransform());
        painter.drawImage(QPointF(0, 0), still.image);
        painter.restore();
        return;
    }
    // While the map turns, tiles are sampled nearest instead of blended from four pixels: that
    // costs half as much, and the view draws a smooth frame once the turn stops.
    drawTiles(painter, !context.turning);
    painter.restore();
}

void TilePainter::refreshComposite(Frames& frames) const
{
    Composite& composite = frames.composite;
    if (frames.job && frames.job->done && !frames.job->cancelled) {
        adoptComposite(frames, std::move(frames.job->result));
        frames.job.reset();
    }
    const quint64 revision = m_cache.revision(frames.sourceId);
    if (composite.image.isNull() || composite.revision == revision) {
        return;
    }
    // Tiles arrived or went since the composite was made: the cells that show otherwise now are
    // drawn again into it, here (a tile or a few; never the whole block).
    const TileSnapshot now = resolve(frames.sourceId, TileRange{composite.z, composite.x0, composite.x0 + composite.columns - 1,
        composite.y0, composite.y0 + composite.rows - 1});
    const std::vector<quint64> marks = cellMarks(now);
    std::vector<TilePiece> changed;
    for (const TilePiece& piece : now.pieces) {
        const auto at = static_cast<std::size_t>((piece.y - composite.y0) * composite.columns + (piece.x - composite.x0));
        if (at >= composite.marks.size() || composite.marks[at] != marks[at]) {
            changed.push_back(piece);
        }
    }
    if (!changed.empty()) {
        composite.opaqueView = QImage();
        {
            QPainter p(&composite.image);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const int cell = composite.cell;
            drawPieces(p, changed, [&](int x, int y) { return QRectF((x - composite.x0) * cell, (y - composite.y0) * cell, cell, cell); }, true);
        }
        composite.opaque = now.opaque;
        if (composite.opaque) {
            composite.opaqueView = QImage(composite.image.constBits(), composite.image.width(), composite.image.height(),
                composite.image.bytesPerLine(), QImage::Format_RGB32);
        }
        composite.marks = marks;
        ++frames.generation;
    }
    composite.revision = revision;
}

TilePainter::Composite TilePainter::makeComposite(const TileSnapshot& tiles, int cell)
{
    // The tiles in view, and a tile more all round, in one image at their own resolution, grown
    // by a tile to spare as a moving view needs one more now and then.
    const TileRange& r = tiles.range;
    Composite c;
    c.z = r.z;
    c.x0 = r.x0;
    c.y0 = r.y0;
    c.columns = r.x1 - r.x0 + 1;
    c.rows = r.y1 - r.y0 + 1;
    c.cell = cell;
    c.image = QImage((c.columns + 1) * cell, (c.rows + 1) * cell, QImage::Format_ARGB32_Premultiplied);
    c.image.fill(Qt::transparent);
    {
        QPainter p(&c.image);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawPieces(p, tiles.pieces, [&](int x, int y) { return QRectF((x - r.x0) * cell, (y - r.y0) * cell, cell, cell); }, true);
    }
    c.opaque = tiles.opaque;
    c.marks = cellMarks(tiles);
    return c;
}

void TilePainter::adoptComposite(Frames& frames, Composite composite) const
{
    frames.composite = std::move(composite);
    Composite& c = frames.composite;
    if (c.opaque) {
        // Every tile opaque: drawn as an image without alpha, which the painter copies rather
        // than blends (opaque premultiplied pixels are opaque RGB32 ones).
        c.opaqueView = QImage(c.image.constBits(), c.image.width(), c.image.height(), c.image.bytesPerLine(), QImage::Format_RGB32);
    }
    ++frames.generation;
    ++m_compositesMade;
}

void TilePainter::startComposite(Frames& frames, const TileRange& built, int cell) const
{
    auto job = std::make_shared<CompositeJob>();
    job->tiles = resolve(frames.sourceId, built);
    job->range = built;
    job->cell = cell;
    job->result.revision = m_cache.revision(frames.sourceId);
    QPointer<QObject> context = m_context;
    std::function<void()> ready = m_compositeReady;
    job->future = QtConcurrent::run(&ShapeLayerCache::workers(), [job, context = std::move(context), ready = std::move(ready)]() mutable {
        ShapeLayerCache::onWorker();
        if (job->cancelled) {
            job->done = true;
            return;
        }
        const quint64 revision = job->result.revision;
        job->result = makeComposite(job->tiles, job->cell);
        job->result.revision = revision;
        job->tiles = TileSnapshot{}; // the tiles' pixels go back to the cache alone
        job->done = true;
        if (ready) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [context = std::move(context), ready = std::move(ready)] {
                if (context) {
                    ready();
                }
            }, Qt::QueuedConnection);
        }
    });
    if (frames.job) {
        frames.job->cancelled = true; // its picture would be dropped
    }
    frames.job = std::move(job);
}

bool TilePainter::drawComposite(
    QPainter& painter, const MapCamera& camera, const TileLayer& layer, Frames& frames, const TileRange& range, bool smooth) const
{
    if (range.count() == 0) {
        return true;
    }
    const double span = WebMercator::tileSize * std::exp2(camera.zoom() - range.z);
    // Tiles go in at their own size, or halved as often as they are drawn at half that or less
    // (as a mipmap would), so the composite never holds more than four pixels per view pixel.
    int cell = std::max(1, layer.tileSize());
    while (cell > 1 && span <= cell / 2.0 + 1e-9) {
        cell /= 2;
    }
    const auto pixels = [cell](const TileRange& r) { return qint64(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) * cell * cell; };
    if (pixels(range) > maxCompositePixels) {
        return false;
    }
    const auto holds = [&](const TileRange& r, int z, int c) {
        return z == range.z && c == cell && r.x0 <= range.x0 && range.x1 <= r.x1 && r.y0 <= range.y0 && range.y1 <= r.y1;
    };
    Composite& composite = frames.composite;
    bool current = !composite.image.isNull()
        && holds(TileRange{composite.z, composite.x0, composite.x0 + composite.columns - 1, composite.y0, composite.y0 + composite.rows - 1},
            composite.z, composite.cell);
    if (!current) {
        if (!frames.job || !holds(frames.job->range, frames.job->range.z, frames.job->cell)) {
            // Made on a worker, never on the frame that needs it. A tile to spare all round where
            // it fits, so that a moving or zooming view keeps drawing from the same composite for
            // a while; a turned view's holds what any turn about the same centre shows (the
            // circle through the view's corners), so that turning never makes it anew.
            TileRange built = range;
            if (camera.rotation() != 0.0) {
                const double reach = std::hypot(camera.size().width(), camera.size().height()) / 2.0;
                const QPointF c = camera.centerWorld();
                built.x0 = std::min(range.x0, static_cast<int>(std::floor((c.x() - reach) / span)));
                built.x1 = std::max(range.x1, static_cast<int>(std::ceil((c.x() + reach) / span)) - 1);
                built.y0 = std::min(range.y0, std::max(0, static_cast<int>(std::floor((c.y() - reach) / span))));
                built.y1 = std::max(range.y1, std::min((1 << range.z) - 1, static_cast<int>(std::ceil((c.y() + reach) / span)) - 1));
            }
            built.x0 -= 1;
            built.x1 += 1;
            built.y0 = std::max(0, built.y0 - 1);
            built.y1 = std::min((1 << range.z) - 1, built.y1 + 1);
            if (pixels(built) > maxCompositePixels) {
                built = range;
            }
            startComposite(frames, built, cell);
        }
        // Until then the composite there is (the view's old place, or a coarser level whose tiles
        // stand in for every one of this level, none of which is in), where it covers the view:
        // scaled and moved to the camera, every tile where it belongs. Never one showing other
        // tiles than these: a finer level, or a coarser one where this level's tiles are in.
        const double spanThen = WebMercator::tileSize * std::exp2(camera.zoom() - composite.z);
        const QRectF held(composite.x0 * spanThen, composite.y0 * spanThen, composite.columns * spanThen, composite.rows * spanThen);
        const QRectF needed = camera.visibleWorldRect() & QRectF(-1e9, 0, 2e9, camera.worldSize());
        const auto standsIn = [&] {
            if (composite.z == range.z) {
                return true;
            }
            if (composite.z > range.z) {
                return false;
            }
            const int n = 1 << range.z;
            for (int y = range.y0; y <= range.y1; ++y) {
                for (int x = range.x0; x <= range.x1; ++x) {
                    if (m_cache.contains({frames.sourceId, range.z, TileRange::wrapColumn(x, n), y})) {
                        return false;
                    }
                }
            }
            return true;
        };
        if (composite.image.isNull() || !held.contains(needed) || !standsIn()) {
            if (painter.transform().type() <= QTransform::TxTranslate) {
                return false; // tile by tile, on whole pixels, until it is ready
            }
            // Turned with nothing to turn (the first turned frame of a layer, or after a jump):
            // tiles turned one by one would leave hairline gaps between them, so this once the
            // composite is made here.
            const TileRange made = frames.job->range;
            frames.job->cancelled = true;
            frames.job.reset();
            adoptComposite(frames, makeComposite(resolve(frames.sourceId, made), cell));
            composite.revision = m_cache.revision(frames.sourceId);
            current = true;
        }
    }
    // Composite pixel u lies at local x (composite x0 + u / cell) * span - centre, and likewise
    // for y; the range's part is drawn (all of it for a composite standing in).
    const double spanNow = WebMercator::tileSize * std::exp2(camera.zoom() - composite.z);
    const QRectF used = current ? QRectF((range.x0 - composite.x0) * cell, (range.y0 - composite.y0) * cell, (range.x1 - range.x0 + 1) * cell,
                                      (range.y1 - range.y0 + 1) * cell)
                                : QRectF(0, 0, composite.columns * composite.cell, composite.rows * composite.cell);
    const QPointF cw = camera.centerWorld();
    const QPointF corner(composite.x0 * spanNow - cw.x(), composite.y0 * spanNow - cw.y());
    const double scale = spanNow / composite.cell;
    const QImage& source = composite.opaque ? composite.opaqueView : composite.image;
    const QTransform toDevice = painter.transform();
    if (toDevice.type() <= QTransform::TxTranslate && std::abs(scale - 1.0) < 1e-9) {
        // Straight and one to one: on whole pixels, a plain copy.
        const QPointF at = corner + used.topLeft() + QPointF(toDevice.dx(), toDevice.dy());
        painter.setTransform(QTransform());
        painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), source, used);
        return true;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setTransform(QTransform(scale, 0, 0, scale, corner.x(), corner.y()), true);
    painter.drawImage(used, source, used);
    return true;
}

} // namespace qm
