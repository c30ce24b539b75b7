#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airspace_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "support/aviation_database_generator.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace qm {
namespace {

// The map's queries against a full-size downloaded database, imported the way a download is
// (so the helper's query indexes exist), each asked from many places in turn.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> helper;
    QList<LatLng> points;
    QStringList typed;

    Fixture()
    {
        const QString download = dir.filePath(QStringLiteral("aviation.db"));
        bench::generateAviationDatabase(download, bench::AviationDataSize::realistic());
        helper = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("app")));
        QCoro::waitFor(helper->importDatabase(download));
        const std::vector<LatLng> generated = bench::generateQueryPoints(256);
        points = QList<LatLng>(generated.begin(), generated.end());
        // What a pilot types into the airport search: the first two to four characters of real
        // identifiers and of names.
        Database* db = QCoro::waitFor(helper->database());
        int i = 0;
        for (const Row& row : db->query(QStringLiteral("SELECT id, icao_id, city FROM airports ORDER BY random() LIMIT 64"))) {
            const QString id = row.optText(QStringLiteral("icao_id")).value_or(row.text(QStringLiteral("id")));
            typed.append(i % 4 == 3 ? row.text(QStringLiteral("city")).left(4).toLower() : id.left(2 + i % 3).toLower());
            ++i;
        }
        // The trees and search indexes are made on workers after the import; the figures below
        // are for the queries once they are ready.
        QCoro::waitFor(helper->indexesReady());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Runs query(input) once per iteration, cycling through the inputs, and reports the mean
// number of records an answer held under `counter`.
template <typename Inputs, typename Query>
void measure(benchmark::State& state, const Inputs& inputs, const char* counter, Query&& query)
{
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        found += query(inputs[static_cast<qsizetype>(i++ % static_cast<std::size_t>(inputs.size()))]);
    }
    state.counters[counter] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

#define QM_AVIATION_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)

void BM_NearbyAirports50Nm(benchmark::State& state)
{
    Fixture& f = fixture();
    AirportLocalDataSourceImpl source(*f.helper);
    measure(state, f.points, "airports",
        [&](LatLng point) { return QCoro::waitFor(source.getAirportsNearby(point, 50.0)).size(); });
}
QM_AVIATION_BENCHMARK(BM_NearbyAirports50Nm);

void BM_AirportIdentifierSearch(benchmark::State& state)
{
    Fixture& f = fixture();
    AirportLocalDataSourceImpl source(*f.helper);
    measure(state, f.typed, "airports", [&](const QString& text) { return QCoro::waitFor(source.searchAirports(text)).size(); });
}
QM_AVIATION_BENCHMARK(BM_AirportIdentifierSearch);

// The waypoint search's fix query: 70,000 five-letter ids.
void BM_FixIdentifierSearch(benchmark::State& state)
{
    Fixture& f = fixture();
    FixLocalDataSourceImpl source(*f.helper);
    const QStringList typed = {"ab", "kqz", "mxyp", "zz", "bravo", "e", "qqq", "lj"};
    measure(state, typed, "fixes", [&](const QString& text) { return QCoro::waitFor(source.searchFixes(text)).size(); });
}
QM_AVIATION_BENCHMARK(BM_FixIdentifierSearch);

void BM_TraconAtPoint(benchmark::State& state)
{
    Fixture& f = fixture();
    AirspaceLocalDataSource source(*f.helper);
    measure(state, f.points, "found", [&](LatLng point) { return QCoro::waitFor(source.getTraconAtPoint(point)).has_value(); });
}
QM_AVIATION_BENCHMARK(BM_TraconAtPoint);

void BM_ArtccAtPoint(benchmark::State& state)
{
    Fixture& f = fixture();
    AirspaceLocalDataSource source(*f.helper);
    measure(state, f.points, "found", [&](LatLng point) { return QCoro::waitFor(source.getArtccAtPoint(point)).has_value(); });
}
QM_AVIATION_BENCHMARK(BM_ArtccAtPoint);

// The obstacle layer's query for a map view at zoom 9 (about 4° by 2° on a desktop window):
// at least 200 ft above ground, tallest first, at most 1,500.
void BM_ObstaclesInViewBox(benchmark::State& state)
{
    Fixture& f = fixture();
    ObstacleLocalDataSourceImpl source(*f.helper);
    const ObstacleFilter mapLayer{.limit = 1500, .minAglHeightFt = 200, .tallestFirst = true};
    measure(state, f.points, "obstacles", [&](LatLng c) {
        return QCoro::waitFor(
            source.getObstaclesInBounds({.south = c.latitude - 1.0, .west = c.longitude - 2.0, .north = c.latitude + 1.0, .east = c.longitude + 2.0}, mapLayer))
            .size();
    });
}
QM_AVIATION_BENCHMARK(BM_ObstaclesInViewBox);

} // namespace
} // namespace qm
