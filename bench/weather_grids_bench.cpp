// The weather grids on realistic-size data: a 60 fps wind animation frame (tick and paint, fill
// included) at 1920 x 1080 with 829 particles (ratio 1) and 3,000 (ratio 2); a cloud/visibility
// frame; decoding a 2,345 x 1,597 two-field float32 archive, its raster, and reading a 400 x 250
// wind grid's JSON.
#include "core/utils/clock.h"
#include "data/weather_grids/cloud_vis_grid_decoder.h"
#include "data/weather_grids/wind_grid_service.h"
#include "presentation/weather_grids/cloud_vis_grid_layer.h"
#include "presentation/weather_grids/cloud_vis_raster.h"
#include "presentation/weather_grids/wind_particle_layer.h"
#include "support/npz_writer.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <random>

namespace qm {
namespace {

// A frame ticker that never runs on its own: the benchmark ticks by hand.
class BenchTicker : public FrameTicker {
public:
    void setCallback(Tick) override {}
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

// The US at 0.25 degrees with a jet and a swirl, as the server sends for a zoomed-out view.
std::shared_ptr<WindGrid> benchWindGrid(int nx, int ny)
{
    auto grid = std::make_shared<WindGrid>();
    grid->nx = nx;
    grid->ny = ny;
    grid->lo1 = -134;
    grid->la1 = 55;
    grid->lo2 = -60;
    grid->la2 = 20;
    grid->dx = 74.0 / (nx - 1);
    grid->dy = 35.0 / (ny - 1);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const double lat = 55 - j * grid->dy;
            const double lon = -134 + i * grid->dx;
            grid->u.push_back(40 * std::exp(-std::pow((lat - 45) / 5, 2)) + 5 * std::cos(lon / 7));
            grid->v.push_back(8 * std::sin(lon / 5) * std::cos(lat / 4));
        }
    }
    return grid;
}

void windFrame(benchmark::State& state, double ratio)
{
    auto grid = benchWindGrid(297, 141);
    WindParticleLayer layer(grid, 0.85, false, [] { return std::make_unique<BenchTicker>(); });
    layer.setTickersEnabled(true);
    const MapCamera camera(LatLng{38, -97}, 4.4, 0, QSizeF(1920, 1080));
    QImage image(QSize(1920, 1080) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    MapPaintContext context{camera, QRectF(-960, -540, 1920, 1080), ratio};
    layer.prepare(context);
    // Wait for the fill built on a worker, so frames include it.
    while (layer.fillImage().isNull()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!layer.tickerActive() || !layer.simulator()) {
        state.SkipWithError("the particles are not animating");
        return;
    }
    qint64 elapsed = 0;
    for (auto _ : state) {
        elapsed += 16;
        layer.tick(elapsed);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setTransform(camera.localToScreenTransform(), true);
        layer.paint(painter, context);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    // A frame of trails shows particle pixels brighter than any fill pixel (the fill is drawn at
    // most at 0.6 opacity over black); a frame without them timed nothing of the animation.
    int bright = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            bright += qMax(qRed(line[x]), qMax(qGreen(line[x]), qBlue(line[x]))) > 230;
        }
    }
    if (bright < layer.simulator()->count() / 10) {
        state.SkipWithError("the frame shows no particles");
        return;
    }
    state.counters["particles"] = layer.simulator()->count();
}

void BM_WindParticleFrame_Ratio1(benchmark::State& state) { windFrame(state, 1.0); }
void BM_WindParticleFrame_Ratio2(benchmark::State& state) { windFrame(state, 2.0); }

// A two-field archive of the full model grid (about 3 km).
QByteArray benchCloudVisArchive(int nx, int ny)
{
    test::CloudVisFields fields;
    fields.forecastHour = 3;
    fields.nx = nx;
    fields.ny = ny;
    fields.lo1 = -134;
    fields.la1 = 55;
    fields.dx = 74.0 / (nx - 1);
    fields.dy = 35.0 / (ny - 1);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(0, 50);
    fields.ceiling.reserve(static_cast<std::size_t>(nx) * ny);
    fields.visibility.reserve(static_cast<std::size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const float wave = 1500 + 1400 * std::sin(i / 90.0f) * std::cos(j / 70.0f);
            fields.ceiling.push_back((i + j) % 11 == 0 ? std::nanf("") : wave + noise(random));
            fields.visibility.push_back(8000 + 7000 * std::cos(i / 60.0f) + noise(random));
        }
    }
    return test::cloudVisArchive(fields).archive();
}

