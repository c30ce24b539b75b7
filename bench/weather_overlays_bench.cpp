// Weather overlays at 1920 x 1080: a map frame with a chart, the composite radar and two WMS
// overlays drawn from cached tiles under the forecast controls; a repaint of the forecast
// timeline while the pilot drags it; and the trim of a weather tile folder of 4,000 files, timed
// for the longest stretch it keeps the UI thread from its event loop.
#include "core/utils/clock.h"
#include "data/weather_tiles/authenticated_wms_tile_provider.h"
#include "data/weather_tiles/tile_disk_cache.h"
#include "domain/weather/weather_overlay_registry.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_range.h"
#include "presentation/outlook/forecast_controls_overlay.h"
#include "presentation/outlook/timeline_scrubber.h"
#include "presentation/weather_overlays/weather_overlay_layer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <random>

namespace {

using namespace qm;

const std::vector<int> kWxBenchFrames{0, 30, 60, 90, 120, 180, 240, 300, 360, 480, 600, 720, 1080, 1440, 2160, 2880, 4320};

QImage wxBenchTile(std::mt19937& rng, bool opaque)
{
    QImage image(256, 256, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    std::uniform_int_distribution<int> base(60, 230);
    image.fill(opaque ? QColor(base(rng), base(rng), base(rng)) : QColor(0, 0, 0, 0));
    if (!opaque) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        std::uniform_int_distribution<int> pos(0, 255);
        for (int i = 0; i < 6; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(base(rng), base(rng), 40, 170));
            p.drawEllipse(QPoint(pos(rng), pos(rng)), 40, 30);
        }
    }
    return image;
}

// Puts tiles of the layer for the view and two rows and columns around it in the image cache.
void wxBenchFill(TileImageCache& cache, const TileLayer& layer, const MapCamera& camera, std::mt19937& rng, bool opaque)
{
    const int source = cache.sourceId(layer.identity());
    const TileRange range = TileRange::visible(layer, camera, 2);
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            cache.insert({source, range.z, TileRange::wrapColumn(x, 1 << range.z), y}, wxBenchTile(rng, opaque));
        }
    }
}

