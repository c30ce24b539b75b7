// The data management screen and the plates installer on the UI thread's terms:
// - a progress report re-renders the screen with 56 states in its plates list, then either
//   repaints all of it or lets Qt repaint what the report changed, as the application does;
// - a 60 MB bundle of 3,000 PDFs is installed while a 1 ms heartbeat on the UI thread records the
//   longest gap between its ticks (a stall).

#include "core/utils/clock.h"
#include "data/plates/plates_download_service.h"
#include "data/plates/plates_local_data_source_impl.h"
#include "presentation/downloads/data_management_screen.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

using namespace qm;

constexpr int kBenchStates = 56;
constexpr int kBenchPdfs = 3000;
constexpr int kBenchPdfBytes = 20 * 1024; // 3,000 × 20 KiB ≈ 60 MB

DataState benchScreenState()
{
    DataState s;
    s.status = DataStatus::downloading;
    s.currentDownload = DownloadType::platesState;
    s.currentDownloadState = QStringLiteral("S07");
    s.downloadStatus = QStringLiteral("Downloading...");
    PlatesManifest manifest;
    manifest.version = QStringLiteral("2502");
    for (int i = 0; i < kBenchStates; ++i) {
        PlatesBundleInfo info;
        info.state = QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0'));
        info.filename = info.state + QStringLiteral(".zip");
        info.sizeBytes = (10 + i) * 1024LL * 1024;
        info.sha256 = QStringLiteral("sha") + info.state;
        info.airportCount = 30 + i;
        info.plateCount = 200 + 7 * i;
        manifest.bundles.emplace_back(info.state, info);
        if (i % 3 == 0) {
            PlateStateBundle b;
            b.state = info.state;
            b.version = QStringLiteral("2501");
            b.checksum = i % 2 ? info.sha256 : QStringLiteral("old");
            s.downloadedPlateBundles.push_back(b);
        }
    }
    s.latestPlatesManifest = manifest;
    s.downloadQueue = {QueuedDownload{QStringLiteral("1"), DownloadType::terrainData, std::nullopt, {}}};
    return s;
}

// Shows a top-level widget and waits until its window is exposed: before that Qt paints nothing.
bool benchShowExposed(QWidget& widget)
{
    widget.show();
    QElapsedTimer waited;
    waited.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed() && widget.testAttribute(Qt::WA_Mapped)) && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

// Counts the paint events a widget receives.
class BenchPaintCounter : public QObject {
public:
    int paints = 0;
    qint64 paintedPixels = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                paintedPixels += static_cast<qint64>(r.width()) * r.height();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The whole screen painted again after each report: every card, all 56 state rows.
void BM_DataScreenProgressRepaint56States(benchmark::State& state)
{
    DataManagementScreen screen;
    screen.resize(1280, 4000); // every card laid out and painted
    DataState s = benchScreenState();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    screen.render(s, now);
    if (!benchShowExposed(screen)) {
        state.SkipWithError("the screen's window was never exposed");
        return;
    }
    BenchPaintCounter screenPaints;
    screen.installEventFilter(&screenPaints);
    int step = 0;
    for (auto _ : state) {
        s.downloadProgress = (++step % 1000) / 1000.0;
        screen.render(s, now);
        screen.repaint();
    }
    if (screenPaints.paints < static_cast<int>(state.iterations())) {
        state.SkipWithError("the screen was not painted on every report");
        return;
    }
    state.counters["states"] = kBenchStates;
}
BENCHMARK(BM_DataScreenProgressRepaint56States)->Unit(benchmark::kMillisecond);

// What a progress report costs the UI thread as the application sees it: the state rendered,
// then the layout and the repaint Qt does for what the report changed. Refuses to report when
// the progress bar was not painted again each time.
void BM_DataScreenProgressTick56States(benchmark::State& state)
{
    DataManagementScreen screen;
    screen.resize(1280, 4000); // every card laid out, so a tick that moved them would show
    DataState s = benchScreenState();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    screen.render(s, now);
    if (!benchShowExposed(screen)) {
        state.SkipWithError("the screen's window was never exposed");
        return;
    }
    auto* bar = screen.findChild<QProgressBar*>(QStringLiteral("data_status_progress"));
    if (!bar || !bar->isVisible()) {
        state.SkipWithError("no progress bar on screen");
        return;
    }
    BenchPaintCounter barPaints;
    bar->installEventFilter(&barPaints);
    BenchPaintCounter screenPaints;
    screen.installEventFilter(&screenPaints);
    int step = 0;
    for (auto _ : state) {
        // Five percent per report: the bar skips repaints that would move it less than a chunk,
        // and each report here must change what it shows.
        s.downloadProgress = (++step % 20) / 20.0;
        screen.render(s, now);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    if (barPaints.paints < static_cast<int>(state.iterations())) {
        state.SkipWithError("the progress bar was not painted on every report");
        return;
    }
    state.counters["states"] = kBenchStates;
    state.counters["bar_paints_per_tick"] = static_cast<double>(barPaints.paints) / static_cast<double>(state.iterations());
    state.counters["screen_px_per_tick"] = static_cast<double>(screenPaints.paintedPixels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DataScreenProgressTick56States)->Unit(benchmark::kMillisecond);

struct BenchBundle {
    QString zipPath;
    QString sha256;
    qint64 bytes = 0;
};

// A bundle of incompressible PDFs (stored, as plate PDFs barely compress) with its index, built
// once per machine in the temporary folder.
BenchBundle benchBundle()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("quillmarsh_bench_plates"));
    QDir().mkpath(folder);
    BenchBundle out;
    out.zipPath = QDir(folder).filePath(QStringLiteral("CA_plates_60mb.zip"));
    if (!QFileInfo::exists(out.zipPath)) {
        const QString tmp = out.zipPath + QStringLiteral(".tmp");
        QuaZip zip(tmp);
        zip.open(QuaZip::mdCreate);
        QByteArray index = "{\"airports\":{";
        quint64 seed = 0x9E3779B97F4A7C15ULL;
        const int airports = kBenchPdfs / 10;
        for (int a = 0; a < airports; ++a) {
            const QString airport = QStringLiteral("K%1").arg(a, 3, 10, QLatin1Char('0'));
            index += (a ? "," : "") + QByteArray("\"") + airport.toLatin1() + "\":{\"plates\":[";
            for (int p = 0; p < 10; ++p) {
                const QString pdf = QStringLiteral("p%1.pdf").arg(p);
                index += (p ? "," : "") + QByteArray("{\"id\":\"") + airport.toLatin1() + "-" + QByteArray::number(p) +
                         "\",\"name\":\"RNAV " + QByteArray::number(p) + "\",\"type\":\"APPROACH\",\"pdf_name\":\"" + pdf.toLatin1() + "\"}";
                QByteArray bytes(kBenchPdfBytes, Qt::Uninitialized);
                auto* words = reinterpret_cast<quint64*>(bytes.data());
                for (int i = 0; i < kBenchPdfBytes / 8; ++i) {
                    seed ^= seed << 13;
                    seed ^= seed >> 7;
                    seed ^= seed << 17;
                    words[i] = seed;
                }
                QuaZipFile file(&zip);
                file.open(QIODevice::WriteOnly, QuaZipNewInfo(airport + QLatin1Char('/') + pdf), nullptr, 0, 0, 0);
                file.write(bytes);
                file.close();
            }
            index += "]}";
        }
        index += "}}";
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("index.json")));
        file.write(index);
        file.close();
        zip.close();
        QFile::rename(tmp, out.zipPath);
    }
    QFile zip(out.zipPath);
    zip.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&zip);
    out.sha256 = QString::fromLatin1(hash.result().toHex());
    out.bytes = zip.size();
    return out;
}

