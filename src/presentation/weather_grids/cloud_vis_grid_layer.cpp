/*
 * Keeps a colour image of a weather grid in step with the map camera and paints it stretched to
 * its geographic bounds. Camera moves and new inputs lead to a timer, the timer starts a
 * coroutine, and the coroutine commits an image once the build has finished. Three guards protect
 * that path: a token that marks older work as stale, a cancel flag the worker polls, and a shared
 * alive flag that outlives the layer. Code that resumes later must test the alive flag before it
 * touches a member.
 */
#include "presentation/weather_grids/cloud_vis_grid_layer.h"

#include "core/log/app_logger.h"
#include "platform/map/map_view.h"

#include <QPainter>

#include <cmath>

namespace qm {
namespace {

const QString kCloudVisLayerLog = QStringLiteral("CloudVisGridLayer");

} // namespace

CloudVisGridLayer::CloudVisGridLayer(QString key, std::shared_ptr<const CloudVisGrid> grid, CloudVisField field, double opacity, Clock& clock,
    std::function<void()> onFirstRaster)
    : MapLayer(std::move(key)), m_grid(std::move(grid)), m_field(field), m_clock(clock), m_onFirstRaster(std::move(onFirstRaster))
{
    setOpacity(opacity);
}

// Timer callbacks and suspended builds hold their own reference to the alive flag, so clearing it
// lets them see that the layer is gone. The cancel flag makes a running worker stop at its next
// block of rows.
CloudVisGridLayer::~CloudVisGridLayer()
{
    *m_alive = false;
    ++m_token;
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_pending) {
        m_clock.cancel(*m_pending);
    }
}

void CloudVisGridLayer::setInputs(std::shared_ptr<const CloudVisGrid> grid, CloudVisField field, double opacity)
{
    // Grids are compared by pointer, not by content, so a new object with equal values still
    // causes a rebuild.
    const bool changed = grid != m_grid || field != m_field;
    if (opacity != this->opacity()) {
        setOpacity(opacity);
        redraw();
    }
    if (!changed) {
        return;
    }
    m_grid = std::move(grid);
    m_field = field;
    // After a field change the raster still belongs to the current grid. At zoom 0 and above, -1
    // is at least a whole level away, so the old raster counts as escaped.
    m_rasterZoom = -1;
    scheduleRebuild(true);
}

void CloudVisGridLayer::attach(MapView* view)
{
    m_view = view;
    if (auto camera = view->camera()) {
        cameraChanged(*camera);
    }
}

void CloudVisGridLayer::detach(MapView* view)
{
    // A late detach from a previous view must not clear the view attached since.
    if (m_view == view) {
        m_view = nullptr;
    }
}

void CloudVisGridLayer::redraw() const
{
    if (m_view) {
        m_view->update();
    }
}

bool CloudVisGridLayer::viewportEscaped(const MapCamera& camera) const
{
    if (!m_grid) {
        return false;
    }
    // The view is clipped to the grid before it is compared. A raster never reaches past the grid,
    // so an unclipped view over the grid's edge would count as escaped on every move.
    const LatLngBounds visible = camera.visibleBounds();
    const double north = std::min(visible.north, m_grid->la1);
    const double south = std::max(visible.south, m_grid->southCentre());
    const double west = std::max(visible.west, m_grid->lo1);
    const double east = std::min(visible.east, m_grid->eastCentre());
    if (!(north > south) || !(east > west)) {
        return false;
    }
    if (!m_raster || m_rasterGrid != m_grid) {
        return true;
    }
    // With a raster built at zoom 6, zoom 6.9 keeps it and zoom 7 asks for a new one.
    if (std::abs(camera.zoom() - m_rasterZoom) >= 1.0) {
        return true;
    }
    constexpr double kSlack = 1e-9;
    return north > m_raster->north + kSlack || south < m_raster->south - kSlack || west < m_raster->west - kSlack ||
           east > m_raster->east + kSlack;
}

