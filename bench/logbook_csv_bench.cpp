/*
 * Times reading a pilot's logbook from CSV in two layouts, writing it back to CSV, and a whole
 * import into the user data file. One seeded generator makes the text for all of them, and the
 * reading and import runs check their counts against the number of flights generated, so that lost
 * rows can't pass for speed. The import starts from a cache filled with older entries and puts the
 * tables back after each round. Its phase times gather in a static list across repetitions, which
 * is printed and emptied when the last one is done.
 */
#include "core/database/database.h"
#include "core/utils/clock.h"
#include "data/logbook/logbook_csv_exporter.h"
#include "data/logbook/logbook_import_store.h"
#include "data/sync/user_data_cache.h"
#include "domain/logbook/logbook_csv_parser.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace qm;

// Sizes the generated file and the stored logbook alike, and is the count the checks compare with.
constexpr int flightCount = 10'000;

// The generator's ranges of 0 to 9 and 0 to 4, and the remainders by 10 and 5 in the stored
// logbook, rest on the lengths of these two lists; change them together.
const char* const airports[] = {"KPAO", "KSQL", "KHWD", "KLVK", "KSJC", "KOAK", "KMRY", "KSNS", "KWVI", "KRHV"};
const char* const tails[] = {"N123AB", "N45678", "N9021Q", "N732CF", "N4418K"};

// A ten-year logbook of 10,000 flights in the shape pilots export: hours as decimals and as
// h:mm, landings, approaches, and remarks that sometimes need quoting.
QString generateLogbook(bool foreFlight)
{
    // A fixed seed, so every call with the same layout returns the same text.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> airport(0, 9);
    std::uniform_int_distribution<int> tail(0, 4);
    std::uniform_int_distribution<int> tenths(3, 40);
    std::uniform_int_distribution<int> small(0, 3);
    QString text;
    // Room for about 160 characters a flight up front, so the string seldom or never has to grow
    // while rows are added.
    text.reserve(flightCount * 160);
    if (foreFlight) {
        text += QStringLiteral("ForeFlight Logbook Import,\n\nAircraft Table\nAircraftID,TypeCode,Year,Make,Model\n");
        // The aircraft table lists the same tail numbers that the flights draw from, so each
        // flight refers to a listed aircraft.
        for (const char* t : tails) {
            text += QStringLiteral("%1,,2004,Cessna,172S\n").arg(QLatin1String(t));
        }
        text += QStringLiteral("\nFlights Table\nDate,AircraftID,From,To,Route,TotalTime,PIC,Night,ActualInstrument,"
                               "SimulatedInstrument,CrossCountry,DayLandingsFullStop,NightLandingsFullStop,AllLandings,"
                               "Holds,Approach1,Approach2,Approach3,PilotComments\n");
    } else {
        text += QStringLiteral("Date,Aircraft ID,Type,From,To,Route,Total Time,PIC,Night,Actual Instrument,"
                               "Simulated Instrument,Cross Country,Day Landings,Night Landings,Approaches,Holds,Remarks\n");
    }
    QDate date(2015, 1, 1);
    for (int i = 0; i < flightCount; ++i) {
        // Three flights share a day. The step comes before the first row, so flights 0 to 2 fall
        // on 2 January 2015 and flight 3 on the 3rd.
        date = date.addDays(i % 3 == 0 ? 1 : 0);
        const QString from = QLatin1String(airports[airport(rng)]);
        const QString to = QLatin1String(airports[airport(rng)]);
        const double total = tenths(rng) / 10.0;
        // Every fourth total is written as hours and minutes: 2.5 becomes 2:30 there and 2.5 in
        // the other rows.
        const QString totalText = i % 4 == 0 ? QStringLiteral("%1:%2").arg(int(total)).arg(int((total - int(total)) * 60), 2, 10, QLatin1Char('0'))
                                             : QString::number(total, 'f', 1);
        // Every fifth remark has a comma inside quotes and doubled quotes, which the parser must
        // read as one cell: Pattern work, "gusty" crosswind.
        const QString remark = i % 5 == 0 ? QStringLiteral("\"Pattern work, \"\"gusty\"\" crosswind\"")
                                          : QStringLiteral("Cross-country to %1").arg(to);
        // ISO and month-first dates alternate, so both date forms are parsed within one file.
        const QString dateText = i % 2 == 0 ? date.toString(QStringLiteral("yyyy-MM-dd")) : date.toString(QStringLiteral("M/d/yyyy"));
        QStringList cells{dateText, QLatin1String(tails[tail(rng)])};
        if (foreFlight) {
            // The cells must follow the header's order, 19 in this layout and 17 in the other. The
            // empty strings hold the place of columns without a value.
            cells << from << to << from + u' ' + to << totalText << totalText << QStringLiteral("0.3") << QStringLiteral("0.2")
                  << QString() << totalText << QString::number(small(rng)) << QString::number(small(rng))
                  << QString::number(small(rng) + 1) << QString::number(small(rng)) << QStringLiteral("ILS 28R")
                  << (i % 2 ? QStringLiteral("RNAV 10") : QString()) << QString() << remark;
        } else {
            cells << QStringLiteral("C172") << from << to << from + u' ' + to << totalText << totalText
                  << QStringLiteral("0.3") << QStringLiteral("0.2") << QString() << totalText
                  << QString::number(small(rng)) << QString::number(small(rng)) << QString::number(small(rng))
                  << QString::number(small(rng)) << remark;
        }
        // The join adds no quoting. That works because the remark is the one cell that can hold a
        // comma, and it brings its own quotes.
        text += cells.join(u',');
        text += u'\n';
    }
    return text;
}

