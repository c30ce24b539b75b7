// The logbook's UI-thread work at 10,000 entries: scrolling the flights list at 1920×1080, a
// search keystroke to the new list, an unchanged 3 s poll (its cache side, with and without the
// backend's refresh, and as the holder and the tabs see it), the import (its CPU side and the
// worker's store) and building the export's bytes.
#include "data/logbook/logbook_csv_exporter.h"
#include "data/logbook/logbook_duplicate_key.h"
#include "domain/logbook/logbook_csv_parser.h"
#include "data/logbook/logbook_import_store.h"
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
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>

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

// The longest the UI thread went without running its event loop while work was awaited: a timer
// that should fire every millisecond records the widest gap between its ticks.
struct UiStallProbe {
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = 0;
    qint64 longestNs = 0;

    UiStallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        clock.start();
        timer.start();
    }
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        longestNs = std::max(longestNs, now - last);
        last = now;
    }
    void restart()
    {
        last = clock.nsecsElapsed();
    }
    double longestMs() const { return static_cast<double>(longestNs) / 1e6; }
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
// written; a worker compares), then the revision check. The time is the whole refresh; the
// counter is what the UI thread felt of it.
void BM_UnchangedPollWithRefresh(benchmark::State& state)
{
    LogbookCacheBenchRig rig;
    std::optional<LogbookSnapshot> first = QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(std::nullopt));
    const LogbookRevisionMark mark = first->mark;
    UiStallProbe probe;
    for (auto _ : state) {
        probe.restart();
        QCoro::waitFor(rig.cache.cacheLogbookEntries(rig.documents));
        if (QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(mark))) {
            state.SkipWithError("an unchanged refresh changed the cache");
        }
        probe.tick();
    }
    state.counters["longest_ui_stall_ms"] = probe.longestMs();
}
BENCHMARK(BM_UnchangedPollWithRefresh)->Unit(benchmark::kMillisecond);

// A poll after a change: the read and parse of 10,000 rows, on a worker.
void BM_ChangedPollRead(benchmark::State& state)
{
    LogbookCacheBenchRig rig;
    UiStallProbe probe;
    for (auto _ : state) {
        probe.restart();
        benchmark::DoNotOptimize(QCoro::waitFor(rig.cache.getMergedLogbookEntriesIfChanged(std::nullopt)));
        probe.tick();
    }
    state.counters["longest_ui_stall_ms"] = probe.longestMs();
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
            keys.insert(LogbookDuplicateKey::of(e.date, e.aircraftTailNumber, e.departure, e.destination, e.totalTime));
        }
        std::vector<QByteArray> rows;
        for (const ImportedFlight& f : flights) {
            const QString key = LogbookDuplicateKey::of(f.date, f.aircraftTailNumber, f.departure, f.destination, f.totalTime);
            if (!keys.contains(key)) {
                keys.insert(key);
                rows.push_back(LogbookImportStore::rowText(f, QStringLiteral("import_x"), 0));
            }
        }
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_ImportScanAndRows)->Unit(benchmark::kMillisecond);

// A whole 10,000-flight CSV import into a logbook already holding 10,000 entries, as the worker
// does it on its own connection: parse, the keys of the stored entries, each new flight's key
// and row, then the store and queue in one transaction. Reported per import with median, p99
// and max over the repetitions.
void BM_ImportEndToEnd10k(benchmark::State& state)
{
    LogbookCacheBenchRig rig;
    QCoro::waitFor(rig.cache.database());
    std::vector<LogbookEntry> older = benchLogbookEntries(10'000);
    for (LogbookEntry& e : older) {
        e.date = e.date.addYears(-30);
    }
    const QString csv = LogbookCsvExporter::buildCsv(older);
    std::unique_ptr<Database> db = Database::open(rig.cache.databasePath());
    int round = 0;
    for (auto _ : state) {
        LogbookImportResult parsed = LogbookCsvParser::parse(csv);
        // Each round's flights are new to the store, as a fresh import's would be.
        for (ImportedFlight& f : parsed.flights) {
            f.date = f.date.addDays(round);
        }
        const LogbookImportOutcome outcome = LogbookImportStore::store(*db, QStringLiteral("pilot"), 0, parsed.flights);
        ++round;
        state.PauseTiming();
        // Back to the 10,000 stored entries, so that every round imports into the same logbook.
        db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE sync_state = 'pending'"));
        db->execute(QStringLiteral("DELETE FROM sync_queue"));
        state.ResumeTiming();
        if (outcome.imported != 10'000) {
            state.SkipWithError("not every flight was stored");
        }
    }
}
BENCHMARK(BM_ImportEndToEnd10k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(s.size())))];
    })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

void BM_ExportBytes(benchmark::State& state)
{
    const std::vector<LogbookEntry> entries = benchLogbookEntries(10'000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogbookCsvExporter::buildCsv(entries).toUtf8());
    }
}
BENCHMARK(BM_ExportBytes)->Unit(benchmark::kMillisecond);

} // namespace