QCoro::Task<void> benchInstall(PlatesDownloadService* service, PlatesManifest manifest, QString zip, bool* ok, bool* done, double* last)
{
    auto installing = service->extractZipBundle(std::move(manifest), QStringLiteral("CA"), std::move(zip), [ok, last](const PlateDownloadProgress& p) {
        *last = p.progress;
        if (p.isComplete) {
            *ok = true;
        }
        return true;
    });
    co_await std::move(installing);
    *done = true;
}

void BM_PlatesBundleInstall60MB(benchmark::State& state)
{
    const BenchBundle bundle = benchBundle();
    QTemporaryDir root;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A folder of its own per run: the plates index keeps its connection for the process, so
        // a file deleted under it could not be written again.
        const QString folder = QDir(root.path()).filePath(QStringLiteral("run%1").arg(++run));
        QDir().mkpath(folder);
        const QString zip = QDir(folder).filePath(QStringLiteral("CA_plates.zip"));
        QFile::copy(bundle.zipPath, zip);
        SystemClock clock;
        PlatesDownloadService service(QStringLiteral("http://127.0.0.1:9"), folder, std::make_unique<PlatesLocalDataSourceImpl>(folder), clock);
        PlatesManifest manifest;
        manifest.version = QStringLiteral("2502");
        PlatesBundleInfo info;
        info.state = QStringLiteral("CA");
        info.filename = QStringLiteral("CA_plates.zip");
        info.sizeBytes = bundle.bytes;
        info.sha256 = bundle.sha256;
        info.plateCount = kBenchPdfs;
        manifest.bundles.emplace_back(info.state, info);

        qint64 maxGapNs = 0;
        QElapsedTimer beat;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        double last = 0.0;
        double gapAt = 0.0;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (beat.nsecsElapsed() > maxGapNs) {
                maxGapNs = beat.nsecsElapsed();
                gapAt = last;
            }
            beat.restart();
        });
        bool ok = false;
        bool done = false;
        state.ResumeTiming();
        beat.start();
        heartbeat.start();
        benchInstall(&service, manifest, zip, &ok, &done, &last);
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        heartbeat.stop();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("install failed");
            break;
        }
        state.counters["max_ui_gap_ms"] = std::max(state.counters["max_ui_gap_ms"].value, static_cast<double>(maxGapNs) / 1e6);
        state.counters["zip_MB"] = static_cast<double>(bundle.bytes) / (1024.0 * 1024.0);
        // The phase the longest gap ended in: 0.65 checking and unpacking, 0.9 the index rows.
        state.counters["gap_at_progress"] = gapAt;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlatesBundleInstall60MB)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