void BM_ParseFlatCsv10k(benchmark::State& state)
{
    const QString text = generateLogbook(false);
    for (auto _ : state) {
        const LogbookImportResult result = LogbookCsvParser::parse(text);
        if (result.flights.size() != static_cast<size_t>(flightCount)) {
            state.SkipWithError("not every flight was read");
        }
        benchmark::DoNotOptimize(result.flights.data());
    }
    // Counts the text as held in memory, two bytes a UTF-16 unit, so the rate is about double that
    // of the same text as an ASCII file.
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseFlatCsv10k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParseForeFlight10k(benchmark::State& state)
{
    // Here the parser has to get past the title line and the aircraft table before it reaches the
    // flights; the check counts flights alone.
    const QString text = generateLogbook(true);
    for (auto _ : state) {
        const LogbookImportResult result = LogbookCsvParser::parse(text);
        if (result.flights.size() != static_cast<size_t>(flightCount)) {
            state.SkipWithError("not every flight was read");
        }
        benchmark::DoNotOptimize(result.flights.data());
    }
}
BENCHMARK(BM_ParseForeFlight10k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ExportCsv10k(benchmark::State& state)
{
    std::vector<LogbookEntry> entries;
    // The loop keeps the whole parse result alive because flights is a data member of it; an
    // accessor returning a reference would leave the loop on a destroyed object.
    for (const ImportedFlight& f : LogbookCsvParser::parse(generateLogbook(false)).flights) {
        LogbookEntry e;
        // Fields not copied here keep the value of a new entry, so the export is timed with data
        // in these alone.
        e.date = f.date;
        e.aircraftTailNumber = f.aircraftTailNumber;
        e.aircraftType = f.aircraftType;
        e.departure = f.departure;
        e.destination = f.destination;
        e.route = f.route;
        e.totalTime = f.totalTime;
        e.picTime = f.picTime;
        e.nightTime = f.nightTime;
        e.actualInstrumentTime = f.actualInstrumentTime;
        e.landingsDay = f.landingsDay;
        e.remarks = f.remarks;
        entries.push_back(e);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogbookCsvExporter::buildCsv(entries));
    }
}
BENCHMARK(BM_ExportCsv10k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The pilot's logbook before the import: 10,000 entries as the backend stored them, flown in
// the ten years before the file's first flight.
std::vector<QJsonObject> storedLogbook()
{
    std::vector<QJsonObject> entries;
    entries.reserve(flightCount);
    for (int i = 0; i < flightCount; ++i) {
        // Also three a day: the last entry, 9,999, lies 3,333 days on, in February 2014, so no
        // stored flight shares a date with the imported file.
        const QDate date = QDate(2005, 1, 1).addDays(i / 3);
        entries.push_back(QJsonObject{{QStringLiteral("_id"), QStringLiteral("srv_%1").arg(i)},
                                      {QStringLiteral("date"), QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},
                                      {QStringLiteral("aircraftTailNumber"), QLatin1String(tails[i % 5])},
                                      {QStringLiteral("aircraftType"), QStringLiteral("C172")},
                                      {QStringLiteral("departure"), QLatin1String(airports[i % 10])},
                                      {QStringLiteral("destination"), QLatin1String(airports[(i + 3) % 10])},
                                      {QStringLiteral("route"), QStringLiteral("V25 SNS")},
                                      {QStringLiteral("totalTime"), 0.8 + (i % 9) * 0.2},
                                      {QStringLiteral("picTime"), 0.8 + (i % 9) * 0.2},
                                      {QStringLiteral("landingsDay"), 1 + i % 3},
                                      {QStringLiteral("flightRules"), QStringLiteral("vfr")},
                                      {QStringLiteral("isCrossCountry"), i % 2 == 0},
                                      {QStringLiteral("remarks"), QStringLiteral("Pattern work and a short cross-country")},
                                      {QStringLiteral("createdAt"), qint64(1'700'000'000'000)},
                                      {QStringLiteral("updatedAt"), qint64(1'700'000'000'000)}});
    }
    return entries;
}

// Sorts a copy and takes the value at 0.99 of the count, cut to a whole index and held to the last
// one. With 200 values that is index 198; with 30 it is index 29, so p99 then equals the maximum.
// Needs at least one value.
double percentile99(const std::vector<double>& v)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(s.size())))];
}

