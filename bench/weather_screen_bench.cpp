// The weather views at full size: a 1920 x 1080 map frame with 60 cached tiles and 1,500 METAR
// value pills (MetarOverlayMarker's layer), and the weather screen's Conditions pane with 400
// METAR cards: building it from a holder state and scrolling it.
#include "domain/weather/weather_repository.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_range.h"
#include "presentation/weather/metar_overlay_marker.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_screen.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qm;

// The generator starts from the same seed on each call, so the same bounds and count give the same
// stations, and only the observation time follows the argument. That keeps runs comparable.
// Identifiers are the index in base 36, padded to three digits: i = 35 gives K00Z and i = 1499
// gives K15N, so they stay distinct well past the 1,500 used here.
std::vector<Metar> benchMetars(const LatLngBounds& bounds, int count, qint64 observedMs)
{
    std::mt19937 rng(91);
    std::uniform_real_distribution<double> lat(bounds.south, bounds.north);
    std::uniform_real_distribution<double> lon(bounds.west, bounds.east);
    std::uniform_int_distribution<int> ceiling(3, 120);
    std::uniform_int_distribution<int> temp(-15, 38);
    std::uniform_int_distribution<int> wind(0, 35);
    std::vector<Metar> metars;
    for (int i = 0; i < count; ++i) {
        Metar m;
        m.stationId = QStringLiteral("K%1").arg(i, 3, 36, QLatin1Char('0')).toUpper();
        m.rawText = QStringLiteral("METAR %1 041753Z 18008KT 10SM BKN030 22/12 A3001 RMK AO2").arg(m.stationId);
        m.observationTime = QDateTime::fromMSecsSinceEpoch(observedMs, Qt::UTC);
        m.location = {lat(rng), lon(rng)};
        m.tempC = temp(rng);
        m.dewpointC = *m.tempC - 4;
        // 37 shares no factor with 360, so the first 360 stations each get another direction: i =
        // 10 gives 370 % 360 = 10 degrees.
        m.windDirDegrees = (i * 37) % 360;
        m.windSpeedKt = wind(rng);
        m.visibilityMi = (i % 7) + 0.5;
        m.altimeterInHg = 29.92;
        // Two stations in three carry clouds, with the BKN base between 300 and 12,000 ft. The
        // extra draw from the generator depends on the index alone, so the sequence repeats from
        // call to call.
        if (i % 3) {
            m.clouds = {CloudLayer{QStringLiteral("SCT"), 1500, std::nullopt}, CloudLayer{QStringLiteral("BKN"), ceiling(rng) * 100, std::nullopt}};
        }
        if (i % 5 == 0) {
            m.weatherPhenomena = {QStringLiteral("-RA"), QStringLiteral("BR")};
        }
        metars.push_back(std::move(m));
    }
    return metars;
}

// The generator comes in by reference, so successive tiles draw further colours from one sequence.
// The fill also matters because a new QImage starts with undefined pixels.
QImage benchTile(std::mt19937& rng)
{
    QImage image(256, 256, QImage::Format_RGB32);
    std::uniform_int_distribution<int> base(60, 200);
    image.fill(QColor(base(rng), base(rng), base(rng)));
    return image;
}

