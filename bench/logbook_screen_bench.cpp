// The logbook's UI-thread work at 10,000 entries: scrolling the flights list at 1920×1080, a
// search keystroke to the new list, an unchanged 3 s poll as the holder and the tabs see it, the
// CPU side of an import (duplicate scan and row building) and building the export's bytes.
#include "data/logbook/logbook_csv_exporter.h"
#include "data/logbook/logbook_repository_impl.h"
#include "presentation/common/app_theme.h"
#include "presentation/logbook/logbook_flights_tab.h"
#include "presentation/logbook/logbook_list_model.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <benchmark/benchmark.h>

namespace {

using namespace qm;

std::vector<LogbookEntry> benchLogbookEntries(int count)
{
    const QStringList airports = {QStringLiteral("KPAO"), QStringLiteral("KSQL"), QStringLiteral("KHAF"), QStringLiteral("KSJC"),
                                  QStringLiteral("KMRY"), QStringLiteral("KSFO"), QStringLiteral("KOAK"), QStringLiteral("KLVK")};
    std::vector<LogbookEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        LogbookEntry e;
        e.id = QStringLiteral("e%1").arg(i);
        e.date = QDate(2025, 3, 7).addDays(-i);
        e.aircraftTailNumber = QStringLiteral("N%1AB").arg(100 + i % 40);
        e.aircraftType = i % 2 ? QStringLiteral("C172") : QStringLiteral("PA28");
        e.departure = airports[i % 8];
        e.destination = airports[(i + 3) % 8];
        e.route = QStringLiteral("V25 SNS");
        e.totalTime = 0.8 + (i % 9) * 0.2;
        e.landingsDay = 1 + i % 3;
        e.flightRules = i % 5 ? LogbookEntry::FlightRules::vfr : LogbookEntry::FlightRules::ifr;
        e.remarks = QStringLiteral("pattern work and a short cross-country");
        entries.push_back(std::move(e));
    }
    return entries;
}

// One frame of the list after a scroll step, painted at 1920×1080.
void BM_FlightsListScrollFrame(benchmark::State& state)
{
    LogbookFlightsTab tab;
    tab.resize(1920, 1080);
    tab.setEntries(benchLogbookEntries(10'000), false);
    tab.show();
    QApplication::processEvents();
    QImage frame(tab.listView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = tab.listView()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((bar->value() + 120) % std::max(1, bar->maximum()));
        QPainter painter(&frame);
        tab.listView()->viewport()->render(&painter);
        ++step;
    }
    state.SetItemsProcessed(step);
}
BENCHMARK(BM_FlightsListScrollFrame)->Unit(benchmark::kMillisecond);

// A keystroke in the search field: filter, regroup and reset the view's model.
void BM_SearchKeystroke(benchmark::State& state)
{
    LogbookFlightsTab tab;
    tab.resize(1920, 1080);
    tab.setEntries(benchLogbookEntries(10'000), false);
    tab.show();
    QApplication::processEvents();
    auto* search = tab.findChild<QLineEdit*>(QStringLiteral("key_logbook_search"));
    const QStringList queries = {QStringLiteral("k"), QStringLiteral("ks"), QStringLiteral("ksq"), QStringLiteral("ksql"), QString()};
    int i = 0;
    for (auto _ : state) {
        search->setText(queries[i++ % queries.size()]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// An unchanged poll reaches the tab as the same list: one comparison, no rebuild.
void BM_UnchangedPollOnTheUiThread(benchmark::State& state)
{
    LogbookFlightsTab tab;
    const std::vector<LogbookEntry> entries = benchLogbookEntries(10'000);
    tab.setEntries(entries, false);
    const std::vector<LogbookEntry> again = entries;
    for (auto _ : state) {
        benchmark::DoNotOptimize(again == entries);
        tab.setEntries(again, false);
    }
}
BENCHMARK(BM_UnchangedPollOnTheUiThread)->Unit(benchmark::kMillisecond);

// The worker's CPU part of a 10,000-row import: the keys of 10,000 stored entries, then each
// imported flight's key and row.
void BM_ImportScanAndRows(benchmark::State& state)
{
    const std::vector<LogbookEntry> stored = benchLogbookEntries(10'000);
    std::vector<ImportedFlight> flights;
    for (const LogbookEntry& e : benchLogbookEntries(10'000)) {
        ImportedFlight f;
        f.date = e.date.addYears(-30);
        f.aircraftTailNumber = e.aircraftTailNumber;
        f.departure = e.departure;
        f.destination = e.destination;
        f.totalTime = e.totalTime;
        flights.push_back(f);
    }
    for (auto _ : state) {
        QSet<QString> keys;
        for (const LogbookEntry& e : stored) {
            keys.insert(LogbookRepositoryImpl::duplicateKey(e.date, e.aircraftTailNumber, e.departure, e.destination, e.totalTime));
        }
        std::vector<QJsonObject> rows;
        for (const ImportedFlight& f : flights) {
            const QString key = LogbookRepositoryImpl::duplicateKey(f.date, f.aircraftTailNumber, f.departure, f.destination, f.totalTime);
            if (!keys.contains(key)) {
                keys.insert(key);
                rows.push_back(LogbookRepositoryImpl::importedRow(f, QStringLiteral("import_x"), 0));
            }
        }
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_ImportScanAndRows)->Unit(benchmark::kMillisecond);

void BM_ExportBytes(benchmark::State& state)
{
    const std::vector<LogbookEntry> entries = benchLogbookEntries(10'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogbookCsvExporter::buildCsv(entries).toUtf8());
    }
}
BENCHMARK(BM_ExportBytes)->Unit(benchmark::kMillisecond);

} // namespace
