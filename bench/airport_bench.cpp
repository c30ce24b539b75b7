// The Airports tab and the map's obstacles on the full-size generated aviation database (20,000
// airports): a keystroke to the result list painted ("K", "SEA", "SEATTLE"), an airport chosen to
// its header and Info tab painted, the nearby-weather identifiers of an airport, the map's
// LoadNearbyAirports with ARTCC and TRACON, and a 1920 x 1080 map frame with 1,500 obstacle markers.
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airport_repository_impl.h"
#include "data/aviation/database_helper.h"
#include "domain/weather/weather_repository.h"
#include "platform/map/map_view.h"
#include "platform/map/marker_layer.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/airport/airport_bloc.h"
#include "presentation/airport/airport_weather_requests.h"
#include "presentation/airport/plates_screen.h"
#include "presentation/obstacle/obstacle_marker.h"
#include "support/aviation_database_generator.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qm;

// Answers nothing: the screen's weather holder is not what these figures are about.
class AirportBenchNoWeather : public WeatherRepository {
public:
    QCoro::Task<Result<std::vector<Metar>>> getMetars(QStringList) override { co_return std::vector<Metar>{}; }
    QCoro::Task<Result<std::vector<Metar>>> getMetarsNearby(LatLng, double) override { co_return std::vector<Metar>{}; }
    QCoro::Task<Result<std::vector<Taf>>> getTafs(QStringList) override { co_return std::vector<Taf>{}; }
    QCoro::Task<Result<std::vector<WindsAloftForecast>>> getWindsAloft(LatLng) override { co_return std::vector<WindsAloftForecast>{}; }
    QCoro::Task<Result<std::vector<Sigmet>>> getSigmets() override { co_return std::vector<Sigmet>{}; }
    QCoro::Task<Result<std::vector<Pirep>>> getPireps(LatLngBounds) override { co_return std::vector<Pirep>{}; }
    QString getRadarTileUrl() const override { return {}; }
    QCoro::Task<Result<std::vector<Metar>>> loadCachedMetars() override { co_return std::vector<Metar>{}; }
};

struct AirportBenchWorld {
    QTemporaryDir dir;
    ManualClock clock{1'751'652'000'000};
    std::unique_ptr<DatabaseHelper> helper;
    std::shared_ptr<AirportLocalDataSourceImpl> airports;
    std::vector<LatLng> points;
    QStringList ids;

    AirportBenchWorld()
    {
        const QString download = dir.filePath(QStringLiteral("aviation.db"));
        bench::generateAviationDatabase(download, bench::AviationDataSize::realistic());
        helper = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("app")));
        QCoro::waitFor(helper->importDatabase(download));
        airports = std::make_shared<AirportLocalDataSourceImpl>(*helper);
        points = bench::generateQueryPoints(256);
        Database* db = QCoro::waitFor(helper->database());
        for (const Row& row : db->query(QStringLiteral("SELECT id FROM airports ORDER BY random() LIMIT 64"))) {
            ids.append(row.text(QStringLiteral("id")));
        }
        // The first text search builds the connection's indexes once.
        QCoro::waitFor(airports->searchAirports(QStringLiteral("K")));
    }

    std::unique_ptr<AirportBloc> bloc()
    {
        return std::make_unique<AirportBloc>(std::make_shared<AirportRepositoryImpl>(airports), AirportAreaLookups::over(*helper), clock);
    }
};

AirportBenchWorld& airportWorld()
{
    static AirportBenchWorld world;
    return world;
}

// The screen in a desktop window, over the full-size database.
struct AirportBenchScreen {
    std::unique_ptr<AirportBloc> bloc;
    QWidget window;
    PlatesScreen* screen = nullptr;

