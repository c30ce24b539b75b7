#include "core/database/database.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airport_model.h"
#include "data/aviation/airport_record_store.h"
#include "data/aviation/aviation_schema.h"
#include "data/aviation/database_helper.h"
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/navaid_local_data_source.h"
#include "data/aviation/nearby_search.h"
#include "domain/common/geodesy.h"
#include "support/aviation_database_generator.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <vector>

// The map's spatial and identifier queries with the helper's indexes, beside the same code on the
// file as downloaded (no index of ours), on the generated full-size file and on one three times
// its size. Run with --benchmark_enable_random_interleaving so that each pair shares the
// machine's load.
namespace qm {
namespace {

struct SizedFixture {
    QTemporaryDir dir;
    QString download;
    std::unique_ptr<DatabaseHelper> helper;
    // The downloaded file opened as it is: no index but the primary keys. Its connection is tuned
    // as the helper's is, so that a pair compares the indexes alone.
    std::unique_ptr<Database> bare;
    std::vector<LatLng> points;
    QStringList typedIds;
    QStringList typedFixes;
    std::vector<Row> airportRows;

    explicit SizedFixture(int scale)
    {
        bench::AviationDataSize size = bench::AviationDataSize::realistic();
        size.airports *= scale;
        size.fixes *= scale;
        // Navaids keep their count: their three-letter ids run out near 17,000.
        size.obstacles = 1000;
        size.airspaces = 30;
        download = dir.filePath(QStringLiteral("aviation.db"));
        bench::generateAviationDatabase(download, size);
        bare = Database::open(download, Database::OpenMode::readOnly);
        AviationSchema::tuneConnection(*bare);
        helper = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("app")));
        QCoro::waitFor(helper->importDatabase(download));
        waitForIndexes();
        points = bench::generateQueryPoints(256);
        // What a pilot types when looking an airport or a fix up by its identifier.
        int i = 0;
        for (const Row& row : bare->query(QStringLiteral("SELECT id, icao_id FROM airports ORDER BY random() LIMIT 64"))) {
            const QString id = row.optText(QStringLiteral("icao_id")).value_or(row.text(QStringLiteral("id")));
            typedIds.append(id.left(2 + i++ % 3));
        }
        for (const Row& row : bare->query(QStringLiteral("SELECT id FROM fixes ORDER BY random() LIMIT 64"))) {
            typedFixes.append(row.text(QStringLiteral("id")).left(2 + i++ % 3));
        }
        airportRows = bare->query(QStringLiteral("SELECT * FROM airports LIMIT 4096"));
    }

    // The trees and search indexes are made on workers after the import.
    void waitForIndexes() { QCoro::waitFor(helper->indexesReady()); }
};

SizedFixture& sized(int scale)
{
    static SizedFixture full(1);
    if (scale == 1) {
        return full;
    }
    static SizedFixture triple(3);
    return triple;
}

// The radius that holds about as many airports at either size as 50 NM does at full size.
double constantAnswerRadius(int scale) { return 50.0 / std::sqrt(static_cast<double>(scale)); }

template <typename Inputs, typename Query>
void measure(benchmark::State& state, const Inputs& inputs, const char* counter, Query&& query)
{
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        found += query(inputs[i++ % static_cast<std::size_t>(inputs.size())]);
    }
    state.counters[counter] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

#define QM_QUERY_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(6)->ReportAggregatesOnly(true)

// Airports within 50 NM, through the data source.
void BM_NearbyAirports50Nm_Indexed(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    AirportLocalDataSourceImpl source(*f.helper);
    measure(state, f.points, "airports", [&](LatLng p) { return QCoro::waitFor(source.getAirportsNearby(p, 50.0)).size(); });
}
QM_QUERY_BENCHMARK(BM_NearbyAirports50Nm_Indexed)->Arg(1)->Arg(3);

// The same query on the downloaded file without our indexes.
void BM_NearbyAirports50Nm_Unindexed(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    measure(state, f.points, "airports", [&](LatLng p) {
        return NearbySearch::find<AirportModel>(*f.bare, QStringLiteral("airports"), p, 50.0, std::nullopt,
            [p](LatLng position) { return Geodesy::distanceNm(position, p); })
            .size();
    });
}
QM_QUERY_BENCHMARK(BM_NearbyAirports50Nm_Unindexed)->Arg(1)->Arg(3);

// About fifty airports at either size: the cost should follow the answer, not the data.
void BM_NearbyAirportsConstantAnswer_Indexed(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    SizedFixture& f = sized(scale);
    AirportLocalDataSourceImpl source(*f.helper);
    const double radius = constantAnswerRadius(scale);
    measure(state, f.points, "airports", [&](LatLng p) { return QCoro::waitFor(source.getAirportsNearby(p, radius)).size(); });
}
QM_QUERY_BENCHMARK(BM_NearbyAirportsConstantAnswer_Indexed)->Arg(1)->Arg(3);

// A map view at zoom 9 (about 4° by 2° on a desktop window): the airports with an ICAO id in it.
void BM_AirportsInViewBox(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    AirportLocalDataSourceImpl source(*f.helper);
    measure(state, f.points, "airports", [&](LatLng c) {
        return QCoro::waitFor(source.getIcaoAirportsInBounds(
                                  {.south = c.latitude - 1.0, .west = c.longitude - 2.0, .north = c.latitude + 1.0, .east = c.longitude + 2.0}))
            .size();
    });
}
QM_QUERY_BENCHMARK(BM_AirportsInViewBox)->Arg(1)->Arg(3);

