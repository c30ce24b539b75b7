// Plates: rasterising a plate-like letter page to 2048 px on its long side (through the helper
// processes the program runs, and in process as on a two-core machine), the same page at the
// viewer's sizes through as many helpers as each machine size gets, the viewer's frame while
// panning at 4x from cached renders, how long the page takes to be sharp again after a zoom
// settles, and how long a plate takes to be readable and sharp when it is opened for the first
// time and again, also after its airport's plates list was shown for a while (the likely plates
// drawn ahead meanwhile) or in an earlier session, with the longest stall of the event loop while
// they are drawn.
#include "data/plates/pdf_render_workers.h"
#include "data/plates/plate_picture_cache.h"
#include "data/plates/plate_picture_store.h"
#include "presentation/plates/pdf_page_view.h"
#include "presentation/plates/plate_prerenderer.h"
#include "support/plate_like_pdf_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace qm {
namespace {

// Turns the event loop as the program's does, asleep between events (a loop spinning instead
// would take one of a small machine's cores from the helpers), with a tick every millisecond to
// look at done; false after timeoutMs.
bool platesBenchWait(const std::function<bool()>& done, int timeoutMs = 20'000)
{
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The helpers the program would run on a machine of that many cores (this one's by default),
// started once for every benchmark.
PdfRenderWorkers& platesBenchWorkers(int cores = QThread::idealThreadCount())
{
    static std::map<int, std::unique_ptr<PdfRenderWorkers>> workers;
    std::unique_ptr<PdfRenderWorkers>& slot = workers[cores];
    if (!slot) {
        slot = std::make_unique<PdfRenderWorkers>(QStringLiteral(QM_PDF_RENDER_HELPER), PdfRenderWorkers::processesFor(cores));
    }
    return *slot;
}

QImage platesBenchRender(const QString& path, QSize size, PdfRenderWorkers& workers = platesBenchWorkers())
{
    std::optional<QImage> image;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            image = co_await workers.render(path, 0, size, QRect(QPoint(0, 0), size));
        } catch (const std::exception&) {
        }
        done = true;
    };
    auto task = run();
    platesBenchWait([&done] { return done; });
    return image.value_or(QImage());
}

// The helpers are started by the first render, before the timed ones. They keep nothing of a file
// between renders (every band opens it and parses the page again), so each timed render of the
// same file costs what the first render of a new one does.
void BM_PlateRasterise2048(benchmark::State& state)
{
    const QString path = bench::plateLikePdfFile();
    const QSize size(int(2048 * 612.0 / 792.0), 2048);
    if (platesBenchRender(path, size).isNull()) {
        state.SkipWithError("the page could not be drawn");
        return;
    }
    for (auto _ : state) {
        QImage image = platesBenchRender(path, size);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("letter page, 3000 strokes, 400 text runs, %1 helpers").arg(platesBenchWorkers().liveProcesses()).toStdString());
}
BENCHMARK(BM_PlateRasterise2048)->Unit(benchmark::kMillisecond);

void BM_PlateRasterise2048InProcess(benchmark::State& state)
{
    const QString path = bench::plateLikePdfFile();
    const QSize size(int(2048 * 612.0 / 792.0), 2048);
    for (auto _ : state) {
        QImage image = PdfPageView::renderRegion(path, 0, size, QRect(QPoint(0, 0), size));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("letter page, 3000 strokes, 400 text runs");
}
BENCHMARK(BM_PlateRasterise2048InProcess)->Unit(benchmark::kMillisecond);

void BM_PlateViewerPanFrameAt4x(benchmark::State& state)
{
    PdfPageView view;
    view.resize(1920, 1080);
    view.setRenderWorkers(&platesBenchWorkers());
    view.setDocument(bench::plateLikePdfFile());
    view.show();
    if (!platesBenchWait([&view] { return view.hasPageImage(); })) {
        state.SkipWithError("the page did not load");
        return;
    }
    view.zoomAbout(4.0, QPointF(960, 540));
    if (!platesBenchWait([&view] { return view.isSharp(); })) {
        state.SkipWithError("the page did not become sharp");
        return;
    }
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Small drags back and forth inside the sharp render's margin.
        view.panBy(QPointF((step % 2 == 0) ? 24 : -24, (step % 4 < 2) ? 12 : -12));
        ++step;
        QPainter painter(&frame);
        view.paintFrame(painter);
    }
    state.SetLabel(view.isSharp() ? "sharp render" : "whole-page render");
}
BENCHMARK(BM_PlateViewerPanFrameAt4x)->Unit(benchmark::kMillisecond);

void BM_PlateViewerSharpAfterZoom(benchmark::State& state)
{
    PdfPageView view;
    view.resize(1920, 1080);
    view.setRenderWorkers(&platesBenchWorkers());
    view.setDocument(bench::plateLikePdfFile());
    view.show();
    if (!platesBenchWait([&view] { return view.hasPageImage(); })) {
        state.SkipWithError("the page did not load");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        view.resetView();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        // A zoom that settles now; the time counts from the settle (the view waits kSettleMs).
        view.zoomAbout(round % 2 == 0 ? 4.0 : 3.0, QPointF(700 + 50 * (round % 5), 500));
        ++round;
        timer.start();
        if (!platesBenchWait([&view] { return view.isSharp(); })) {
            state.SkipWithError("the page did not become sharp");
            return;
        }
        state.SetIterationTime(std::max(0.0, (timer.nsecsElapsed() / 1e9) - PdfPageView::kSettleMs / 1000.0));
    }
}
BENCHMARK(BM_PlateViewerSharpAfterZoom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The page at the viewer's sizes (half the view's height, the 1920 x 1080 view's own fit and the
// whole-page render's 2,400 px) through the helpers a machine of that many cores runs: the bands
// each pay the page's parse, so the time falls less than the helpers rise. Args: cores, long side.
void BM_PlateRasteriseForCores(benchmark::State& state)
{
    const QString path = bench::plateLikePdfFile();
    const int cores = int(state.range(0));
    const int longSide = int(state.range(1));
    const QSize size(int(longSide * 612.0 / 792.0), longSide);
    PdfRenderWorkers& workers = platesBenchWorkers(cores);
    if (platesBenchRender(path, size, workers).isNull()) {
        state.SkipWithError("the page could not be drawn");
        return;
    }
    for (auto _ : state) {
        QImage image = platesBenchRender(path, size, workers);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("%1 helpers").arg(workers.liveProcesses()).toStdString());
}
BENCHMARK(BM_PlateRasteriseForCores)
    ->ArgsProduct({{1, 2, 4, 9}, {540, 1080, 2400}})
    ->ArgNames({"cores", "long_side"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// Copies of the plate-like page under paths of their own: each open is a plate the viewer has not
// drawn before.
QStringList platesBenchFreshCopies(int count)
{
    static QTemporaryDir dir;
    static int made = 0;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("plate_%1.pdf").arg(made++));
        QFile::copy(bench::plateLikePdfFile(), path);
        paths << path;
    }
    return paths;
}

// Opens `path` in a 1920 x 1080 view through `workers` and adds the milliseconds until it is
// readable, until it is sharp (drawn at the view's own pixels) and until the whole-page render the
// zoom's frames are drawn from is there; false (the state told why) when one never comes.
bool platesBenchOpenTimed(benchmark::State& state, PdfRenderWorkers& workers, const QString& path, std::vector<double>& readable,
                          std::vector<double>& sharp, std::vector<double>& whole)
{
    PdfPageView view;
    view.resize(1920, 1080);
    view.setRenderWorkers(&workers);
    view.show();
    QElapsedTimer timer;
    timer.start();
    view.setDocument(path);
    if (!platesBenchWait([&view] { return view.hasPageImage(); })) {
        state.SkipWithError("the page did not load");
        return false;
    }
    readable.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (!platesBenchWait([&view] { return view.isSharp(); })) {
        state.SkipWithError("the page did not become sharp");
        return false;
    }
    sharp.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (!platesBenchWait([&view] { return view.hasWholePage(); })) {
        state.SkipWithError("the whole page was not drawn");
        return false;
    }
    whole.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    return true;
}

// The median, p99 and max of the times as the state's counters `name`_med_ms and so on.
void platesBenchReport(benchmark::State& state, std::vector<double> times, const std::string& name)
{
    std::sort(times.begin(), times.end());
    state.counters[name + "_med_ms"] = times[times.size() / 2];
    state.counters[name + "_p99_ms"] = times[std::min(times.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(times.size())))];
    state.counters[name + "_max_ms"] = times.back();
}

// A plate opened in a 1920 x 1080 view, from setDocument: when it is first readable (a render
// of the page shown), when it is sharp (drawn at the view's own pixels) and when the whole-page
// render the zoom draws from is there, through the helpers a machine of arg 0's cores runs (1: in
// process). Arg 1: 0, a plate never drawn
// before; 1, the plate opened again (the pictures kept from its last opening); 2, the plate drawn
// in an earlier session (the pictures in memory gone, those on disk kept; the files in the
// system's file cache). Reports the median, p99 and max of each in milliseconds.
void BM_PlateOpenReadableThenSharp(benchmark::State& state)
{
    const int cores = int(state.range(0));
    const bool earlierSession = state.range(1) == 2;
    const bool again = state.range(1) >= 1;
    QTemporaryDir storeFolder;
    if (earlierSession) {
        PlatePictureStore::openShared(storeFolder.path());
    }
    struct Closed {
        ~Closed() { PlatePictureStore::closeShared(); }
    } closed;
    PdfRenderWorkers& workers = platesBenchWorkers(cores);
    std::vector<double> readable;
    std::vector<double> sharp;
    std::vector<double> whole;
    // Started before the timed opens.
    platesBenchRender(bench::plateLikePdfFile(), QSize(64, 83), workers);
    const QStringList fresh = platesBenchFreshCopies(int(state.max_iterations));
    int round = 0;
    for (auto _ : state) {
        const QString path = again ? bench::plateLikePdfFile() : fresh[round % fresh.size()];
        ++round;
        if (again && round == 1) {
            // The opening before, whose pictures the timed ones find (drawn, not found in memory).
            PlatePictureCache::shared().clear();
            PdfPageView first;
            first.resize(1920, 1080);
            first.setRenderWorkers(&workers);
            first.show();
            first.setDocument(path);
            platesBenchWait([&first] { return first.isSharp() && first.hasWholePage(); });
            // Its pictures reach the disk.
            QThreadPool::globalInstance()->waitForDone();
        }
        if (earlierSession) {
            PlatePictureCache::shared().clear();
        }
        if (!platesBenchOpenTimed(state, workers, path, readable, sharp, whole)) {
            return;
        }
    }
    const auto report = [&state](std::vector<double> v, const std::string& name) { platesBenchReport(state, std::move(v), name); };
    report(readable, "readable");
    report(sharp, "sharp");
    report(whole, "whole");
    state.SetLabel(QStringLiteral("%1 helpers, %2")
                       .arg(workers.liveProcesses())
                       .arg(earlierSession ? "drawn in an earlier session" : again ? "opened again" : "first opening")
                       .toStdString());
}
BENCHMARK(BM_PlateOpenReadableThenSharp)
    ->ArgsProduct({{1, 2, 8, 9}, {0, 1, 2}})
    ->ArgNames({"cores", "again"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

// The background helpers a machine of that many cores runs, started once.
PdfRenderWorkers& platesBenchBackground(int cores)
{
    static std::map<int, std::unique_ptr<PdfRenderWorkers>> workers;
    std::unique_ptr<PdfRenderWorkers>& slot = workers[cores];
    if (!slot) {
        slot = std::make_unique<PdfRenderWorkers>(QStringLiteral(QM_PDF_RENDER_HELPER), PdfRenderWorkers::backgroundProcessesFor(cores),
                                                  nullptr, PdfRenderWorkers::Role::Background);
    }
    return *slot;
}

// The airport diagram opened in a 1920 x 1080 view after its airport's plates list (the diagram
// and two approaches, never drawn before) was shown for arg 1's milliseconds while the likely
// plates were drawn ahead (arg 2 = 1; 0: nothing drawn ahead, as before), through the helpers a
// machine of arg 0's cores runs. Reports readable, sharp and whole as BM_PlateOpenReadableThenSharp
// does, and the event loop's turns while the list is shown (the longest wait between two turns,
// the median and the 99th percentile): with arg 2 = 0 what the machine's other work costs alone.
// Arg 3: the plate opened, 0 the diagram, 2 the second approach (not drawn ahead yet at 500 ms:
// it must not wait behind the pictures being drawn ahead).
void BM_PlateOpenAfterListShown(benchmark::State& state)
{
    const int cores = int(state.range(0));
    const int shownMs = int(state.range(1));
    const bool ahead = state.range(2) == 1;
    const int opened = int(state.range(3));
    PdfRenderWorkers& workers = platesBenchWorkers(cores);
    PdfRenderWorkers& background = platesBenchBackground(cores);
    platesBenchRender(bench::plateLikePdfFile(), QSize(64, 83), workers);
    platesBenchRender(bench::plateLikePdfFile(), QSize(64, 83), background);
    std::vector<double> readable;
    std::vector<double> sharp;
    std::vector<double> whole;
    std::vector<double> turns;
    for (auto _ : state) {
        const QStringList paths = platesBenchFreshCopies(3);
        std::vector<Plate> plates(3);
        for (int i = 0; i < 3; ++i) {
            plates[size_t(i)].id = paths[i];
            plates[size_t(i)].type = i == 0 ? PlateType::airportDiagram : PlateType::approach;
            plates[size_t(i)].pdfPath = paths[i];
        }
        PlatePrerenderer prerender(ahead ? &background : nullptr);
        prerender.setViewSize(QSize(1920, 1080), 1.0);
        prerender.start(plates);
        QElapsedTimer shown;
        shown.start();
        qint64 last = shown.nsecsElapsed();
        // A turn at least every millisecond, asleep between events as platesBenchWait's.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(1);
        while (shown.elapsed() < shownMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            const qint64 now = shown.nsecsElapsed();
            turns.push_back(double(now - last) / 1e6);
            last = now;
        }
        // The pilot opens a plate.
        prerender.stop();
        if (!platesBenchOpenTimed(state, workers, paths[opened], readable, sharp, whole)) {
            return;
        }
        // The picture still being drawn ahead ends before the next opening.
        platesBenchWait([&prerender] { return prerender.isIdle(); });
    }
    const auto report = [&state](std::vector<double> v, const std::string& name) { platesBenchReport(state, std::move(v), name); };
    report(readable, "readable");
    report(sharp, "sharp");
    report(whole, "whole");
    report(turns, "loop_turn");
    state.SetLabel(QStringLiteral("%1 + %2 background helpers, list shown %3 ms, %4 opened")
                       .arg(workers.liveProcesses())
                       .arg(ahead ? background.liveProcesses() : 0)
                       .arg(shownMs)
                       .arg(opened == 0 ? "diagram" : "second approach")
                       .toStdString());
}
BENCHMARK(BM_PlateOpenAfterListShown)
    ->ArgsProduct({{2, 8, 9}, {500, 1000}, {0, 1}, {0}})
    ->Args({2, 500, 1, 2})
    ->Args({8, 500, 1, 2})
    ->Args({9, 500, 1, 2})
    ->ArgNames({"cores", "list_ms", "ahead", "opens"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

} // namespace
} // namespace qm
