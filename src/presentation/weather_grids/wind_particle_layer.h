#pragma once

#include "domain/weather/wind_grid.h"
#include "platform/map/map_layer.h"
#include "presentation/flight_replay/frame_ticker.h"
#include "presentation/weather_grids/wind_particle_simulator.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// The animated wind overlay ("key_overlay_wind_layer"): a translucent speed fill of the grid and
// a few hundred to 3,000 particles drifting with the wind, their fading trails coloured by speed.
// Painting follows the camera (the simulation area is the view cut to the grid); a 16 ms ticker
// steps the particles while the layer is in a view, the view overlaps the grid and motion is
// not reduced. With motion reduced the particles are advanced 8 times by 0.1 s and stay still.
class WindParticleLayer : public MapLayer {
public:
    static constexpr double kMaxStepSeconds = 0.05;
    using TickerFactory = std::function<std::unique_ptr<FrameTicker>()>;

    WindParticleLayer(std::shared_ptr<const WindGrid> grid, double opacity, bool reduceMotion, TickerFactory tickers = {});
    ~WindParticleLayer() override;

    // A new grid object drops the simulator and the fill; opacity alone only repaints.
    void setInputs(std::shared_ptr<const WindGrid> grid, double opacity);
    void setReduceMotion(bool reduce);
    // Whether a ticker may run here: true while the layer is in a view.
    void setTickersEnabled(bool enabled);
    double metresPerPixel() const { return m_metresPerPixel; }

    void paint(QPainter& painter, const MapPaintContext& context) const override;
    void attach(MapView* view) override;
    void detach(MapView* view) override;

    // The particle count for a view of that logical size at a pixel ratio (one per 2,500
    // physical pixels, 400 to 3,000).
    static int targetParticleCount(double width, double height, double ratio);

    const std::shared_ptr<const WindGrid>& grid() const { return m_grid; }
    const WindParticleSimulator* simulator() const { return m_sim.get(); }
    bool tickerActive() const { return m_ticker && m_ticker->isActive(); }
    const QImage& fillImage() const { return m_fill; }
    // Moves the animation on as a tick at that time since the ticker started would.
    void tick(qint64 elapsedMs);
    // Called when the view has painted a frame that needs another (tests and the bench use it).
    void prepare(const MapPaintContext& context);

private:
    void ensureSim(const WindBounds& bounds, bool animate, int target);
    void ensureFill();
    void startTicker();
    void stopTicker();
    void paintFill(QPainter& painter, const MapCamera& camera, double ratio) const;
    void paintParticles(QPainter& painter, const MapCamera& camera) const;

    std::shared_ptr<const WindGrid> m_grid;
    bool m_reduceMotion;
    TickerFactory m_tickers;
    std::unique_ptr<FrameTicker> m_ticker;
    qint64 m_lastElapsedMs = 0;
    std::unique_ptr<WindParticleSimulator> m_sim;
    std::optional<WindBounds> m_simBounds;
    QImage m_fill;
    std::shared_ptr<const WindGrid> m_fillGrid;
    double m_metresPerPixel = 100.0;
    QPointer<MapView> m_view;
    bool m_attached = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    mutable std::vector<QPointF> m_points;
    mutable std::vector<float> m_segmentOpacities;
    // The fill as drawn for one camera: while the camera holds (every frame of the animation)
    // it is blitted rather than stretched and filtered anew.
    mutable QImage m_fillFrame;
    mutable std::optional<MapCamera> m_fillFrameCamera;
    mutable double m_fillFrameRatio = 0.0;
    mutable double m_fillFrameOpacity = -1.0;
    mutable qint64 m_fillFrameKey = 0;
    mutable QRect m_fillFrameSource; // the frame's pixels the grid covers
};

} // namespace qm
