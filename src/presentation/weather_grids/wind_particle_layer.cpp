#include "presentation/weather_grids/wind_particle_layer.h"

#include "presentation/app/app_lifecycle_wrapper.h"

#include "core/utils/band_workers.h"
#include "core/utils/run_in_worker.h"
#include "platform/map/map_view.h"
#include "platform/map/painter_pixels.h"
#include "platform/map/stroke_rasterizer.h"
#include "platform/map/web_mercator.h"
#include "presentation/weather_grids/wind_speed_scale.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace qm {
namespace {

constexpr double kWindMetresPerPixelAtZoom0 = 156543.03392804097;

bool windBoundsDiffer(const WindBounds& a, const WindBounds& b)
{
    constexpr double kTolerance = 0.1;
    return std::abs(a.minLat - b.minLat) > kTolerance || std::abs(a.maxLat - b.maxLat) > kTolerance ||
           std::abs(a.minLon - b.minLon) > kTolerance || std::abs(a.maxLon - b.maxLon) > kTolerance;
}

// MapCamera::latLngToLocal for the thousands of trail points of one frame: longitude maps
// linearly as there, and latitude through a table of the Mercator curve across the particles'
// latitudes, interpolated linearly (far under a thousandth of a pixel off at any zoom), rather
// than a sine and a logarithm per point. Latitudes outside the table go the exact way.
class WindTrailProjector {
public:
    static constexpr int kSteps = 512;

    WindTrailProjector(const MapCamera& camera, double south, double north)
        : m_camera(camera), m_world(camera.worldSize()), m_centre(camera.centerWorld()),
          m_south(std::max(south, -WebMercator::maxLatitude)), m_north(std::min(north, WebMercator::maxLatitude))
    {
        if (!(m_north > m_south)) {
            return;
        }
        m_step = (m_north - m_south) / kSteps;
        for (int i = 0; i <= kSteps; ++i) {
            const double latitude = i == kSteps ? m_north : m_south + i * m_step;
            m_y[static_cast<std::size_t>(i)] = WebMercator::project(LatLng{latitude, 0.0}, camera.zoom()).y() - m_centre.y();
        }
    }

    QPointF operator()(double latitude, double longitude) const
    {
        if (!(m_step > 0.0) || !(latitude >= m_south && latitude <= m_north)) {
            return m_camera.latLngToLocal(LatLng{latitude, longitude});
        }
        const double at = (latitude - m_south) / m_step;
        const int i = std::min(static_cast<int>(at), kSteps - 1);
        const double below = m_y[static_cast<std::size_t>(i)];
        const double y = below + (m_y[static_cast<std::size_t>(i) + 1] - below) * (at - i);
        double x = (longitude + 180.0) / 360.0 * m_world - m_centre.x();
        x -= std::round(x / m_world) * m_world;
        return {x, y};
    }

private:
    const MapCamera& m_camera;
    double m_world;
    QPointF m_centre;
    double m_south;
    double m_north;
    double m_step = 0.0;
    std::array<double, kSteps + 1> m_y{};
};

} // namespace

WindParticleLayer::WindParticleLayer(std::shared_ptr<const WindGrid> grid, double opacity, bool reduceMotion, TickerFactory tickers)
    : MapLayer(QStringLiteral("key_overlay_wind_layer")), m_grid(std::move(grid)), m_reduceMotion(reduceMotion), m_tickers(std::move(tickers))
{
    setOpacity(opacity);
    if (!m_tickers) {
        m_tickers = [] { return std::make_unique<PreciseFrameTicker>(); };
    }
}

WindParticleLayer::~WindParticleLayer()
{
    *m_alive = false;
    QObject::disconnect(m_resumed);
    stopTicker();
}

int WindParticleLayer::targetParticleCount(double width, double height, double ratio)
{
    return static_cast<int>(std::clamp(std::round(width * height * ratio * ratio / 2500.0), 400.0, 3000.0));
}

void WindParticleLayer::setInputs(std::shared_ptr<const WindGrid> grid, double opacity)
{
    setOpacity(opacity);
    if (grid != m_grid) {
        m_grid = std::move(grid);
        m_sim.reset();
        m_simBounds.reset();
        m_fill = QImage();
        m_fillGrid.reset();
    }
    if (m_view) {
        m_view->update();
    }
}