void BM_CloudVisDecode_2345x1597(benchmark::State& state)
{
    const QByteArray archive = benchCloudVisArchive(2345, 1597);
    for (auto _ : state) {
        CloudVisGrid grid = decodeCloudVisGridNpz(archive, QStringLiteral("2025060412"), 3);
        benchmark::DoNotOptimize(grid.ceilingMetres.data());
    }
    state.counters["archive_mb"] = archive.size() / 1e6;
}

void BM_CloudVisRaster_2345x1597(benchmark::State& state)
{
    const auto grid = std::make_shared<const CloudVisGrid>(decodeCloudVisGridNpz(benchCloudVisArchive(2345, 1597), "2025060412", 3));
    for (auto _ : state) {
        // The padded view of a whole-country map: capped at 700,000 pixels.
        std::optional<CloudVisRaster> raster = prepareCloudVisRaster(*grid, -60, 55, 20, -134);
        fillCloudVisRasterRows(*raster, *grid, CloudVisField::ceiling, 0, raster->height);
        benchmark::DoNotOptimize(raster->pixels.data());
        state.counters["pixels"] = double(raster->width) * raster->height;
    }
}

void BM_CloudVisFrame(benchmark::State& state)
{
    const auto grid = std::make_shared<const CloudVisGrid>(decodeCloudVisGridNpz(benchCloudVisArchive(2345, 1597), "2025060412", 3));
    SystemClock clock;
    CloudVisGridLayer layer(QStringLiteral("cloud_vis_grid_ceiling"), grid, CloudVisField::ceiling, 0.6, clock);
    const MapCamera camera(LatLng{38, -97}, 4.4, 0, QSizeF(1920, 1080));
    layer.cameraChanged(camera);
    while (layer.committedRasters() == 0) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const MapPaintContext context{camera, QRectF(-960, -540, 1920, 1080)};
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setTransform(camera.localToScreenTransform());
        layer.paint(painter, context);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}

QByteArray benchWindJson(int nx, int ny)
{
    const auto grid = benchWindGrid(nx, ny);
    QJsonArray u;
    QJsonArray v;
    for (std::size_t i = 0; i < grid->u.size(); ++i) {
        u.append(std::round(grid->u[i] * 100) / 100);
        v.append(std::round(grid->v[i] * 100) / 100);
    }
    QJsonObject header{{"parameterNumber", 2}, {"nx", nx}, {"ny", ny}, {"lo1", grid->lo1}, {"la1", grid->la1}, {"lo2", grid->lo2},
        {"la2", grid->la2}, {"dx", grid->dx}, {"dy", grid->dy}};
    QJsonObject vHeader = header;
    vHeader["parameterNumber"] = 3;
    const QJsonObject body{{"success", true}, {"level", "850mb"}, {"refTime", "2025-06-04T12:00:00Z"}, {"validTime", "2025-06-04T15:00:00Z"},
        {"forecastTime", 3}, {"records", QJsonArray{QJsonObject{{"header", header}, {"data", u}}, QJsonObject{{"header", vHeader}, {"data", v}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void BM_WindGridFromJson_400x250(benchmark::State& state)
{
    const QByteArray body = benchWindJson(400, 250);
    for (auto _ : state) {
        WindGrid grid = WindGridService::readBody(body);
        benchmark::DoNotOptimize(grid.u.data());
    }
    state.counters["body_mb"] = body.size() / 1e6;
}

BENCHMARK(BM_WindParticleFrame_Ratio1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WindParticleFrame_Ratio2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CloudVisFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CloudVisDecode_2345x1597)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CloudVisRaster_2345x1597)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindGridFromJson_400x250)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace qm
