#pragma once

#include "core/utils/clock.h"
#include "domain/weather/cloud_vis_grid.h"
#include "platform/map/map_layer.h"
#include "presentation/weather_grids/cloud_vis_raster.h"

#include <QImage>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

// Draws a cloud/visibility grid field as a smooth colour raster stretched over the map. The
// raster covers the view with a 35 % margin on every side, is built on a worker (64 rows at a
// time, given up once a newer rebuild is scheduled) and rebuilt only when the view leaves it, the
// zoom moves a whole level, or the grid or field changes; camera bursts collapse into one rebuild
// 250 ms after the last. The last raster stays on screen while the next is built.
class CloudVisGridLayer : public MapLayer {
public:
    static constexpr qint64 kRebuildDelayMs = 250;
    static constexpr double kPadFraction = 0.35;

    CloudVisGridLayer(QString key, std::shared_ptr<const CloudVisGrid> grid, CloudVisField field, double opacity, Clock& clock,
        std::function<void()> onFirstRaster = {});
    ~CloudVisGridLayer() override;

    // A new grid object or field rebuilds at once; a new opacity only repaints.
    void setInputs(std::shared_ptr<const CloudVisGrid> grid, CloudVisField field, double opacity);
    // Follows the camera: schedules a rebuild when the view escaped the raster. Painting calls it
    // whenever the camera it paints with differs from the last one seen.
    void cameraChanged(const MapCamera& camera);

    void paint(QPainter& painter, const MapPaintContext& context) const override;
    void attach(MapView* view) override;
    void detach(MapView* view) override;

    const std::shared_ptr<const CloudVisGrid>& grid() const { return m_grid; }
    CloudVisField field() const { return m_field; }
    // The raster on screen, if any.
    const std::optional<CloudVisRaster>& raster() const { return m_raster; }
    const QImage& image() const { return m_image; }
    double rasterZoom() const { return m_rasterZoom; }
    int committedRasters() const { return m_commits; }
    bool building() const { return m_building; }

    // Whether a view (camera) needs a new raster: none yet, another grid, a zoom a whole level
    // away, or the view reaching beyond the raster. False when the view misses the grid.
    bool viewportEscaped(const MapCamera& camera) const;

private:
    void scheduleRebuild(bool immediate);
    QCoro::Task<void> rebuild(int token);
    void redraw() const;

    std::shared_ptr<const CloudVisGrid> m_grid;
    CloudVisField m_field;
    Clock& m_clock;
    std::function<void()> m_onFirstRaster;
    QImage m_image;
    std::optional<CloudVisRaster> m_raster;
    std::shared_ptr<const CloudVisGrid> m_rasterGrid;
    double m_rasterZoom = -1;
    int m_token = 0;
    bool m_building = false;
    bool m_firstReported = false;
    int m_commits = 0;
    std::optional<Clock::TimerId> m_pending;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::optional<MapCamera> m_camera;
    QPointer<MapView> m_view;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
