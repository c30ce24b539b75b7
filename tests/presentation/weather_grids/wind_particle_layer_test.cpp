#include "presentation/weather_grids/wind_particle_layer.h"

#include "core/utils/clock.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/app/app_lifecycle_wrapper.h"
#include "support/fake_wake_lock.h"
#include "presentation/weather_grids/wind_particle_simulator.h"
#include "presentation/weather_grids/wind_speed_scale.h"

#include "support/manual_frame_ticker.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace qm {
namespace {

// An nx x ny grid over 30..40 N, 110..90 W with the same wind everywhere.
std::shared_ptr<WindGrid> steadyGrid(int nx, int ny, double u, double v)
{
    auto grid = std::make_shared<WindGrid>();
    grid->nx = nx;
    grid->ny = ny;
    grid->lo1 = -110;
    grid->la1 = 40;
    grid->lo2 = -90;
    grid->la2 = 30;
    grid->dx = nx > 1 ? 20.0 / (nx - 1) : 1;
    grid->dy = ny > 1 ? 10.0 / (ny - 1) : 1;
    grid->u.assign(static_cast<std::size_t>(nx) * ny, u);
    grid->v.assign(static_cast<std::size_t>(nx) * ny, v);
    return grid;
}

TEST(WindSpeedScaleTest, ColoursOfSpeeds)
{
    const struct {
        double knots;
        quint32 argb;
    } cases[] = {{0, 0xFF4A90D9}, {-5, 0xFF4A90D9}, {std::nan(""), 0xFFD500F9}, {120, 0xFFD500F9}, {200, 0xFFD500F9}, {10, 0xFF3FA7D6},
        {15, 0xFF49B678}};
    for (const auto& c : cases) {
        EXPECT_EQ(windSpeedColorArgb(c.knots), c.argb) << c.knots;
    }
}

TEST(WindSpeedScaleTest, RasterHasThreePixelsACell)
{
    const WindSpeedRaster raster = buildWindSpeedRaster(*steadyGrid(4, 3, 5, 0));
    EXPECT_EQ(raster.width, 10);
    EXPECT_EQ(raster.height, 7);
    EXPECT_EQ(raster.rgba[3], 255);
    auto one = steadyGrid(1, 1, 0, 0);
    one->la2 = one->la1;
    one->lo2 = one->lo1;
    const WindSpeedRaster single = buildWindSpeedRaster(*one);
    EXPECT_EQ(single.width, 1);
    EXPECT_EQ(single.height, 1);
    EXPECT_EQ(single.rgba[3], 255); // sampled at (la1, lo1)
    auto gap = steadyGrid(4, 3, 5, 0);
    gap->u[0] = std::nan("");
    EXPECT_EQ(buildWindSpeedRaster(*gap).rgba[3], 0);
}

TEST(WindParticleSimulatorTest, SeededAlikeMovesAlikeAndCapsLifeAtThreeSeconds)
{
    const WindBounds bounds{30, 40, -110, -90};
    auto grid = steadyGrid(5, 5, 10, 0);
    WindParticleSimulator a(bounds, 50, grid);
    WindParticleSimulator b(bounds, 50, grid);
    a.step(0.05);
    b.step(0.05);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(a.particles()[i].lat, b.particles()[i].lat);
        EXPECT_EQ(a.particles()[i].lon, b.particles()[i].lon);
    }
    WindParticle old;
    old.lat = 35;
    old.lon = -100;
    old.age = 2.99;
    EXPECT_FALSE(a.advect(old, 0.01)); // dies at 3 s though the wind would keep it inside
    WindParticle edge;
    edge.lat = 35;
    edge.lon = -90;
    WindParticleSimulator still(bounds, 1, steadyGrid(5, 5, 0, 0));
    EXPECT_TRUE(still.advect(edge, 0.1)); // on the edge and unmoved: inside
    EXPECT_EQ(edge.trail.size(), 1u);
}

