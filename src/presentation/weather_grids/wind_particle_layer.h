#pragma once

#include "domain/weather/wind_grid.h"
#include "platform/map/map_layer.h"
#include "presentation/flight_replay/frame_ticker.h"
#include "presentation/weather_grids/wind_particle_simulator.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class AppLifecycleWrapper;
class StrokeRasterizer;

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
    // How many horizontal bands of pixels a frame is drawn in at once, shared out over a few
    // threads (1: all on the painting thread); nothing: as many as suit the frame's height and
    // the machine's cores. The pixels are the same for any count. 0 draws as where the pixels
    // cannot be written straight: the fill through the painter, then the particles in one go.
    void setBands(std::optional<int> bands) { m_bands = bands; }
    // The bands the last frame was drawn in; 0 when it went through the painter.
    int lastFrameBands() const { return m_lastFrameBands; }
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
    // Attached, and its view on show: not on a hidden tab nor in a minimised or suspended app.
    bool tickersEnabledHere();
    // The fill drawn for the camera into m_fillFrame (kept while the camera holds) and the part
    // of it the grid covers; nothing when there is no fill to show.
    std::optional<QRect> fillFrame(const MapCamera& camera, double ratio) const;
    void paintFill(QPainter& painter, const MapCamera& camera, double ratio) const;
    void paintParticles(QPainter& painter, const MapCamera& camera) const;
    // The whole frame in bands of rows at once; false, having drawn nothing, where the pixels
    // cannot be written straight or the bands would not draw what the painter does.
    bool paintInBands(QPainter& painter, const MapPaintContext& context, double ratio) const;
    struct Trails;
    // The frame's trails of particles first to end - 1 into `trails`, with the rows of pixels
    // each may touch where `pixels` is given.
    void collectTrails(const MapCamera& camera, const StrokeRasterizer* pixels, std::size_t first, std::size_t end, Trails& trails) const;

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
    // The app's lifecycle around the view: a return from a pause repaints, which starts the ticker again.
    QPointer<AppLifecycleWrapper> m_lifecycle;
    QMetaObject::Connection m_resumed;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::optional<int> m_bands;
    mutable int m_lastFrameBands = 0;
    // The trails of a run of particles, in their order: each particle's points and segment
    // opacities from `first` and `firstOpacity` on, and the rows of pixels it may touch. A frame
    // drawn in bands gathers several runs at once.
    struct Trails {
        struct Trail {
            std::size_t first = 0;
            std::size_t firstOpacity = 0;
            int points = 0;
            QColor color;
            QColor dot;
            int top = 0;
            int bottom = -1;
        };
        std::vector<QPointF> points;
        std::vector<float> opacities;
        std::vector<Trail> trails;

        void draw(StrokeRasterizer& stroker, const Trail& trail) const;
    };
    mutable std::vector<Trails> m_trails;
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
