// The logbook's UI-thread work at 10,000 entries: scrolling the flights list at 1920×1080, a
// search keystroke to the new list, an unchanged 3 s poll (its cache side, with and without the
// backend's refresh, and as the holder and the tabs see it), the import (its CPU side and the
// worker's store) and building the export's bytes.
#include "data/logbook/logbook_csv_exporter.h"
#include "data/logbook/logbook_repository_impl.h"
#include "data/sync/logbook_store.h"
#include "data/sync/user_data_cache.h"
#include "core/database/database.h"
#include "core/utils/clock.h"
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
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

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

// A signed-in cache in a temporary folder holding 10,000 synced entries, as the backend listed them.
struct LogbookCacheBenchRig {
    QTemporaryDir dir;
    ManualClock clock;
    UserDataCache cache{dir.path(), clock};
    std::vector<QJsonObject> documents;

    LogbookCacheBenchRig()
    {
        cache.setCurrentUser(QStringLiteral("pilot"));
        for (const LogbookEntry& e : benchLogbookEntries(10'000)) {
            documents.push_back(e.toJson());
        }
        QCoro::waitFor(cache.cacheLogbookEntries(documents));
    }
};

// The poll's cache side when nothing changed (offline): the revision check, no read, no parse.
void BM_UnchangedPollCacheCheck(benchmark::State& state)
{
    LogbookCacheBenchRig rig;
    std::optional<LogbookSnapshot> first = QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(std::nullopt));
    const LogbookRevisionMark mark = first->mark;
    for (auto _ : state) {
        std::optional<LogbookSnapshot> again = QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(mark));
        if (again) {
            state.SkipWithError("an unchanged cache was read again");
        }
    }
}
BENCHMARK(BM_UnchangedPollCacheCheck)->Unit(benchmark::kMillisecond);

// The poll's cache side online: storing the backend's unchanged list of 10,000 (nothing is
// written), then the revision check.
void BM_UnchangedPollWithRefresh(benchmark::State& state)
{
    LogbookCacheBenchRig rig;
    std::optional<LogbookSnapshot> first = QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(std::nullopt));
    const LogbookRevisionMark mark = first->mark;
    for (auto _ : state) {
        QCoro::waitFor(rig.cache.cacheLogbookEntries(rig.documents));
        if (QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(mark))) {
            state.SkipWithError("an unchanged refresh changed the cache");
        }
    }
}
BENCHMARK(BM_UnchangedPollWithRefresh)->Unit(benchmark::kMillisecond);

// A poll after a change: the read and parse of 10,000 rows.
void BM_ChangedPollRead(benchmark::State& state)
{
    LogbookCacheBenchRig rig;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(std::nullopt)));
    }
}
BENCHMARK(BM_ChangedPollRead)->Unit(benchmark::kMillisecond);

// The worker's store of a 10,000-row import on its own connection: one transaction with the
// batch operations (and the revision triggers).
void BM_ImportStore10k(benchmark::State& state)
{
    LogbookCacheBenchRig rig;
    QCoro::waitFor(rig.cache.database());
    std::unique_ptr<Database> db = Database::open(rig.cache.databasePath());
    std::vector<QJsonObject> rows;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rows.clear();
        for (int i = 0; i < 10'000; ++i) {
            QJsonObject row = rig.documents[static_cast<std::size_t>(i)];
            row.insert(QStringLiteral("id"), QStringLiteral("import_%1_%2").arg(round).arg(i));
            rows.push_back(std::move(row));
        }
        ++round;
        state.ResumeTiming();
        LogbookStore::insertImportedRows(*db, QStringLiteral("pilot"), rows, 0);
    }
}
BENCHMARK(BM_ImportStore10k)->Unit(benchmark::kMillisecond)->Iterations(3);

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