void BM_MetarPillFrame(benchmark::State& state)
{
    const bool panning = state.range(0) != 0;
    TileNetwork network;
    TileImageCache cache;
    MapOptions options;
    options.initialCenter = {39.5, -98.5};
    options.initialZoom = 6.0;
    MapView view(options, nullptr, network, cache, Clock::system());
    view.resize(1920, 1080);
    view.show();
    // Lets the pending show and resize events run before the camera is read for the tile range and
    // the station bounds.
    QApplication::processEvents();
    TileLayerOptions tileOptions;
    tileOptions.preloadMargin = 0;
    tileOptions.keepMargin = 0;
    // Port 9 (discard): nothing is fetched while painting from the cache.
    auto tiles = TileLayer::fromUrlTemplate(QStringLiteral("base"), QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"), tileOptions);
    std::mt19937 rng(7);
    // Cache entries are keyed by this source number, so it has to come from the identity of the
    // very layer that is drawn.
    const int source = cache.sourceId(tiles->identity());
    const auto range = TileRange::visible(*tiles, *view.camera());
    int cached = 0;
    // Both ends of the range are inclusive: x0 = 3 and x1 = 10 make eight columns.
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            cache.insert({source, range.z, x, y}, benchTile(rng));
            ++cached;
        }
    }
    // Tops the cache up to 60 with tiles one zoom level out, along one row. With 40 visible tiles
    // d runs from 1 to 20; with 60 or more nothing is added.
    for (int d = 1; cached < 60; ++d) {
        cache.insert({source, range.z - 1, range.x0 / 2 + d, range.y0 / 2}, benchTile(rng));
        ++cached;
    }
    const std::vector<Metar> metars = benchMetars(view.camera()->visibleBounds(), 1500, 1'751'652'000'000);
    view.setLayers({tiles, MetarOverlayMarker::mapLayer(metars, MetarOverlayType::temperature, TemperatureUnits::c, {})});
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame); // each pill is painted into its image once
    const LatLng start = view.camera()->center();
    int step = 0;
    for (auto _ : state) {
        if (panning) {
            // A triangle wave of 200 frames: step 0 gives 400 px, step 100 gives 0 and step 199
            // gives 396, so the map moves 4 px across and 2 px down or up per frame without a jump
            // at the wrap.
            const double offset = 4.0 * std::abs((step++ % 200) - 100);
            // Each position is worked out from the fixed start, not from the last frame, so
            // rounding does not add up and the view stays over the cached tiles' neighbourhood.
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(offset, offset / 2));
            view.move(moved.center(), moved.zoom());
        }
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_MetarPillFrame)->Arg(0)->Arg(1)->ArgName("panning")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Answers every METAR load with the same 400 stations, observed a minute later each time, so
// every load changes the cards.
class BenchWeatherRepository : public WeatherRepository {
public:
    // The time moves on before the answer is built, so the first load is already one minute past
    // the starting value. The requested identifiers play no part in the answer.
    QCoro::Task<Result<std::vector<Metar>>> getMetars(QStringList) override
    {
        m_observedMs += 60'000;
        co_return benchMetars({24, -125, 49, -67}, 400, m_observedMs);
    }
    QCoro::Task<Result<std::vector<Metar>>> getMetarsNearby(LatLng, double) override { co_return std::vector<Metar>{}; }
    QCoro::Task<Result<std::vector<Taf>>> getTafs(QStringList) override { co_return std::vector<Taf>{}; }
    QCoro::Task<Result<std::vector<WindsAloftForecast>>> getWindsAloft(LatLng) override { co_return std::vector<WindsAloftForecast>{}; }
    QCoro::Task<Result<std::vector<Sigmet>>> getSigmets() override { co_return std::vector<Sigmet>{}; }
    QCoro::Task<Result<std::vector<Pirep>>> getPireps(LatLngBounds) override { co_return std::vector<Pirep>{}; }
    QString getRadarTileUrl() const override { return {}; }
    QCoro::Task<Result<std::vector<Metar>>> loadCachedMetars() override { co_return std::vector<Metar>{}; }

private:
    qint64 m_observedMs = 1'751'652'000'000;
};

// The clock is declared before the screen because the screen is given its address: members are
// built in this order and destroyed in reverse, so the clock outlives its user. It stands ten
// minutes after the repository's starting time, which makes the first load's reports nine minutes
// old.
struct ConditionsPane {
    ManualClock clock{1'751'652'600'000};
    WeatherScreen screen{{std::make_unique<BenchWeatherRepository>(), nullptr, &clock}};
    QAbstractScrollArea* pane = nullptr;
    ConditionsPane()
    {
        screen.resize(1280, 900);
        screen.show();
        QApplication::processEvents();
        pane = screen.findChild<QAbstractScrollArea*>(QStringLiteral("weather_pane_conditions"));
    }
    void load()
    {
        screen.bloc().add(LoadMetar{{QStringLiteral("ALL")}});
        // Widgets retired with deleteLater() are freed by an event loop, and none runs between
        // iterations. Sending those events here keeps old widgets from piling up and counts their
        // removal as part of the load.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The list lays its rows out on a timer; the first frame counts that layout too.
        if (auto* list = qobject_cast<QAbstractItemView*>(pane)) {
            list->doItemsLayout();
        }
    }
};

// From a new holder state to the first frame of the pane: the list's rows set, laid out and the
// visible cards painted.
void BM_ConditionsPaneBuild(benchmark::State& state)
{
    // The screen is built once, outside the timing; an iteration covers a load and one painting of
    // the viewport.
    ConditionsPane conditions;
    QImage frame(conditions.pane->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        conditions.load();
        conditions.pane->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ConditionsPaneBuild)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Scrolling the 400 cards 40 px a frame, to and fro.
void BM_ConditionsPaneScroll(benchmark::State& state)
{
    ConditionsPane conditions;
    conditions.load();
    QImage frame(conditions.pane->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    conditions.pane->viewport()->render(&frame);
    QScrollBar* bar = conditions.pane->verticalScrollBar();
    // Only a filled list measures anything: 400 cards must give the bar a range.
    if (bar->maximum() <= 0) {
        state.SkipWithError("the list has nothing to scroll");
        return;
    }
    const int range = bar->maximum();
    int step = 0;
    for (auto _ : state) {
        // The position runs over twice the range and its second half is folded back. With a range
        // of 1,000, step 30 gives 1,200 and so 800 on the way up again.
        const int position = (step++ * 40) % (2 * range);
        bar->setValue(position < range ? position : 2 * range - position);
        conditions.pane->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ConditionsPaneScroll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