// Sets the repetitions and also tells the benchmark which run is the last, so both uses must share
// it.
constexpr int importRuns = 30;

// The time of each part of one import, in milliseconds.
struct ImportPhases {
    double parse = 0.0;
    double open = 0.0;
    // Filled in by the store itself. These parts lie within the store time, which is why total()
    // leaves them out.
    LogbookImportStore::Phases stored;
    double store = 0.0;
    double close = 0.0;
    double total() const { return parse + open + store + close; }
};

// The whole import of the pilot's 10,000-flight file into a logbook of 10,000, as the worker
// does it: the file parsed, a connection of its own opened, then the stored keys, each new
// flight's key and row, and the store and queue in one transaction on the user data file.
// Reported per import with median, p99 and max over the repetitions; the goal is 100 ms. Each
// part's time is a counter (with the same statistics), and the parts of the slowest run are
// printed after the last one, to tell which of them its extra time went to.
void BM_ImportCsvEndToEnd10k(benchmark::State& state)
{
    // The function is called anew for each repetition, so only a static list can hold the runs of
    // all of them.
    static std::vector<ImportPhases> runs;
    QTemporaryDir dir;
    ManualClock clock(1'767'225'600'000);
    UserDataCache cache(dir.path(), clock);
    cache.setCurrentUser(QStringLiteral("pilot"));
    // Waits until the entries are cached, so the import finds the full logbook. This user name
    // must match the one given to the store below.
    QCoro::waitFor(cache.cacheLogbookEntries(storedLogbook()));
    const QString path = cache.databasePath();
    const QString csv = generateLogbook(false);
    for (auto _ : state) {
        ImportPhases phases;
        QElapsedTimer timer;
        timer.start();
        // Gives the milliseconds since the start and not since the last call, so each phase
        // subtracts the ones before it: 40 after parsing and 42 after opening make 2 for the open.
        const auto lap = [&timer] { return static_cast<double>(timer.nsecsElapsed()) / 1e6; };
        const LogbookImportResult parsed = LogbookCsvParser::parse(csv);
        phases.parse = lap();
        std::unique_ptr<Database> db = Database::open(path);
        phases.open = lap() - phases.parse;
        const LogbookImportOutcome outcome =
            LogbookImportStore::store(*db, QStringLiteral("pilot"), clock.nowMs(), parsed.flights, &phases.stored);
        phases.store = lap() - phases.parse - phases.open;
        state.PauseTiming();
        // Each flight must be counted as imported or duplicate. Random rows may coincide, so up to
        // 50 duplicates pass, but at least 9,950 must be new.
        if (outcome.imported + outcome.duplicates != flightCount || outcome.imported < flightCount - 50) {
            state.SkipWithError("not every flight was stored");
        }
        // Back to the stored logbook, so that every round imports the same file into it.
        db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE sync_state = 'pending'"));
        // Both deletions run with the timing paused and on the connection still open, before its
        // timed close.
        db->execute(QStringLiteral("DELETE FROM sync_queue"));
        state.ResumeTiming();
        // Started afresh so that the check and the deletions don't count towards the close.
        timer.restart();
        db.reset();
        phases.close = lap();
        state.counters["parse_ms"] = phases.parse;
        state.counters["keys_ms"] = phases.stored.storedKeys;
        state.counters["rows_ms"] = phases.stored.rows;
        state.counters["commit_ms"] = phases.stored.commit;
        state.counters["open_close_ms"] = phases.open + phases.close;
        runs.push_back(phases);
    }
    // True in the last repetition alone. The list is emptied afterwards, so that another round of
    // the benchmark would begin from nothing.
    if (runs.size() == static_cast<std::size_t>(importRuns)) {
        const ImportPhases worst = *std::max_element(runs.begin(), runs.end(), [](const ImportPhases& a, const ImportPhases& b) {
            return a.total() < b.total();
        });
        // Goes to stderr, apart from the results on standard output. The rest of the store is its
        // whole time less the three parts it reported.
        std::fprintf(stderr,
                     "Slowest import %.1f ms: parse %.1f, open %.1f, stored keys %.1f, rows and queue %.1f, commit %.1f, "
                     "rest of the store %.1f, close %.1f\n",
                     worst.total(), worst.parse, worst.open, worst.stored.storedKeys, worst.stored.rows, worst.stored.commit,
                     worst.store - worst.stored.storedKeys - worst.stored.rows - worst.stored.commit, worst.close);
        runs.clear();
    }
}
// One iteration a repetition makes each sample a single import. With more, the library would
// average them first, and p99 and max would hide a slow one.
BENCHMARK(BM_ImportCsvEndToEnd10k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(importRuns)
    ->ComputeStatistics("p99", percentile99)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

} // namespace