void WindParticleLayer::setReduceMotion(bool reduce)
{
    m_reduceMotion = reduce;
    if (reduce) {
        stopTicker();
    }
    if (m_view) {
        m_view->update();
    }
}

void WindParticleLayer::setTickersEnabled(bool enabled)
{
    m_attached = enabled;
    if (!enabled) {
        stopTicker();
    }
}

void WindParticleLayer::attach(MapView* view)
{
    m_view = view;
    m_attached = true;
    view->update();
}

void WindParticleLayer::detach(MapView* view)
{
    if (m_view == view) {
        m_view = nullptr;
        QObject::disconnect(m_resumed);
        m_lifecycle = nullptr;
    }
    m_attached = false;
    stopTicker();
}

void WindParticleLayer::startTicker()
{
    if (m_ticker && m_ticker->isActive()) {
        return;
    }
    m_lastElapsedMs = 0;
    m_ticker = m_tickers();
    const std::shared_ptr<bool> alive = m_alive;
    m_ticker->setCallback([this, alive](qint64 elapsedMs) {
        if (*alive) {
            tick(elapsedMs);
        }
    });
    m_ticker->start();
}

void WindParticleLayer::stopTicker()
{
    if (m_ticker) {
        m_ticker->stop();
        m_ticker.reset();
    }
}

bool WindParticleLayer::tickersEnabledHere()
{
    if (!m_attached) {
        return false;
    }
    if (!m_view) {
        return true;
    }
    if (!m_lifecycle) {
        m_lifecycle = AppLifecycleWrapper::around(m_view);
        if (m_lifecycle) {
            QPointer<MapView> view = m_view;
            m_resumed = QObject::connect(m_lifecycle, &AppLifecycleWrapper::resumed, m_view, [view] {
                if (view) {
                    view->update();
                }
            });
        }
    }
    return m_view->isVisible() && !(m_lifecycle && m_lifecycle->isPaused());
}

void WindParticleLayer::tick(qint64 elapsedMs)
{
    if (!tickersEnabledHere()) {
        // A hidden tab or a minimised window: nothing is drawn, so nothing is stepped. Showing
        // the view again paints it, and painting starts a new ticker.
        stopTicker();
        return;
    }
    const double dt = std::clamp((elapsedMs - m_lastElapsedMs) / 1000.0, 0.0, kMaxStepSeconds);
    m_lastElapsedMs = elapsedMs;
    if (!(dt > 0)) {
        return;
    }
    if (m_sim) {
        // Three screen pixels a second for each metre a second of wind, at every zoom.
        m_sim->setSpeedFactor(m_metresPerPixel * 3);
        m_sim->step(dt);
    }
    if (m_view) {
        m_view->update();
    }
}

void WindParticleLayer::ensureSim(const WindBounds& bounds, bool animate, int target)
{
    if (m_sim && m_sim->count() == target) {
        if (!m_simBounds || windBoundsDiffer(*m_simBounds, bounds)) {
            m_sim->setBounds(bounds);
            m_simBounds = bounds;
        }
        return;
    }
    m_sim = std::make_unique<WindParticleSimulator>(bounds, target, m_grid);
    m_simBounds = bounds;
    if (!animate) {
        // Stepped at the view's scale, not at 1 m a second per metre: at 1 the still trails
        // would be a millionth of a degree long and show no direction at all.
        m_sim->setSpeedFactor(m_metresPerPixel * 3);
        for (int i = 0; i < 8; ++i) {
            m_sim->step(0.1);
        }
    }
}

void WindParticleLayer::ensureFill()
{
    if (m_fillGrid == m_grid) {
        return;
    }
    m_fillGrid = m_grid;
    const std::shared_ptr<const WindGrid> grid = m_grid;
    const std::shared_ptr<bool> alive = m_alive;
    // The raster is built on a worker; an image for a grid no longer shown is dropped.
    [](WindParticleLayer* self, std::shared_ptr<bool> alive, std::shared_ptr<const WindGrid> grid) -> QCoro::Task<void> {
        auto building = runInWorker([grid] {
            const WindSpeedRaster raster = buildWindSpeedRaster(*grid);
            return QImage(raster.rgba.data(), raster.width, raster.height, raster.width * 4, QImage::Format_RGBA8888).copy();
        });
        QImage image = co_await std::move(building);
        if (!*alive || self->m_fillGrid != grid) {
            co_return;
        }
        self->m_fill = std::move(image);
        if (self->m_view) {
            self->m_view->update();
        }
    }(this, alive, grid);
}

