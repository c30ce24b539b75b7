// The time each hostile input takes to be refused or answered, at the sizes that once took
// seconds (tests/data/hostile_input_test.cpp checks the answers on small copies). The figures
// before the bounds are in the commit messages; BM_MetarOldVisibilityPattern keeps the old
// pattern as the reference.
#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/adsb/metar_parser.h"
#include "data/auth/persisted_auth_session.h"
#include "data/charts/mbtiles_provider.h"
#include "data/weather/npz_format_exception.h"
#include "data/weather/npz_reader.h"
#include "domain/common/geo_json_geometry.h"
#include "domain/logbook/logbook_csv_parser.h"
#include "domain/waypoints/share_envelope.h"
#include "support/hostile_inputs.h"
#include "support/mbtiles_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>

namespace qm {
namespace {

void BM_CsvLandingsAtIntMax(benchmark::State& state)
{
    const QString csv = QStringLiteral("Date,Aircraft ID,Total Time,Day Landings,Night Landings\n2024-01-02,N1,1.5,2147483647,1\n");
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogbookCsvParser::parse(csv).skippedRows);
    }
}
BENCHMARK(BM_CsvLandingsAtIntMax);

// 100,000 "Approach1" columns and 100,000 rows (2.8 MB): was 23 s.
void BM_CsvRepeatedApproachColumns(benchmark::State& state)
{
    const QString csv = test::repeatedApproachColumnsCsv(100'000, 100'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogbookCsvParser::parse(csv).flights.size());
    }
    state.SetBytesProcessed(state.iterations() * csv.size() * 2);
}
BENCHMARK(BM_CsvRepeatedApproachColumns)->Unit(benchmark::kMillisecond);

// A header of 1,000,000 columns over one row.
void BM_CsvMillionHeaderColumns(benchmark::State& state)
{
    const QString csv = test::repeatedApproachColumnsCsv(1'000'000, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogbookCsvParser::parse(csv).flights.size());
    }
}
BENCHMARK(BM_CsvMillionHeaderColumns)->Unit(benchmark::kMillisecond);

void BM_SessionStampAtInt64Min(benchmark::State& state)
{
    QTemporaryDir dir;
    PreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
    store.setBool(PersistedAuthSession::kWasSignedInKey, true);
    store.setInt(PersistedAuthSession::kLastOnlineKey, std::numeric_limits<qint64>::min());
    PersistedAuthSession session(store, Clock::system());
    session.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.isValid());
    }
}
BENCHMARK(BM_SessionStampAtInt64Min);

template <typename Fn>
void refuseNpz(benchmark::State& state, Fn&& decode)
{
    for (auto _ : state) {
        try {
            decode();
            state.SkipWithError("accepted");
            return;
        } catch (const NpzFormatException&) {
        }
    }
}

// 10 million dimensions in a 30 MB header: was 4.4 GB and seconds.
void BM_NpyTenMillionDimensions(benchmark::State& state)
{
    const QByteArray bytes = test::manyDimensionsNpy(10'000'000);
    refuseNpz(state, [&] { decodeNpy(bytes, QStringLiteral("x")); });
}
BENCHMARK(BM_NpyTenMillionDimensions)->Unit(benchmark::kMicrosecond);

// 60,000 tiny entries (10 MB): was 22.5 s.
void BM_NpzSixtyThousandEntries(benchmark::State& state)
{
    static const QByteArray archive = test::tinyEntriesNpz(60'000);
    refuseNpz(state, [&] { decodeNpz(archive); });
}
BENCHMARK(BM_NpzSixtyThousandEntries)->Unit(benchmark::kMillisecond);

// The bound's own size, accepted: a hash keeps it linear.
void BM_NpzThousandEntries(benchmark::State& state)
{
    static const QByteArray archive = test::tinyEntriesNpz(1'024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeNpz(archive).size());
    }
}
BENCHMARK(BM_NpzThousandEntries)->Unit(benchmark::kMillisecond);

// A visibility group of 3,000 and 5,000 digits: was 2.6 s and 12 s.
void BM_MetarLongDigitRun(benchmark::State& state)
{
    const QString text = test::longDigitRunMetar(static_cast<int>(state.range(0)));
    ManualClock clock;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MetarParser::parse(text, clock));
    }
}
BENCHMARK(BM_MetarLongDigitRun)->Arg(3'000)->Arg(5'000)->Unit(benchmark::kMicrosecond);

// The pattern the parser used before, on the same group: the "before" figure.
void BM_MetarOldVisibilityPattern(benchmark::State& state)
{
    const QString rest = QString(static_cast<int>(state.range(0)), u'1') + QStringLiteral("/A");
    const QRegularExpression fraction(QStringLiteral("(\\d+)?(?:\\s+)?(\\d+)/(\\d+)"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fraction.match(rest).hasMatch());
    }
}
BENCHMARK(BM_MetarOldVisibilityPattern)->Arg(1'000)->Arg(3'000)->Unit(benchmark::kMillisecond);

// A 100 MB tile blob: was read whole before the decoder refused it.
void BM_ChartTileOf100MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.mbtiles"));
    test::writeMbtiles(path, {{1, 0, 0, QByteArray(100 * 1024 * 1024, 'x')}}, {{QStringLiteral("format"), QStringLiteral("png")}});
    auto reader = std::make_shared<MBTilesTileProvider>(path);
    bool ready = false;
    auto init = [&]() -> QCoro::Task<void> {
        co_await reader->initialize();
        ready = true;
    };
    auto task = init();
    while (!ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    for (auto _ : state) {
        if (reader->getTileData(1, 0, 1)) {
            state.SkipWithError("accepted");
            return;
        }
    }
    reader->close();
}
BENCHMARK(BM_ChartTileOf100MB)->Unit(benchmark::kMicrosecond);

// A 13 MB pasted token with a 10 MB note: was decoded and accepted.
void BM_ShareTokenOf13MB(benchmark::State& state)
{
    const QString pasted = QStringLiteral("look: ") + test::shareTokenWithNote(10 * 1024 * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ShareEnvelope::decode(pasted).error);
    }
}
BENCHMARK(BM_ShareTokenOf13MB)->Unit(benchmark::kMillisecond);

// A 2-million-vertex ring: was 3.2 s and 611 MB to decode; now one scan refuses it.
void BM_GeoJsonTwoMillionVertexRing(benchmark::State& state)
{
    const QByteArray json = test::ringOfVertices(2'000'000).toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GeoJsonGeometry::boundsProblem(json));
    }
}
BENCHMARK(BM_GeoJsonTwoMillionVertexRing)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qm