// Navaids and fixes of the same view: within its half height (60 NM) of the centre.
void BM_NavaidsInView(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    NavaidLocalDataSourceImpl source(*f.helper);
    measure(state, f.points, "navaids", [&](LatLng c) { return QCoro::waitFor(source.getNavaidsNearby(c, 100'000, 60.0)).size(); });
}
QM_QUERY_BENCHMARK(BM_NavaidsInView)->Arg(1)->Arg(3);

void BM_FixesInView(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    FixLocalDataSourceImpl source(*f.helper);
    measure(state, f.points, "fixes", [&](LatLng c) { return QCoro::waitFor(source.getFixesNearby(c, 100'000, 60.0)).size(); });
}
QM_QUERY_BENCHMARK(BM_FixesInView)->Arg(1)->Arg(3);

// One airport row (37 columns) read into its model; the figure is per row.
void BM_AirportModelFromMap(benchmark::State& state)
{
    SizedFixture& f = sized(1);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AirportModel::fromMap(f.airportRows[i++ % f.airportRows.size()]));
    }
}
BENCHMARK(BM_AirportModelFromMap)->Unit(benchmark::kNanosecond)->Repetitions(6)->ReportAggregatesOnly(true);

// Identifier prefixes as typed ("KS", "KSF", "1C"): the airport search and the fix search.
void BM_AirportIdentifierPrefixSearch(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    AirportLocalDataSourceImpl source(*f.helper);
    measure(state, f.typedIds, "airports", [&](const QString& text) { return QCoro::waitFor(source.searchAirports(text)).size(); });
}
QM_QUERY_BENCHMARK(BM_AirportIdentifierPrefixSearch)->Arg(1)->Arg(3);

// Each airport search timed on its own, as the pilot types: identifier prefixes and parts of
// names and cities, one, two and three letters long. Reports the median, p99 and max of single
// searches in microseconds; the goal is a median of 100 and a p99 of 200.
void BM_AirportSearchLatency(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    AirportLocalDataSourceImpl source(*f.helper);
    QStringList typed = f.typedIds;
    for (const Row& row : f.bare->query(QStringLiteral("SELECT name, city FROM airports ORDER BY random() LIMIT 64"))) {
        const QString name = row.optText(QStringLiteral("name")).value_or(QString());
        const QString city = row.optText(QStringLiteral("city")).value_or(QString());
        typed.append(name.mid(name.size() / 3, 1 + typed.size() % 3));
        typed.append(city.left(1 + typed.size() % 3));
    }
    std::vector<double> micros;
    std::size_t i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(QCoro::waitFor(source.searchAirports(typed[static_cast<qsizetype>(i++ % static_cast<std::size_t>(typed.size()))])));
        micros.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * static_cast<double>(micros.size())))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}
BENCHMARK(BM_AirportSearchLatency)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond)->Iterations(4000);

void BM_FixIdentifierPrefixSearch(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    FixLocalDataSourceImpl source(*f.helper);
    measure(state, f.typedFixes, "fixes", [&](const QString& text) { return QCoro::waitFor(source.searchFixes(text)).size(); });
}
QM_QUERY_BENCHMARK(BM_FixIdentifierPrefixSearch)->Arg(1)->Arg(3);

// The pilot's first search right after an import of the full-size file: the import itself is
// not timed.
void BM_FirstAirportSearchAfterImport(benchmark::State& state)
{
    SizedFixture& f = sized(1);
    QTemporaryDir dir;
    DatabaseHelper helper(dir.filePath(QStringLiteral("app")));
    AirportLocalDataSourceImpl source(helper);
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(helper.importDatabase(f.download));
        state.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(source.searchAirports(QStringLiteral("KS"))));
    }
}
BENCHMARK(BM_FirstAirportSearchAfterImport)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3)->ReportAggregatesOnly(true);

// The first nearby query right after an import of the full-size file returns, when the data
// is announced to the pilot (the import itself is not timed): answered by the records in memory
// once they are built as part of the install, by the file before.
void BM_FirstNearbyAfterImport(benchmark::State& state)
{
    SizedFixture& f = sized(1);
    QTemporaryDir dir;
    DatabaseHelper helper(dir.filePath(QStringLiteral("app")));
    AirportLocalDataSourceImpl source(helper);
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(helper.importDatabase(f.download));
        state.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(source.getAirportsNearby(f.points[i++ % f.points.size()], 50.0, std::nullopt)));
    }
}
BENCHMARK(BM_FirstNearbyAfterImport)->Unit(benchmark::kMicrosecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// The airports read into memory as the helper reads them on a worker after an import; held_MB
// is the heap the records hold.
void BM_AirportRecordStoreBuild(benchmark::State& state)
{
    SizedFixture& f = sized(static_cast<int>(state.range(0)));
    double heldMb = 0.0;
    qsizetype records = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        std::shared_ptr<const AirportRecordStore> store = AirportRecordStore::build(*f.bare, 0);
        heldMb = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd - before) / (1024.0 * 1024.0);
        records = store ? store->size() : 0;
    }
    state.counters["held_MB"] = heldMb;
    state.counters["airports"] = static_cast<double>(records);
}
BENCHMARK(BM_AirportRecordStoreBuild)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
} // namespace qm