void WindParticleLayer::prepare(const MapPaintContext& context)
{
    const MapCamera& camera = context.camera;
    if (!m_grid) {
        stopTicker();
        return;
    }
    m_metresPerPixel = std::abs(std::cos(camera.center().latitude * std::numbers::pi / 180)) * kWindMetresPerPixelAtZoom0 /
                       std::pow(2.0, camera.zoom());
    const LatLngBounds visible = camera.visibleBounds();
    WindBounds bounds;
    bounds.minLat = std::max(visible.south, m_grid->la2);
    bounds.maxLat = std::min(visible.north, m_grid->la1);
    bounds.minLon = std::max(visible.west, m_grid->lo1);
    bounds.maxLon = std::min(visible.east, m_grid->lo2);
    if (!(bounds.maxLat > bounds.minLat) || !(bounds.maxLon > bounds.minLon)) {
        stopTicker();
        return;
    }
    const bool animate = !m_reduceMotion && tickersEnabledHere();
    const double ratio = context.devicePixelRatio > 0 ? context.devicePixelRatio : 1.0;
    const int target = targetParticleCount(camera.size().width(), camera.size().height(), ratio);
    ensureSim(bounds, animate, target);
    ensureFill();
    if (animate) {
        startTicker();
    } else {
        stopTicker();
    }
}

void WindParticleLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    // Painting follows every camera change: the simulation area, the count and the ticker follow it.
    const_cast<WindParticleLayer*>(this)->prepare(context);
    if (!m_grid || !m_simBounds) {
        return;
    }
    const LatLngBounds visible = context.camera.visibleBounds();
    if (!(std::min(visible.north, m_grid->la1) > std::max(visible.south, m_grid->la2)) ||
        !(std::min(visible.east, m_grid->lo2) > std::max(visible.west, m_grid->lo1))) {
        return;
    }
    const double ratio = context.devicePixelRatio > 0 ? context.devicePixelRatio : 1.0;
    m_lastFrameBands = 0;
    if (m_bands != 0 && paintInBands(painter, context, ratio)) {
        return;
    }
    painter.save();
    painter.setClipRect(context.localViewport, Qt::IntersectClip);
    paintFill(painter, context.camera, ratio);
    painter.restore();
    // No clip of our own for the particles: they lie within the view, and an unclipped painter
    // lets the trails be written straight into the pixels.
    paintParticles(painter, context.camera);
}