    AirportBenchScreen()
    {
        AirportBenchWorld& w = airportWorld();
        bloc = w.bloc();
        PlatesScreenServices services;
        services.weatherRepository = std::make_unique<AirportBenchNoWeather>();
        services.airports = w.airports;
        services.clock = &w.clock;
        screen = new PlatesScreen(*bloc, std::move(services), std::nullopt, &window);
        window.resize(1280, 800);
        screen->resize(1280, 800);
        window.show();
        QApplication::processEvents();
    }
    ~AirportBenchScreen()
    {
        delete screen;
        bloc->close();
    }
    void waitFor(const std::function<bool()>& done)
    {
        while (!done()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    void paint()
    {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
    }
};

void BM_AirportSearchKeystroke(benchmark::State& state)
{
    static const QStringList texts = {QStringLiteral("K"), QStringLiteral("SEA"), QStringLiteral("SEATTLE")};
    const QString text = texts[state.range(0)];
    AirportBenchScreen s;
    std::int64_t results = 0;
    for (auto _ : state) {
        s.bloc->add(ClearSearch{});
        s.bloc->add(SearchAirports{text});
        s.waitFor([&] { return s.bloc->state().status == AirportStatus::success; });
        s.paint();
        results += s.bloc->state().searchResults.size();
    }
    state.SetLabel(text.toStdString());
    state.counters["results"] = benchmark::Counter(static_cast<double>(results), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AirportSearchKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_AirportSelectToInfo(benchmark::State& state)
{
    AirportBenchWorld& w = airportWorld();
    AirportBenchScreen s;
    std::size_t i = 0;
    for (auto _ : state) {
        const QString id = w.ids[static_cast<qsizetype>(i++ % static_cast<std::size_t>(w.ids.size()))];
        s.screen->selectFromResults(id, std::nullopt);
        s.waitFor([&] { return s.bloc->state().status == AirportStatus::success && s.bloc->state().selectedAirport->id == id; });
        s.paint();
    }
}
BENCHMARK(BM_AirportSelectToInfo)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// What the Weather tab asks of the database for an airport without its own reports: the airports
// within 50 NM, nearest first, cut to 15 ICAO identifiers.
void BM_AirportNearbyWeatherIds(benchmark::State& state)
{
    AirportBenchWorld& w = airportWorld();
    std::size_t i = 0;
    std::int64_t kept = 0;
    for (auto _ : state) {
        const QList<AirportModel> found = QCoro::waitFor(w.airports->getAirportsNearby(w.points[i++ % w.points.size()], 50.0));
        QStringList ids;
        for (const AirportModel& airport : found) {
            if (airport.icaoId && !airport.icaoId->isEmpty()) {
                ids << *airport.icaoId;
                if (ids.size() == AirportWeatherRequests::kNearbyWeatherMax) {
                    break;
                }
            }
        }
        kept += ids.size();
    }
    state.counters["ids"] = benchmark::Counter(static_cast<double>(kept), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AirportNearbyWeatherIds)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_LoadNearbyAirportsWithArtccAndTracon(benchmark::State& state)
{
    AirportBenchWorld& w = airportWorld();
    auto bloc = w.bloc();
    std::size_t i = 0;
    for (auto _ : state) {
        const LatLng p = w.points[i++ % w.points.size()];
        bloc->add(LoadNearbyAirports{p.latitude, p.longitude});
        while (!bloc->state().traconLookupComplete) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    bloc->close();
}
BENCHMARK(BM_LoadNearbyAirportsWithArtccAndTracon)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// 1,500 obstacle markers over a 1920 x 1080 map at zoom 10, with the threat colours mixed.
void BM_ObstacleMarkersFrame(benchmark::State& state)
{
    TileNetwork network;
    TileImageCache cache;
    MapOptions options;
    options.initialCenter = {40.0, -105.0};
    options.initialZoom = 10.0;
    MapView view(options, nullptr, network, cache, Clock::system());
    view.resize(1920, 1080);
    view.show();
    QApplication::processEvents();
    const LatLngBounds box = view.camera()->visibleBounds();
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> lat(box.south, box.north);
    std::uniform_real_distribution<double> lon(box.west, box.east);
    std::uniform_int_distribution<int> agl(200, 1800);
    std::uniform_int_distribution<int> top(5000, 9000);
    std::vector<MapMarker> markers;
    for (int i = 0; i < 1500; ++i) {
        Obstacle o;
        o.id = QString::number(i);
        o.location = {lat(rng), lon(rng)};
        o.aglHeight = agl(rng);
        o.amslHeight = top(rng);
        o.lighting = i % 3 ? QStringLiteral("R") : QStringLiteral("N");
        markers.push_back(buildObstacleMarker(o, true, {}, 7500.0));
    }
    view.setLayers({std::make_shared<MarkerLayer>(QStringLiteral("obstacles"), std::move(markers))});
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    const LatLng start = view.camera()->center();
    int step = 0;
    for (auto _ : state) {
        const double offset = 4.0 * std::abs((step++ % 200) - 100);
        const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(offset, offset / 2));
        view.move(moved.center(), moved.zoom());
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ObstacleMarkersFrame)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