TEST(WindParticleSimulatorTest, StepsEveryParticleAsMovingThemOneAfterAnother)
{
    // Thousands of particles in a wind that blows many out of the bounds and over a gap of no
    // wind, for steps long enough that many die: the step (which moves runs of them at once) ends
    // where moving each in turn, and rebirthing the dead as they come, ends.
    const WindBounds bounds{30, 40, -110, -90};
    auto grid = steadyGrid(21, 11, 40, -25);
    for (std::size_t i = 0; i < grid->u.size(); i += 7) {
        grid->u[i] = std::nan("");
    }
    WindParticleSimulator stepped(bounds, 3000, grid);
    // Its twin (the same random sequence) moves copies of its particles one by one.
    WindParticleSimulator twin(bounds, 3000, grid);
    std::vector<WindParticle> oneByOne = twin.particles();
    stepped.setSpeedFactor(20000);
    twin.setSpeedFactor(20000);
    for (int round = 0; round < 30; ++round) {
        stepped.step(0.2);
        int died = 0;
        for (WindParticle& particle : oneByOne) {
            if (!twin.advect(particle, 0.2)) {
                twin.respawn(particle);
                ++died;
            }
        }
        ASSERT_GT(died, 0);
        for (std::size_t i = 0; i < 3000; ++i) {
            const WindParticle& a = stepped.particles()[i];
            const WindParticle& b = oneByOne[i];
            ASSERT_EQ(a.lat, b.lat) << round << " " << i;
            ASSERT_EQ(a.lon, b.lon);
            ASSERT_EQ(a.age, b.age);
            ASSERT_EQ(a.speedKt, b.speedKt);
            ASSERT_EQ(a.trail, b.trail);
        }
    }
}

TEST(WindParticleLayerTest, ParticleCountFollowsThePhysicalScreen)
{
    EXPECT_EQ(WindParticleLayer::targetParticleCount(1600, 900, 1), 576);
    EXPECT_EQ(WindParticleLayer::targetParticleCount(800, 600, 1), 400);
    EXPECT_EQ(WindParticleLayer::targetParticleCount(1920, 1080, 2), 3000);
    EXPECT_EQ(WindParticleLayer::targetParticleCount(1920, 1080, 1), 829);
}

class WindParticleLayerFixture : public ::testing::Test {
protected:
    MapPaintContext contextFor(const MapCamera& camera) { return MapPaintContext{camera, QRectF(-800, -450, 1600, 900)}; }
    MapCamera overGrid() const { return MapCamera(LatLng{35, -100}, 6, 0, QSizeF(1600, 900)); }

    std::shared_ptr<test::ManualFrameTicker::Record> m_ticks = std::make_shared<test::ManualFrameTicker::Record>();
    WindParticleLayer::TickerFactory m_tickers = [this] { return std::make_unique<test::ManualFrameTicker>(m_ticks); };
};

TEST_F(WindParticleLayerFixture, WithoutAnimationEightStepsThenStill)
{
    WindParticleLayer layer(steadyGrid(5, 5, 10, 0), 0.85, true, m_tickers);
    layer.prepare(contextFor(overGrid()));
    ASSERT_TRUE(layer.simulator());
    EXPECT_EQ(layer.simulator()->count(), 576);
    EXPECT_FALSE(layer.tickerActive());
    const double lon = layer.simulator()->particles()[0].lon;
    // The still trails are long enough on screen to show which way the wind blows.
    const MapCamera camera = overGrid();
    int longTrails = 0;
    for (const WindParticle& p : layer.simulator()->particles()) {
        if (p.trail.size() == 8) {
            const QPointF tail = camera.latLngToLocal(LatLng{p.trail.front().y(), p.trail.front().x()});
            const QPointF head = camera.latLngToLocal(LatLng{p.lat, p.lon});
            longTrails += head.x() - tail.x() > 5; // a west wind: heads lie east of their tails
        }
    }
    EXPECT_GT(longTrails, 50);
    layer.prepare(contextFor(overGrid()));
    EXPECT_EQ(layer.simulator()->particles()[0].lon, lon);
    // Drawn all the same: trails and dots.
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setTransform(overGrid().localToScreenTransform());
    layer.paint(painter, contextFor(overGrid()));
    painter.end();
    int painted = 0;
    for (int y = 0; y < 900; y += 3) {
        for (int x = 0; x < 1600; x += 3) {
            painted += qAlpha(image.pixel(x, y)) > 0;
        }
    }
    EXPECT_GT(painted, 100);
}

