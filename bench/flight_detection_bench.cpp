// Flight detection's hot paths: a fix through the location holder, the detection holder and the
// detector (with the recovery file written as points are taken), one recovery-file append on the
// UI thread, a frame of the track screen's map with a two-hour track, and the GPX of a long track.
#include "core/error/error_reporter.h"
#include "core/preferences/preferences_store.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/flight_detection/in_flight_session_store.h"
#include "data/flight_detection/pending_flight_local_data_source.h"
#include "data/logbook/track_gpx_exporter.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "platform/network/host_resolver.h"
#include "platform/network/qt_network_interface_monitor.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/logbook/flight_track_screen.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace qm {
namespace {

class BenchErrorReporter : public ErrorReporter {
public:
    void report(std::exception_ptr, const QString&) override {}
};

// A track of `points` points 5 s apart, wandering around the bay at 3,000 ft.
std::vector<RecordedPoint> benchTrack(int points)
{
    std::vector<RecordedPoint> track;
    track.reserve(std::size_t(points));
    for (int i = 0; i < points; ++i) {
        const double a = i * 0.01;
        track.push_back({37.46 + 0.3 * std::sin(a), -122.11 - 0.4 * std::sin(a * 0.7), 3000.0 + 200 * std::sin(a * 3),
                         1714572000000.0 + i * 5000.0});
    }
    return track;
}

// Ten hours of 1 Hz fixes, taken off at the first minute: every fix goes through the location
// holder, the detection holder and the detector; every fifth one is a point written to the
// recovery file.
void BM_FixThroughHolderAndDetector(benchmark::State& state)
{
    QTemporaryDir dir;
    ManualClock clock;
    BenchErrorReporter errors;
    ConvexClientProvider convex(QStringLiteral("http://127.0.0.1:9"), clock);
    ConnectivityService connectivity(QStringLiteral("probe.example"), std::make_unique<QtNetworkInterfaceMonitor>(),
                                     std::make_unique<SystemHostResolver>(), clock);
    UserDataCache cache(dir.path(), clock);
    SyncService sync(cache, connectivity, convex, clock);
    DatabaseHelper helper(dir.path());
    PreferencesStore preferences(QDir(dir.path()).filePath(QStringLiteral("preferences.json")));
    PendingFlightLocalDataSource store(dir.path(), clock);
    LocationService service(clock, [](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
    LocationBloc location(service, clock);
    FlightDetectorBloc bloc(FlightDetectorServices{std::make_shared<AirportLocalDataSourceImpl>(helper), store, convex, cache, sync,
                                                   preferences, errors, dir.path()},
                            location, clock);
    // Only the location feed, as StartDetection sets it up; no backend is asked here.
    QObject::connect(&location, &BlocBase::stateChanged, &bloc, [&bloc, &location] {
        const LocationState& s = location.state();
        bloc.add(FlightPositionUpdated{s.position->latitude, s.position->longitude, *s.speed * DetectorPosition::knotsPerMetrePerSecond,
                                       std::nullopt, *s.lastUpdate});
    });
    constexpr int kFixes = 10 * 3600;
    const qint64 t0 = 1'714'572'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        bloc.detector().reset();
        state.ResumeTiming();
        for (int s = 0; s < kFixes; ++s) {
            DevicePosition fix;
            fix.latitude = 37.46 + s * 1e-5;
            fix.longitude = -122.11 - s * 1e-5;
            fix.altitude = 900.0;
            fix.speed = (s < 10 ? 10.0 : 110.0) / DetectorPosition::knotsPerMetrePerSecond;
            fix.timestamp = QDateTime::fromMSecsSinceEpoch(t0 + s * 1000LL, Qt::UTC);
            location.add(LocationUpdated{fix});
        }
        benchmark::DoNotOptimize(bloc.state().flightState);
    }
    if (bloc.detector().state() != FlightDetectorState::inFlight) {
        state.SkipWithError("the flight was not detected");
    }
    state.SetItemsProcessed(state.iterations() * kFixes);
    bloc.close();
    location.close();
}
BENCHMARK(BM_FixThroughHolderAndDetector)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// One point appended to the recovery file (open, write a line, flush) on the calling thread.
void BM_RecoveryPointAppend(benchmark::State& state)
{
    QTemporaryDir dir;
    InFlightSessionStore store(dir.path());
    store.begin(QStringLiteral("bench"), QDateTime::fromMSecsSinceEpoch(1'714'572'000'000, Qt::UTC), QStringLiteral("gpsAutoDetect"), 37.46,
                -122.11);
    const std::vector<RecordedPoint> points = benchTrack(7200);
    std::size_t i = 0;
    for (auto _ : state) {
        store.appendTrackPoint(points[i++ % points.size()]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecoveryPointAppend)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A frame of the track screen at 1920 × 1080 with a two-hour track (1,440 points), tiles absent.
void BM_TrackScreenFrame(benchmark::State& state)
{
    ManualClock clock;
    TileNetwork network;
    TileImageCache cache;
    Endpoints endpoints;
    endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
    LogbookEntry entry;
    entry.departure = QStringLiteral("KPAO");
    entry.destination = QStringLiteral("KSQL");
    entry.trackJson = TrackJson::encode(benchTrack(1440));
    FlightTrackScreen screen(entry, FlightTrackServices{network, cache, clock, endpoints, nullptr});
    screen.resize(1920, 1080 + 60);
    screen.show();
    QApplication::processEvents();
    MapView& view = *screen.map();
    view.resize(1920, 1080);
    QApplication::processEvents();
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    const LatLng start = view.camera()->center();
    int step = 0;
    for (auto _ : state) {
        // A drag across the track, 4 px a frame.
        const double offset = 4.0 * std::abs((step++ % 200) - 100);
        const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(offset, offset / 2));
        view.move(moved.center(), moved.zoom());
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_TrackScreenFrame)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The GPX document of a 7,200-point track (ten hours at one point in 5 s).
void BM_GpxOf7200Points(benchmark::State& state)
{
    const QString track = TrackJson::encode(benchTrack(7200));
    for (auto _ : state) {
        const std::optional<QString> gpx = TrackGpxExporter::buildGpx(track, QStringLiteral("KPAO -> KSQL"));
        benchmark::DoNotOptimize(gpx->size());
    }
}
BENCHMARK(BM_GpxOf7200Points)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
} // namespace qm
