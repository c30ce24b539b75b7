#include "data/logbook/logbook_csv_exporter.h"
#include "domain/logbook/logbook_csv_parser.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QStringList>

#include <random>

namespace {

using namespace qm;

constexpr int flightCount = 10'000;

const char* const airports[] = {"KPAO", "KSQL", "KHWD", "KLVK", "KSJC", "KOAK", "KMRY", "KSNS", "KWVI", "KRHV"};
const char* const tails[] = {"N123AB", "N45678", "N9021Q", "N732CF", "N4418K"};

// A ten-year logbook of 10,000 flights in the shape pilots export: hours as decimals and as
// h:mm, landings, approaches, and remarks that sometimes need quoting.
QString generateLogbook(bool foreFlight)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> airport(0, 9);
    std::uniform_int_distribution<int> tail(0, 4);
    std::uniform_int_distribution<int> tenths(3, 40);
    std::uniform_int_distribution<int> small(0, 3);
    QString text;
    text.reserve(flightCount * 160);
    if (foreFlight) {
        text += QStringLiteral("ForeFlight Logbook Import,\n\nAircraft Table\nAircraftID,TypeCode,Year,Make,Model\n");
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
        date = date.addDays(i % 3 == 0 ? 1 : 0);
        const QString from = QLatin1String(airports[airport(rng)]);
        const QString to = QLatin1String(airports[airport(rng)]);
        const double total = tenths(rng) / 10.0;
        const QString totalText = i % 4 == 0 ? QStringLiteral("%1:%2").arg(int(total)).arg(int((total - int(total)) * 60), 2, 10, QLatin1Char('0'))
                                             : QString::number(total, 'f', 1);
        const QString remark = i % 5 == 0 ? QStringLiteral("\"Pattern work, \"\"gusty\"\" crosswind\"")
                                          : QStringLiteral("Cross-country to %1").arg(to);
        const QString dateText = i % 2 == 0 ? date.toString(QStringLiteral("yyyy-MM-dd")) : date.toString(QStringLiteral("M/d/yyyy"));
        QStringList cells{dateText, QLatin1String(tails[tail(rng)])};
        if (foreFlight) {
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
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseFlatCsv10k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParseForeFlight10k(benchmark::State& state)
{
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
    for (const ImportedFlight& f : LogbookCsvParser::parse(generateLogbook(false)).flights) {
        LogbookEntry e;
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

} // namespace
