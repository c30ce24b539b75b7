#include "core/database/row.h"
#include "data/aviation/airport_model.h"
#include "domain/aviation/waypoint.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>

#include <random>
#include <vector>

namespace qm {

namespace {

// Airport rows as the nearby query returns them: every column of the airports table, in
// table order, with the mix of nulls, texts, integers and reals of the downloaded database.
std::vector<Row> airportRows(int count)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> lat(25.0, 49.0);
    std::uniform_real_distribution<double> lon(-124.0, -67.0);
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("A%1").arg(i, 3, 36, QLatin1Char('0')).toUpper();
        const bool towered = i % 5 == 0;
        rows.push_back(Row({
            {QStringLiteral("id"), id},
            {QStringLiteral("icao_id"), i % 3 == 0 ? SqlValue(QLatin1Char('K') + id) : SqlValue()},
            {QStringLiteral("name"), QStringLiteral("Municipal Airport %1").arg(i)},
            {QStringLiteral("city"), QStringLiteral("Springfield")},
            {QStringLiteral("state"), QStringLiteral("CO")},
            {QStringLiteral("country"), QStringLiteral("US")},
            {QStringLiteral("latitude"), lat(rng)},
            {QStringLiteral("longitude"), lon(rng)},
            {QStringLiteral("elevation"), 5000.4 + i % 400},
            {QStringLiteral("facility_type"), QStringLiteral("AIRPORT")},
            {QStringLiteral("ownership_type"), QStringLiteral("PU")},
            {QStringLiteral("control_tower"), towered ? QStringLiteral("Y") : QStringLiteral("N")},
            {QStringLiteral("artcc_id"), QStringLiteral("ZDV")},
            {QStringLiteral("fss_id"), QStringLiteral("DEN")},
            {QStringLiteral("magnetic_variation"), 8.2},
            {QStringLiteral("traffic_pattern_alt"), 1000},
            {QStringLiteral("unicom"), towered ? SqlValue() : SqlValue(QStringLiteral("122.8"))},
            {QStringLiteral("ctaf"), QStringLiteral("122.8")},
            {QStringLiteral("manager_phone"), QStringLiteral("303-555-0100")},
            {QStringLiteral("owner_phone"), SqlValue()},
            {QStringLiteral("fuel_types"), QStringLiteral("100LL,A")},
            {QStringLiteral("airframe_repair"), QStringLiteral("MAJOR")},
            {QStringLiteral("powerplant_repair"), QStringLiteral("MAJOR")},
            {QStringLiteral("bottled_oxygen"), QStringLiteral("HIGH")},
            {QStringLiteral("bulk_oxygen"), SqlValue()},
            {QStringLiteral("landing_fee"), QStringLiteral("N")},
            {QStringLiteral("intl_entry"), QStringLiteral("N")},
            {QStringLiteral("customs_landing_rights"), SqlValue()},
            {QStringLiteral("based_single_engine"), 120},
            {QStringLiteral("based_multi_engine"), 14},
            {QStringLiteral("based_jet"), 3},
            {QStringLiteral("based_helicopter"), 2},
            {QStringLiteral("based_glider"), 0},
            {QStringLiteral("based_military"), 0},
            {QStringLiteral("based_ultralight"), 1},
            {QStringLiteral("transient_storage"), QStringLiteral("TIE")},
            {QStringLiteral("other_services"), QStringLiteral("AVNCS,CHTR")},
        }));
    }
    return rows;
}

void BM_AirportModelFromMap(benchmark::State& state)
{
    const std::vector<Row> rows = airportRows(1000);
    for (auto _ : state) {
        for (const Row& row : rows) {
            benchmark::DoNotOptimize(AirportModel::fromMap(row));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(BM_AirportModelFromMap);

void BM_AirportCopy(benchmark::State& state)
{
    std::vector<Airport> airports;
    for (const Row& row : airportRows(1000)) {
        airports.push_back(AirportModel::fromMap(row));
    }
    for (auto _ : state) {
        std::vector<Airport> copy = airports;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(airports.size()));
    state.counters["sizeof(Airport)"] = sizeof(Airport);
}
BENCHMARK(BM_AirportCopy);

void BM_WaypointJsonRoundTrip(benchmark::State& state)
{
    std::vector<QJsonObject> route;
    for (int i = 0; i < 50; ++i) {
        Waypoint w{.type = WaypointType::fix, .identifier = QStringLiteral("FIX%1").arg(i), .location = {39.0 + i * 0.01, -105.0}};
        if (i % 4 == 0) {
            w.altitude = 8500;
            w.procedureId = QStringLiteral("I28R");
        }
        route.push_back(QJsonDocument::fromJson(QJsonDocument(w.toJson()).toJson()).object());
    }
    for (auto _ : state) {
        for (const QJsonObject& json : route) {
            benchmark::DoNotOptimize(Waypoint::fromJson(json).toJson());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(route.size()));
}
BENCHMARK(BM_WaypointJsonRoundTrip);

} // namespace

} // namespace qm