TEST_F(WindParticleLayerFixture, TicksStepAtMostFiftyMillisecondsAndStopOffTheGrid)
{
    WindParticleLayer layer(steadyGrid(5, 5, 10, 0), 0.85, false, m_tickers);
    // Outside a view nothing animates.
    layer.prepare(contextFor(overGrid()));
    EXPECT_FALSE(layer.tickerActive());
    layer.setTickersEnabled(true);
    layer.prepare(contextFor(overGrid()));
    ASSERT_TRUE(layer.tickerActive());
    const std::vector<WindParticle> before = layer.simulator()->particles();
    test::ManualFrameTicker::tick(*m_ticks, 0); // the first tick moves nothing
    EXPECT_EQ(layer.simulator()->particles()[0].lon, before[0].lon);
    test::ManualFrameTicker::tick(*m_ticks, 1000); // a stalled second moves 0.05 s only
    const double factor = layer.metresPerPixel() * 3;
    int checked = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const WindParticle& p = before[i];
        if (p.age + 0.05 >= 3 || p.lon > -90.5) {
            continue; // dies or leaves in this step
        }
        const double expected = p.lon + 10 * factor * 0.05 / (std::cos(p.lat * M_PI / 180) * 111'320.0);
        EXPECT_NEAR(layer.simulator()->particles()[i].lon, expected, 1e-9);
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // A view wholly off the grid stops the ticker; back over it, it starts again.
    layer.prepare(contextFor(MapCamera(LatLng{50, -60}, 6, 0, QSizeF(1600, 900))));
    EXPECT_FALSE(layer.tickerActive());
    layer.prepare(contextFor(overGrid()));
    EXPECT_TRUE(layer.tickerActive());
    EXPECT_EQ(m_ticks->starts, 2);
}

TEST_F(WindParticleLayerFixture, FramesDrawnInBandsMatchTheFrameDrawnThroughThePainter)
{
    // Winds of many speeds, so the trails take several colours.
    auto grid = steadyGrid(5, 5, 10, 0);
    for (std::size_t i = 0; i < grid->u.size(); ++i) {
        grid->u[i] = 3.0 + 2.5 * static_cast<double>(i);
        grid->v[i] = i % 2 == 0 ? 4.0 : -6.0;
    }
    struct Case {
        const char* name;
        MapCamera camera;
        qreal ratio;
        std::vector<std::optional<int>> bands;
    };
    const std::vector<Case> cases{
        {"a height no band count divides", MapCamera(LatLng{35, -100}, 6, 0, QSizeF(1000, 601)), 1.0, {1, 3, 7, std::nullopt}},
        {"high density screen", MapCamera(LatLng{35, -100}, 6, 0, QSizeF(700, 451)), 2.0, {2, 5, std::nullopt}},
        {"turned", MapCamera(LatLng{35, -100}, 6, 30, QSizeF(900, 500)), 1.0, {4}},
        {"the grid's edge across the view", MapCamera(LatLng{40, -90}, 6, 0, QSizeF(900, 500)), 1.0, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF size = c.camera.size();
        const QPointF corners[] = {c.camera.screenToLocal({0, 0}), c.camera.screenToLocal({size.width(), 0}),
            c.camera.screenToLocal({0, size.height()}), c.camera.screenToLocal({size.width(), size.height()})};
        const MapPaintContext context{c.camera, QPolygonF({corners[0], corners[1], corners[3], corners[2]}).boundingRect(), c.ratio};
        WindParticleLayer layer(grid, 0.85, true, m_tickers);
        layer.prepare(context);
        ASSERT_TRUE(test::waitUntil([&] { return !layer.fillImage().isNull(); })) << "the fill is built on a worker";
        // Beneath, something different on every pixel, for the fill and trails to blend over.
        const auto frame = [&](std::optional<int> bands) {
            QImage image((size * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            QPainter painter(&image);
            QLinearGradient beneath(0, 0, size.width(), size.height());
            beneath.setColorAt(0, QColor(20, 40, 200, 120));
            beneath.setColorAt(1, QColor(240, 200, 10, 255));
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRectF(QPointF(0, 0), size), beneath);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setTransform(c.camera.localToScreenTransform());
            layer.setBands(bands);
            layer.paint(painter, context);
            return image;
        };
        const QImage expected = frame(0);
        EXPECT_EQ(layer.lastFrameBands(), 0);
        for (const std::optional<int>& bands : c.bands) {
            SCOPED_TRACE(bands.value_or(-1));
            const QImage banded = frame(bands);
            if (bands) {
                EXPECT_EQ(layer.lastFrameBands(), *bands);
            } else {
                EXPECT_GE(layer.lastFrameBands(), 1);
            }
            ASSERT_EQ(banded, expected);
        }
    }
}

TEST_F(WindParticleLayerFixture, DrawsThroughThePainterWhereBandsWouldDrawOtherwise)
{
    WindParticleLayer layer(steadyGrid(5, 5, 10, 0), 0.85, true, m_tickers);
    const MapCamera camera = overGrid();
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto drawnInBands = [&](const MapPaintContext& context, const std::function<void(QPainter&)>& setUp) {
        QPainter painter(&image);
        painter.setTransform(camera.localToScreenTransform());
        setUp(painter);
        layer.paint(painter, context);
        return layer.lastFrameBands() > 0;
    };
    EXPECT_TRUE(drawnInBands(contextFor(camera), [](QPainter&) {}));
    // The fill is clipped to a viewport that leaves part of the image out.
    EXPECT_FALSE(drawnInBands(MapPaintContext{camera, QRectF(-700, -450, 1400, 900)}, [](QPainter&) {}));
    EXPECT_FALSE(drawnInBands(contextFor(camera), [](QPainter& p) { p.setClipRect(QRect(0, 0, 800, 900)); }));
    EXPECT_FALSE(drawnInBands(contextFor(camera), [](QPainter& p) { p.setOpacity(0.5); }));
    EXPECT_FALSE(drawnInBands(contextFor(camera), [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }));
}

TEST_F(WindParticleLayerFixture, TheTickerStopsWhileTheMapTabIsHiddenOrTheWindowMinimisedAndStartsAgainWhenShown)
{
    ManualClock clock;
    TileNetwork network;
    TileImageCache cache;
    test::FakeWakeLock wakeLock;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QStackedWidget;
    auto* view = new MapView(network, cache, clock);
    tabs->addWidget(view);
    auto* other = new QWidget;
    tabs->addWidget(other);
    layout->addWidget(new AppLifecycleWrapper(tabs, wakeLock));
    window.resize(640, 480);
    window.show();
    QCoreApplication::processEvents();

    WindParticleLayer layer(steadyGrid(5, 5, 10, 0), 0.85, false, m_tickers);
    layer.attach(view);
    layer.prepare(contextFor(overGrid()));
    ASSERT_TRUE(layer.tickerActive());
    test::ManualFrameTicker::tick(*m_ticks, 0);

    tabs->setCurrentWidget(other); // another tab in front
    test::ManualFrameTicker::tick(*m_ticks, 16);
    EXPECT_FALSE(layer.tickerActive()) << "nothing is stepped for a map no one sees";
    tabs->setCurrentWidget(view);
    layer.prepare(contextFor(overGrid()));
    EXPECT_TRUE(layer.tickerActive());

    window.setWindowState(Qt::WindowMinimized);
    test::ManualFrameTicker::tick(*m_ticks, 16);
    EXPECT_FALSE(layer.tickerActive());
    layer.prepare(contextFor(overGrid()));
    EXPECT_FALSE(layer.tickerActive()) << "a paint while minimised starts nothing";
    window.setWindowState(Qt::WindowNoState);
    layer.prepare(contextFor(overGrid()));
    EXPECT_TRUE(layer.tickerActive());
    layer.detach(view);
}

} // namespace
} // namespace qm