void BM_WeatherOverlayFrame_RadarTwoWmsOverlaysAndControls(benchmark::State& state)
{
    TileNetwork network;
    TileImageCache cache(1024LL * 1024 * 1024);
    ManualClock clock(QDateTime(QDate(2025, 6, 4), QTime(14, 2), Qt::UTC).toMSecsSinceEpoch());
    AuthenticatedWmsTileProvider provider({}, nullptr, clock);
    QWidget host;
    host.resize(1920, 1080);
    MapOptions options;
    options.initialCenter = {35.2, -97.4};
    options.initialZoom = 7.0;
    auto* view = new MapView(options, &host, network, cache, clock);
    view->setGeometry(0, 0, 1920, 1080);
    auto* controls = new ForecastControlsOverlay(clock, &host);
    OutlookState outlook;
    outlook.convectiveEnabled = true;
    outlook.forecastRadarEnabled = true;
    outlook.selectedForecastOffsetMinutes = 90;
    controls->setInputs(outlook, kWxBenchFrames, false, true, 1920);
    controls->setGeometry(12, 1080 - 64 - controls->sizeHint().height(), 1920 - 24, controls->sizeHint().height());
    host.show();
    QApplication::processEvents();
    const MapCamera camera = *view->camera();

    std::mt19937 rng(3);
    const QString host127 = QStringLiteral("http://127.0.0.1:9");
    TileLayerOptions chartOptions;
    chartOptions.minNativeZoom = 5;
    chartOptions.maxNativeZoom = 11;
    auto chart = TileLayer::fromUrlTemplate(QStringLiteral("chart"), host127 + QStringLiteral("/chart/{z}/{x}/{y}.png"), chartOptions);
    TileLayerOptions radarOptions;
    radarOptions.minNativeZoom = 3;
    radarOptions.maxNativeZoom = 10;
    radarOptions.maxRetries = 0;
    auto radar = TileLayer::fromProvider(QStringLiteral("weather_radar_0"),
        provider.forUrlTemplate(host127 + QStringLiteral("/api/v1/radar/composite/{z}/{x}/{y}.png")), radarOptions);
    radar->setOpacity(0.6);
    WeatherOverlayRegistry registry(host127);
    auto satellite = WeatherOverlayLayer{*registry.byId(QStringLiteral("satellite_ir")), 90, 0.75, {}, &provider}.build();
    auto rain = WeatherOverlayLayer{*registry.byId(QStringLiteral("rain")), 90, 0.7, {}, &provider}.build();
    wxBenchFill(cache, *chart, camera, rng, true);
    wxBenchFill(cache, *radar, camera, rng, false);
    wxBenchFill(cache, *satellite, camera, rng, false);
    wxBenchFill(cache, *rain, camera, rng, false);
    view->setLayers({chart, radar, satellite, rain});
    QApplication::processEvents();

    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    host.render(&frame);
    const LatLng start = camera.center();
    int step = 0;
    for (auto _ : state) {
        const double offset = 4.0 * std::abs((step++ % 200) - 100);
        const MapCamera moved = view->camera()->withCenter(start).panned(QPointF(offset, offset / 2));
        view->move(moved.center(), moved.zoom());
        host.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["tile_loads_in_flight"] = provider.inFlight();
    provider.close();
}

void BM_TimelineDragRepaint(benchmark::State& state)
{
    ManualClock clock(QDateTime(QDate(2025, 6, 4), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch());
    TimelineScrubber scrubber(clock);
    scrubber.resize(1896, 80);
    scrubber.setInputs(kWxBenchFrames, 0, QStringLiteral("Radar NOW · Convective: Today"), false);
    scrubber.show();
    QApplication::processEvents();
    QImage frame(scrubber.size(), QImage::Format_ARGB32_Premultiplied);
    QWidget* track = scrubber.track();
    const double width = track->width();
    scrubber.pressAt(width / 3);
    int step = 0;
    for (auto _ : state) {
        // The pointer moves a few pixels a frame across the track and back.
        const double x = 10 + (width - 20) * std::abs((step++ % 400) - 200) / 200.0;
        scrubber.dragTo(x);
        frame.fill(Qt::transparent);
        scrubber.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    scrubber.cancelDrag();
}

// Fills the folder with 4,000 live tiles and 400 expired ones.
void wxBenchWriteTiles(const QString& directory, qint64 nowMs)
{
    QDir().mkpath(directory);
    const QByteArray image(6 * 1024, 'x');
    for (int i = 0; i < 4400; ++i) {
        QFile file(QDir(directory).filePath(TileDiskCache::fileNameFor(QStringLiteral("https://wx/%1").arg(i))));
        file.open(QIODevice::WriteOnly);
        char header[8];
        qToBigEndian<qint64>(i < 4000 ? nowMs + 3'600'000 : nowMs - 1, header);
        file.write(header, 8);
        file.write(image);
    }
}

void BM_TileDiskCacheSweep_UiThreadGap(benchmark::State& state)
{
    QTemporaryDir root;
    ManualClock clock;
    TileDiskCache cache(root.path(), clock);
    double longestGapMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        wxBenchWriteTiles(QDir(root.path()).filePath(QStringLiteral("wx_tile_cache")), clock.nowMs());
        state.ResumeTiming();
        // The UI thread keeps turning its event loop while the trim runs; the longest wait
        // between two turns is what the pilot would feel.
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, sinceTurn.nsecsElapsed() / 1e6);
            sinceTurn.restart();
        });
        ticker.start();
        QCoro::waitFor(cache.sweep());
        ticker.stop();
    }
    state.counters["longest_ui_gap_ms"] = longestGapMs;
}

BENCHMARK(BM_WeatherOverlayFrame_RadarTwoWmsOverlaysAndControls)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_TimelineDragRepaint)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_TileDiskCacheSweep_UiThreadGap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
