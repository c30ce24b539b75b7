// The ink pad at 2,000 committed strokes of 50 points on a 1920×1080 window: one pointer move of
// a stroke in progress to its repaint, and the UI thread's part of an autosave.
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/pads/scratchpad_pads_repository.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/network/host_resolver.h"
#include "platform/network/network_interface_monitor.h"
#include "presentation/pads/ink_canvas.h"
#include "presentation/pads/ink_pad_screen.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

using namespace qm;

class InkBenchNoInterfaces : public NetworkInterfaceMonitor {
public:
    QList<NetworkInterfaceKind> currentInterfaces() override { return {}; }
};

class InkBenchNoResolver : public HostResolver {
public:
    QCoro::Task<QList<QHostAddress>> lookup(const QString&) override { co_return QList<QHostAddress>{}; }
};

// QCoro::waitFor needs a default-constructible result; Result has none.
template <typename T>
T inkBenchRun(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto wrap = [&]() -> QCoro::Task<void> { out.emplace(co_await std::move(task)); };
    QCoro::Task<void> running = wrap();
    QCoro::waitFor(std::move(running));
    return std::move(*out);
}

std::vector<InkStroke> inkBenchStrokes(int count, int points)
{
    std::vector<InkStroke> strokes;
    strokes.reserve(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        InkStroke stroke;
        stroke.colour = s % 2;
        stroke.width = s % 3 ? InkStroke::thinWidth : InkStroke::thickWidth;
        const double x0 = (s % 40) / 40.0;
        const double y0 = (s / 40) / 50.0;
        for (int p = 0; p < points; ++p) {
            stroke.points.push_back({std::min(1.0, x0 + p * 0.0005), std::min(1.0, y0 + 0.01 * std::sin(p / 5.0))});
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

// A signed-in cache in a temporary folder with one CRAFT pad of 2,000 strokes, and its editor in
// a 1920×1080 window; offline, on a manual clock, so no timer fires by itself.
struct InkBenchRig {
    QTemporaryDir dir;
    ManualClock clock;
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<InkBenchNoInterfaces>(),
                                     std::make_unique<InkBenchNoResolver>(), clock};
    UserDataCache cache{dir.path(), clock};
    SyncService sync{cache, connectivity, convex, clock};
    std::unique_ptr<InkPadScreen> screen;

    InkBenchRig()
    {
        cache.setCurrentUser(QStringLiteral("pilot"));
        ScratchpadPadsRepository repository(convex, cache, sync, clock);
        const QString content = encodeStrokes(inkBenchStrokes(2000, 50), {}, std::nullopt);
        const Result<QString> id = inkBenchRun(repository.createPad(QStringLiteral("CRAFT Clearance"), PadTemplate::craft, content));
        const Result<ScratchpadPad> pad = inkBenchRun(repository.getPad(id.value()));
        screen = std::make_unique<InkPadScreen>(pad.value(), repository, clock);
        screen->resize(1920, 1080);
        screen->show();
        for (int i = 0; i < 20 && screen->strokes().size() < 2000; ++i) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
    }
    ~InkBenchRig() { screen.reset(); }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        InkCanvas* canvas = screen->canvas();
        QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    }
};

void BM_InkPointerMoveRepaint(benchmark::State& state)
{
    InkBenchRig rig;
    if (rig.screen->strokes().size() != 2000) {
        state.SkipWithError("the pad did not load");
        return;
    }
    const QSizeF size(rig.screen->canvas()->size());
    int step = 0;
    rig.mouse(QEvent::MouseButtonPress, QPointF(size.width() * 0.3, size.height() * 0.5), Qt::LeftButton);
    QApplication::processEvents();
    for (auto _ : state) {
        // A stroke of 50 points, as the committed ones; a new one is started outside the timing.
        if (++step % 50 == 0) {
            state.PauseTiming();
            rig.mouse(QEvent::MouseButtonRelease, QPointF(size.width() * 0.3, size.height() * 0.5), Qt::NoButton);
            rig.screen->undo();
            rig.mouse(QEvent::MouseButtonPress, QPointF(size.width() * 0.3, size.height() * 0.5), Qt::LeftButton);
            QApplication::processEvents();
            state.ResumeTiming();
        }
        const QPointF at(size.width() * (0.3 + (step % 50) * 0.004), size.height() * (0.5 + 0.05 * std::sin(step / 4.0)));
        rig.mouse(QEvent::MouseMove, at, Qt::LeftButton);
        // The repaint the move asked for, as the next frame would run it.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InkPointerMoveRepaint)->Unit(benchmark::kMillisecond);

// A finished stroke (outside the timing), then the save the autosave timer would start.
void BM_InkAutosaveUiThread(benchmark::State& state)
{
    InkBenchRig rig;
    if (rig.screen->strokes().size() != 2000) {
        state.SkipWithError("the pad did not load");
        return;
    }
    const QSizeF size(rig.screen->canvas()->size());
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double y = size.height() * (0.2 + (step++ % 10) * 0.05);
        rig.mouse(QEvent::MouseButtonPress, QPointF(size.width() * 0.2, y), Qt::LeftButton);
        rig.mouse(QEvent::MouseMove, QPointF(size.width() * 0.4, y), Qt::LeftButton);
        rig.mouse(QEvent::MouseButtonRelease, QPointF(size.width() * 0.4, y), Qt::NoButton);
        QApplication::processEvents();
        state.ResumeTiming();
        rig.clock.advance(InkPadScreen::kAutosaveDelayMs);
        // Runs the save as far as it goes on the UI thread.
        QApplication::processEvents();
        state.PauseTiming();
        for (int i = 0; i < 50 && rig.screen->isSaving(); ++i) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        rig.screen->undo();
        rig.screen->flush();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InkAutosaveUiThread)->Unit(benchmark::kMillisecond);

} // namespace
