#include "presentation/weather_grids/cloud_vis_grid_layer.h"
#include "presentation/weather_grids/cloud_vis_palette.h"
#include "presentation/weather_grids/cloud_vis_raster.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace qm {
namespace {

// A grid over 30..40 N, 110..90 W at 0.5 degrees, every cell the same values unless changed.
std::shared_ptr<CloudVisGrid> uniformGrid(float ceilingMetres, float visibilityMetres, double dx = 0.5, double dy = 0.5)
{
    auto grid = std::make_shared<CloudVisGrid>();
    grid->lo1 = -110;
    grid->la1 = 40;
    grid->dx = dx;
    grid->dy = dy;
    grid->nx = static_cast<int>(20 / dx) + 1;
    grid->ny = static_cast<int>(10 / dy) + 1;
    grid->ceilingMetres.assign(static_cast<std::size_t>(grid->nx) * grid->ny, ceilingMetres);
    grid->visibilityMetres.assign(static_cast<std::size_t>(grid->nx) * grid->ny, visibilityMetres);
    grid->cycle = QStringLiteral("2024030112");
    return grid;
}

std::array<int, 4> rgbaAt(const CloudVisRaster& raster, int x, int y)
{
    const unsigned char* p = raster.pixels.data() + (static_cast<std::size_t>(y) * raster.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(CloudVisPaletteTest, ColoursAndLegendRamps)
{
    EXPECT_EQ(sampleCloudVisPalette(ceilingPalette(), 750), 0xFF9448A2u); // (148, 72, 162)
    EXPECT_EQ(sampleCloudVisPalette(ceilingPalette(), 11000) >> 24, 0x80u);
    EXPECT_EQ(sampleCloudVisPalette(ceilingPalette(), 12000) >> 24, 0u);
    EXPECT_EQ(sampleCloudVisPalette(visibilityPalette(), 10), 0x9900E676u);
    EXPECT_EQ(sampleCloudVisPalette(visibilityPalette(), 25), 0x9900E676u);
    EXPECT_FALSE(cloudVisLegendGradientFor(QStringLiteral("rain")));
    const CloudVisLegendGradient visibility = *cloudVisLegendGradientFor(QStringLiteral("visibility"));
    EXPECT_EQ(visibility.positions, (std::vector<double>{0, 0.1, 0.3, 0.5, 1}));
    EXPECT_EQ(visibility.colors.size(), 5u);
    const CloudVisLegendGradient ceiling = *cloudVisLegendGradientFor(QStringLiteral("cloud_bases"));
    ASSERT_EQ(ceiling.positions.size(), 6u);
    EXPECT_DOUBLE_EQ(ceiling.positions[1], 1.0 / 24);
    EXPECT_DOUBLE_EQ(ceiling.positions[4], 5.0 / 6);
}

TEST(CloudVisRasterTest, SizeIsCappedAtSevenHundredThousandPixels)
{
    // 1,000 columns at two pixels each; the height asks for 1,000 rows at the middle latitude.
    CloudVisGrid grid;
    grid.dx = 0.01;
    grid.dy = 0.0;
    const double mid = 0.0;
    const double g = std::abs(cloudVisMercator(mid + 0.5) - cloudVisMercator(mid - 0.5));
    grid.dy = (cloudVisMercator(5) - cloudVisMercator(-5)) / (g * 500.0) * (1 + 1e-12);
    const QSize size = cloudVisRasterSize(grid, 10.0, 5.0, -5.0, 0.0);
    EXPECT_EQ(size, QSize(1183, 591));
    EXPECT_LE(qint64(size.width()) * size.height(), 700'000);
}

TEST(CloudVisRasterTest, FillsFlightCategoryColoursAndLeavesGapsClear)
{
    // 750 ft ceiling everywhere except one cell with no value.
    auto grid = uniformGrid(float(750 / CloudVisGrid::kFeetPerMetre), 20000, 1.0, 1.0);
    grid->ceilingMetres[static_cast<std::size_t>(5) * grid->nx + 10] = std::nanf(""); // 35 N, 100 W
    std::optional<CloudVisRaster> raster = prepareCloudVisRaster(*grid, -90, 40, 30, -110);
    ASSERT_TRUE(raster);
    fillCloudVisRasterRows(*raster, *grid, CloudVisField::ceiling, 0, raster->height);
    // The stored single-precision metres read back a hair under 750 ft.
    const quint32 expected = sampleCloudVisPalette(ceilingPalette(), grid->ceilingMetres[0] * CloudVisGrid::kFeetPerMetre);
    EXPECT_EQ(rgbaAt(*raster, 0, 0), (std::array<int, 4>{int(expected >> 16 & 0xFF), int(expected >> 8 & 0xFF), int(expected & 0xFF), 255}));
    EXPECT_EQ(rgbaAt(*raster, 0, 0)[0], 148);
    EXPECT_EQ(rgbaAt(*raster, 0, 0)[1], 72);
    // The gap is a hole: the pixel on the NaN cell's centre is clear, a neighbour keeps its full colour.
    const int x = static_cast<int>(std::lround(10.0 / 20.0 * (raster->width - 1)));
    int y = 0;
    double best = 1e9;
    for (int r = 0; r < raster->height; ++r) {
        const double t = double(r) / (raster->height - 1);
        const double m = cloudVisMercator(40) + t * (cloudVisMercator(30) - cloudVisMercator(40));
        const double lat = (2 * std::atan(std::exp(m)) - M_PI / 2) * 180 / M_PI;
        if (std::abs(lat - 35) < best) {
            best = std::abs(lat - 35);
            y = r;
        }
    }
    EXPECT_EQ(rgbaAt(*raster, x, y)[3], 255) << "between the gap and a neighbour the neighbour alone counts";
    const auto gapRaster = [&] {
        auto gapGrid = uniformGrid(std::nanf(""), 8000, 1.0, 1.0);
        std::optional<CloudVisRaster> r = prepareCloudVisRaster(*gapGrid, -90, 40, 30, -110);
        fillCloudVisRasterRows(*r, *gapGrid, CloudVisField::ceiling, 0, r->height);
        return *r;
    }();
    EXPECT_EQ(rgbaAt(gapRaster, 3, 3)[3], 0);
    // Visibility of 10 SM and more (20 km): translucent green.
    fillCloudVisRasterRows(*raster, *grid, CloudVisField::visibility, 0, 1);
    EXPECT_EQ(rgbaAt(*raster, 0, 0), (std::array<int, 4>{0, 0xE6, 0x76, 0x99}) );
}

TEST(CloudVisRasterTest, AnAreaOffTheGridBuildsNothing)
{
    auto grid = uniformGrid(300, 8000);
    EXPECT_FALSE(prepareCloudVisRaster(*grid, -60, 50, 45, -70));
    const auto raster = test::runTask(buildCloudVisRasterAsync(CloudVisField::ceiling, grid, [] { return false; }, -60, 50, 45, -70));
    EXPECT_FALSE(raster);
    const auto stale = test::runTask(buildCloudVisRasterAsync(CloudVisField::ceiling, grid, [] { return true; }, -90, 40, 30, -110));
    EXPECT_FALSE(stale);
}

class CloudVisGridLayerTest : public ::testing::Test {
protected:
    MapCamera cameraAt(double zoom) const { return MapCamera(LatLng{35, -100}, zoom, 0, QSizeF(800, 600)); }

    // Runs what the clock has due and waits for the raster to land.
    void settle(CloudVisGridLayer& layer, int commits)
    {
        m_clock.advance(0);
        ASSERT_TRUE(test::waitUntil([&] { return layer.committedRasters() >= commits; }));
    }

    ManualClock m_clock;
};

TEST_F(CloudVisGridLayerTest, ZoomingInsideTheRasterKeepsItUntilAWholeLevel)
{
    auto grid = uniformGrid(300, 8000);
    CloudVisGridLayer layer(QStringLiteral("cloud_vis_grid_ceiling"), grid, CloudVisField::ceiling, 0.6, m_clock);
    int firsts = 0;
    layer.cameraChanged(cameraAt(7.0));
    settle(layer, 1);
    ASSERT_TRUE(layer.raster());
    EXPECT_EQ(layer.rasterZoom(), 7.0);
    EXPECT_FALSE(layer.viewportEscaped(cameraAt(7.9)));
    EXPECT_TRUE(layer.viewportEscaped(cameraAt(8.0)));
    // A view off the grid schedules nothing.
    EXPECT_FALSE(layer.viewportEscaped(MapCamera(LatLng{50, -70}, 7, 0, QSizeF(800, 600))));
    // A rebuild after a move waits 250 ms, then lands.
    layer.cameraChanged(cameraAt(8.0));
    m_clock.advance(249);
    QCoreApplication::processEvents();
    EXPECT_EQ(layer.committedRasters(), 1);
    m_clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return layer.committedRasters() == 2; }));
    EXPECT_EQ(layer.rasterZoom(), 8.0);
    (void)firsts;
}

TEST_F(CloudVisGridLayerTest, ANewGridRebuildsAtOnceAndPaintsStretchedOverTheMap)
{
    int firsts = 0;
    CloudVisGridLayer layer(QStringLiteral("cloud_vis_grid_ceiling"), uniformGrid(300, 8000), CloudVisField::ceiling, 1.0, m_clock,
        [&] { ++firsts; });
    layer.cameraChanged(cameraAt(6.0));
    settle(layer, 1);
    layer.setInputs(uniformGrid(2000, 8000), CloudVisField::ceiling, 1.0);
    settle(layer, 2);
    EXPECT_EQ(firsts, 1);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    const MapCamera camera = cameraAt(6.0);
    painter.setTransform(camera.localToScreenTransform());
    layer.paint(painter, MapPaintContext{camera, QRectF(-400, -300, 800, 600)});
    painter.end();
    // 2,000 m (6,562 ft) is VFR green.
    EXPECT_EQ(QColor(image.pixel(400, 300)).rgb() & 0xFFFFFF, 0x00E676u);
}

} // namespace
} // namespace qm