void CloudVisGridLayer::cameraChanged(const MapCamera& camera)
{
    m_camera = camera;
    // A running build is left alone, because scheduling another would raise the token and discard
    // its result. With no raster of this grid to show, the rebuild skips the delay.
    if (!m_building && viewportEscaped(camera)) {
        scheduleRebuild(!(m_raster && m_rasterGrid == m_grid));
    }
}

void CloudVisGridLayer::scheduleRebuild(bool immediate)
{
    // Raising the token outdates each earlier timer and build. Cancelling the pending timer as
    // well means that a burst of calls ends in one rebuild, counted from the last call.
    const int token = ++m_token;
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_pending) {
        m_clock.cancel(*m_pending);
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_pending = m_clock.schedule(immediate ? 0 : kRebuildDelayMs, [this, alive, token] {
        // The alive flag is tested first, since reading m_token through a destroyed layer would be
        // invalid.
        if (!*alive || token != m_token) {
            return;
        }
        m_pending.reset();
        rebuild(token);
    });
}

QCoro::Task<void> CloudVisGridLayer::rebuild(int token)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_camera || !m_grid) {
        co_return;
    }
    // Zoom, bounds and grid are captured before the wait. The camera and inputs may change
    // meanwhile, and the commit must describe what was really built.
    const double zoom = m_camera->zoom();
    const LatLngBounds visible = m_camera->visibleBounds();
    // A view 2 degrees tall gains 0.7 on each side, so the request spans 3.4 degrees.
    const double padLat = (visible.north - visible.south) * kPadFraction;
    const double padLon = (visible.east - visible.west) * kPadFraction;
    const std::shared_ptr<const CloudVisGrid> grid = m_grid;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    m_building = true;
    std::optional<CloudVisRaster> raster;
    try {
        auto building = buildCloudVisRasterAsync(m_field, grid, [this, alive, token] { return !*alive || token != m_token; },
            visible.east + padLon, visible.north + padLat, visible.south - padLat, visible.west - padLon, cancel);
        raster = co_await std::move(building);
    } catch (const std::exception& error) {
        if (*alive) {
            AppLogger::debug(kCloudVisLayerLog, QStringLiteral("cloud-vis raster build failed: ") + QString::fromUtf8(error.what()));
            m_building = false;
        }
        co_return;
    }
    if (!*alive) {
        co_return;
    }
    m_building = false;
    if (token != m_token) {
        co_return;
    }
    if (raster) {
        QImage image(raster->pixels.data(), raster->width, raster->height, raster->width * 4, QImage::Format_RGBA8888);
        m_image = image.copy(); // owns its pixels; the raster keeps its own for readers
        m_raster = std::move(raster);
        m_rasterGrid = grid;
        m_rasterZoom = zoom;
        ++m_commits;
        redraw();
        if (!m_firstReported) {
            m_firstReported = true;
            if (m_onFirstRaster) {
                m_onFirstRaster();
            }
        }
    } else if (!m_image.isNull() || m_raster) {
        // A current build without a raster means the padded view misses the grid, so the old
        // picture is dropped.
        m_image = QImage();
        m_raster.reset();
        m_rasterGrid.reset();
        redraw();
    }
}

void CloudVisGridLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    if (!m_camera || !(*m_camera == context.camera)) {
        // Painting is where a camera change reaches a layer the view does not tell otherwise.
        const_cast<CloudVisGridLayer*>(this)->cameraChanged(context.camera);
    }
    if (m_image.isNull() || !m_raster) {
        return;
    }
    // Raster rows are evenly spaced in Mercator, so on a Mercator map stretching between two
    // corners lines up the rows in between.
    const QPointF northWest = context.camera.latLngToLocal(LatLng{m_raster->north, m_raster->west});
    const QPointF southEast = context.camera.latLngToLocal(LatLng{m_raster->south, m_raster->east});
    const QRectF target(northWest, southEast);
    if (!(target.width() > 0) || !(target.height() > 0)) {
        return;
    }
    painter.setClipRect(context.localViewport, Qt::IntersectClip);
    // Multiplying keeps any opacity the painter already carries.
    painter.setOpacity(painter.opacity() * std::clamp(opacity(), 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawImage(target, m_image);
}

} // namespace qm