std::optional<QRect> WindParticleLayer::fillFrame(const MapCamera& camera, double ratio) const
{
    if (m_fill.isNull()) {
        return std::nullopt;
    }
    const QPointF topLeft = camera.latLngToLocal(LatLng{m_grid->la1, m_grid->lo1});
    const QPointF bottomRight = camera.latLngToLocal(LatLng{m_grid->la2, m_grid->lo2});
    const QRectF target(topLeft, bottomRight);
    if (!(target.width() > 0) || !(target.height() > 0)) {
        return std::nullopt;
    }
    const double opacity = std::clamp(this->opacity() * 0.6, 0.0, 1.0);
    if (!m_fillFrameCamera || !(*m_fillFrameCamera == camera) || m_fillFrameRatio != ratio || m_fillFrameOpacity != opacity ||
        m_fillFrameKey != m_fill.cacheKey()) {
        m_fillFrame = QImage((camera.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_fillFrame.setDevicePixelRatio(ratio);
        m_fillFrame.fill(Qt::transparent);
        QPainter frame(&m_fillFrame);
        frame.setTransform(camera.localToScreenTransform());
        frame.setOpacity(opacity);
        frame.setRenderHint(QPainter::SmoothPixmapTransform, true);
        frame.drawImage(target, m_fill);
        frame.end();
        m_fillFrameCamera = camera;
        m_fillFrameRatio = ratio;
        m_fillFrameOpacity = opacity;
        m_fillFrameKey = m_fill.cacheKey();
        // Only the part the grid covers is blended each frame, not a whole screen of nothing
        // around it (with a pixel to spare for the smoothing at its edges).
        const QRectF onScreen = camera.localToScreenTransform().mapRect(target);
        m_fillFrameSource = QRectF(onScreen.topLeft() * ratio, onScreen.size() * ratio).toAlignedRect().adjusted(-2, -2, 2, 2) &
                            m_fillFrame.rect();
    }
    if (m_fillFrameSource.isEmpty()) {
        return std::nullopt;
    }
    return m_fillFrameSource;
}

void WindParticleLayer::paintFill(QPainter& painter, const MapCamera& camera, double ratio) const
{
    const std::optional<QRect> shown = fillFrame(camera, ratio);
    if (!shown) {
        return;
    }
    painter.save();
    painter.resetTransform();
    const QRectF source(*shown);
    painter.drawImage(QRectF(source.topLeft() / ratio, source.size() / ratio), m_fillFrame, source);
    painter.restore();
}

void WindParticleLayer::collectTrails(const MapCamera& camera, const StrokeRasterizer* pixels, std::size_t first, std::size_t end,
    Trails& trails) const
{
    trails.points.clear();
    trails.opacities.clear();
    trails.trails.clear();
    const double base = std::max(opacity(), 0.55);
    const QColor white(Qt::white);
    const WindTrailProjector project(camera, m_sim->bounds().minLat, m_sim->bounds().maxLat);
    // A pixel row of a point, as the rasterizer maps it (its transform at most turns).
    const QTransform toPixels = pixels ? pixels->pixelTransform() : QTransform();
    // Rows beyond a trail's points that its ends and head dot may reach.
    const double reach = 3.0 * std::hypot(toPixels.m11(), toPixels.m12()) + 2.0;
    const std::vector<WindParticle>& particles = m_sim->particles();
    for (std::size_t i = first; i < end; ++i) {
        const WindParticle& p = particles[i];
        if (p.trail.empty()) {
            continue;
        }
        const double alpha = std::clamp(std::clamp(1.0 - p.age / WindParticleSimulator::kLife, 0.0, 1.0) * base, 0.0, 1.0);
        if (alpha <= 0.02) {
            continue;
        }
        Trails::Trail trail;
        trail.first = trails.points.size();
        trail.firstOpacity = trails.opacities.size();
        for (const QPointF& position : p.trail) {
            trails.points.push_back(project(position.y(), position.x()));
        }
        trails.points.push_back(project(p.lat, p.lon));
        trail.points = static_cast<int>(trails.points.size() - trail.first);
        const int n = trail.points - 1;
        for (int j = 1; j <= n; ++j) {
            const double segment = std::clamp(double(j) / n * alpha, 0.0, 1.0);
            trails.opacities.push_back(segment <= 0.02 ? 0.0f : static_cast<float>(segment));
        }
        trail.color = QColor::fromRgba(windSpeedColorArgb(p.speedKt));
        trail.dot = white;
        trail.dot.setAlphaF(static_cast<float>(std::clamp(1.3 * alpha, 0.0, 1.0)));
        if (pixels) {
            double top = std::numeric_limits<double>::infinity();
            double bottom = -top;
            for (std::size_t k = trail.first; k < trails.points.size(); ++k) {
                const QPointF& at = trails.points[k];
                const double y = toPixels.m12() * at.x() + toPixels.m22() * at.y() + toPixels.dy();
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            const double rows = pixels->pixelRows();
            if (std::isfinite(top) && std::isfinite(bottom)) {
                trail.top = static_cast<int>(std::clamp(std::floor(top - reach), -1.0, rows));
                trail.bottom = static_cast<int>(std::clamp(std::ceil(bottom + reach), -1.0, rows));
            } else {
                // Every band looks at it, and draws what of it is a number.
                trail.top = -1;
                trail.bottom = static_cast<int>(rows);
            }
        }
        trails.trails.push_back(trail);
    }
}

void WindParticleLayer::Trails::draw(StrokeRasterizer& stroker, const Trail& trail) const
{
    // Each segment is its own stroke, fading towards the tail: where two meet, their round ends
    // overlap and the join shows a little brighter, as the trails always have.
    stroker.strokeSegments(&points[trail.first], trail.points, 2.0, trail.color, &opacities[trail.firstOpacity]);
    stroker.drawDots(&points[trail.first + static_cast<std::size_t>(trail.points) - 1], 1, 3.0, trail.dot);
}

void WindParticleLayer::paintParticles(QPainter& painter, const MapCamera& camera) const
{
    if (!m_sim) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    StrokeRasterizer stroker(painter);
    m_trails.resize(1);
    collectTrails(camera, nullptr, 0, m_sim->particles().size(), m_trails[0]);
    for (const Trails::Trail& trail : m_trails[0].trails) {
        m_trails[0].draw(stroker, trail);
    }
    painter.restore();
}

bool WindParticleLayer::paintInBands(QPainter& painter, const MapPaintContext& context, double ratio) const
{
    const std::optional<PainterPixels> pixels = PainterPixels::of(painter);
    if (!pixels || painter.opacity() != 1.0) {
        return false;
    }
    // The fill is clipped to the viewport: the bands leave that out, so it must hold every pixel
    // within reach (it does where the viewport is the box around the turned screen).
    bool invertible = false;
    const QTransform toLocal = pixels->deviceTransform.inverted(&invertible);
    if (!invertible) {
        return false;
    }
    const QRectF viewport = context.localViewport.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    const QRectF reach(pixels->bounds);
    for (const QPointF corner : {reach.topLeft(), reach.topRight(), reach.bottomLeft(), reach.bottomRight()}) {
        if (!viewport.contains(toLocal.map(corner))) {
            return false;
        }
    }
    // The fill frame goes on pixel for pixel, from its own pixels' corner.
    const std::optional<QRect> fill = fillFrame(context.camera, ratio);
    QPoint fillAt;
    if (fill) {
        painter.save();
        painter.resetTransform();
        const QTransform unturned = painter.deviceTransform();
        painter.restore();
        const QPointF corner = unturned.map(QPointF(fill->topLeft()) / ratio);
        if (unturned.type() > QTransform::TxScale || unturned.m11() != ratio || unturned.m22() != ratio ||
            corner != QPointF(std::round(corner.x()), std::round(corner.y()))) {
            return false;
        }
        fillAt = corner.toPoint();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const StrokeRasterizer stroker(painter);
    if (!stroker.drawsDirectly(2.0)) {
        painter.restore();
        return false;
    }
    BandWorkers& workers = BandWorkers::forFrames();
    const int threads = workers.threads();
    // The trails gathered in runs of particles at once, one a thread.
    const std::size_t particles = m_sim ? m_sim->particles().size() : 0;
    const int runs = particles == 0 ? 0 : threads;
    m_trails.resize(static_cast<std::size_t>(runs));
    workers.run(runs, [&](int run) {
        collectTrails(context.camera, &stroker, particles * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs),
            particles * static_cast<std::size_t>(run + 1) / static_cast<std::size_t>(runs), m_trails[static_cast<std::size_t>(run)]);
    });
    const int rows = stroker.pixelRows();
    // Automatically, four bands a thread where the frame is tall enough for bands of 64 rows:
    // the trails crowd where the grid is, and a thread done early takes another band.
    const int bands = m_bands ? std::clamp(*m_bands, 1, std::max(1, rows)) : threads == 1 ? 1 : std::clamp(rows / 64, 1, 4 * threads);
    m_lastFrameBands = bands;
    workers.run(bands, [&](int band) {
        const int first = static_cast<int>(static_cast<qint64>(rows) * band / bands);
        const int end = static_cast<int>(static_cast<qint64>(rows) * (band + 1) / bands);
        StrokeRasterizer part = stroker;
        part.setRows(first, end);
        if (fill) {
            part.blendImage(m_fillFrame, *fill, fillAt);
        }
        for (const Trails& run : m_trails) {
            for (const Trails::Trail& trail : run.trails) {
                if (trail.bottom >= first && trail.top < end) {
                    run.draw(part, trail);
                }
            }
        }
    });
    painter.restore();
    return true;
}

} // namespace qm
