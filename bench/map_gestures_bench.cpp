// Every frame of the four gestures a pilot makes on the moving map, with the full real layer
// stack at 1920 x 1080 (support/map_stack_scene.h: chart, weather radar, airspace, TFRs, SIGMETs,
// METARs, user waypoints, breadcrumbs, traffic updated ten times a second, the route, the own
// ship). Frames are paced at 60 a second, as the display paces them: the UI thread's idle time
// between frames is when pictures made on workers are swapped in. Each gesture reports its median,
// 99th percentile and slowest frame and prints its goal line (99th percentile at most 8 ms, no
// frame over 16 ms); a gesture over its goal stops with an error and the program exits with 1.
// The timed frame is the shown view's own paint event, drawn at once (QWidget::repaint) onto its
// window as the app draws it: the update the move asks for then finds nothing left to paint, so
// each frame is painted once.
// QT_SCALE_FACTOR=1.25 runs it at a fractional display scale (125 %, common on laptops): the
// same 1920 x 1080 device pixels, the view 1536 x 864.
#include "platform/map/map_view.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_painter.h"
#include "platform/map/turning_composite.h"
#include "platform/map/turned_sprites.h"
#include "support/map_stack_scene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

using namespace qm;

constexpr int kGestureFrames = 600;
constexpr double kGoalP99Ms = 8.0;
constexpr double kGoalMaxMs = 16.0;
constexpr qint64 kFrameNs = 16'666'667;

enum class Gesture { pan, pinch, fling, trackUpTurn, standardRateTurn };

const char* gestureName(Gesture g)
{
    switch (g) {
    case Gesture::pan:
        return "pan";
    case Gesture::pinch:
        return "pinch";
    case Gesture::fling:
        return "fling";
    case Gesture::trackUpTurn:
        return "track-up turn";
    case Gesture::standardRateTurn:
        return "standard turn";
    }
    return "";
}

// Moves the camera for frame `step` of the gesture, from the camera it started at.
void moveFor(Gesture gesture, MapView& view, const MapCamera& start, int step)
{
    switch (gesture) {
    case Gesture::pan: {
        // A finger dragging 4 px a frame, back and forth over 400 px.
        const double offset = 4.0 * std::abs((step % 200) - 100);
        const MapCamera moved = start.panned(QPointF(offset, offset / 2));
        view.move(moved.center(), moved.zoom());
        break;
    }
    case Gesture::pinch: {
        // Two fingers in and out by three quarters of a level around a point off the centre.
        const double zoom = start.zoom() + 0.75 * std::sin(2.0 * std::numbers::pi * step / 240.0);
        const MapCamera moved = start.zoomedAround(QPointF(1200, 400), zoom);
        view.move(moved.center(), moved.zoom());
        break;
    }
    case Gesture::fling: {
        // A flick every two seconds, each the other way: 60 px a frame slowing by 4 % a frame.
        const int flick = step / 120;
        const int t = step % 120;
        const double travelled = 60.0 * (1.0 - std::pow(0.96, t)) / 0.04;
        QPointF at(0, 0);
        for (int i = 0; i < flick; ++i) {
            at += (i % 2 ? -1.0 : 1.0) * QPointF(60.0 * (1.0 - std::pow(0.96, 120)) / 0.04, 0.3 * 60.0 * (1.0 - std::pow(0.96, 120)) / 0.04);
        }
        at += (flick % 2 ? -1.0 : 1.0) * QPointF(travelled, 0.3 * travelled);
        const MapCamera moved = start.panned(at);
        view.move(moved.center(), moved.zoom());
        break;
    }
    case Gesture::trackUpTurn: {
        // Track up through a turn: the map turns half a degree a frame (30 degrees a second, ten
        // times a standard-rate turn) as the aircraft moves on, its first frame 50 degrees and
        // 200 pixels from where the map rested.
        const double t = step % 200;
        const MapCamera moved = start.panned(QPointF(0, 2.0 * std::abs(t - 100)));
        view.move(moved.center(), moved.zoom());
        view.rotate(start.rotation() + 0.5 * std::abs(t - 100));
        break;
    }
    case Gesture::standardRateTurn: {
        // Track up through a standard-rate turn (3 degrees a second), from the bearing the map
        // rests at, as a turn in flight goes: the map follows the aircraft, at 120 kt about 0.13
        // pixels a second at this zoom.
        const MapCamera moved = start.panned(QPointF(0, -0.13 * (step + 1) / 60.0));
        view.move(moved.center(), moved.zoom());
        view.rotate(start.rotation() - 3.0 * (step + 1) / 60.0);
        break;
    }
    }
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

void BM_MapGestureFrames(benchmark::State& state)
{
    const auto gesture = static_cast<Gesture>(state.range(0));
    auto scene = bench::buildMapStackScene(gesture == Gesture::trackUpTurn || gesture == Gesture::standardRateTurn ? 25.0 : 0.0, true);
    MapView& view = *scene->view;
    // Paint events on the view: pictures made on workers ask for more frames (as in the app), but
    // a gesture frame must not be painted a second time by the update its move asked for.
    PaintCounter paints;
    view.installEventFilter(&paints);
    std::vector<std::vector<Traffic>> states;
    for (int i = 0; i < 16; ++i) {
        states.push_back(scene->traffic(i));
    }
    // The map at rest before the gesture, its pictures made, the traffic coming in ten times a
    // second as in flight.
    for (int i = 0; i < 30; ++i) {
        if (i % 6 == 0) {
            scene->inputs.traffic.interpolatedActiveTraffic = states[static_cast<std::size_t>(15 - i / 6)];
            scene->rebuild();
        }
        view.repaint();
        QApplication::processEvents();
        QThread::msleep(16);
    }
    const MapCamera start = *view.camera();
    std::vector<double> frames;
    frames.reserve(kGestureFrames);
    // What each frame did, to name the slowest ones.
    struct FrameNote {
        bool traffic = false;
        bool fromPicture = false;
        bool turnedPicture = false; // from the picture turned to about the map's bearing
        int straightRuns = 0;
    };
    std::vector<FrameNote> notes;
    // QM_GESTURE_FRAMES shortens a gesture (a quick look while working); the goal is for 600.
    const int frameLimit = qEnvironmentVariableIntValue("QM_GESTURE_FRAMES");
    const int turnedSpritesBefore = TurnedSprites::ofThisThread().turnedCount();
    for (auto _ : state) {
        frames.clear();
        notes.clear();
        paints.count = 0;
        for (int step = 0; step < (frameLimit > 0 ? frameLimit : kGestureFrames); ++step) {
            QElapsedTimer pace;
            pace.start();
            if (step % 6 == 0) {
                // A traffic state (ten a second): a new stack, as the screen builds it.
                scene->inputs.traffic.interpolatedActiveTraffic = states[static_cast<std::size_t>(step / 6 % 16)];
                scene->rebuild();
            }
            const int sampledBefore = view.turningComposite().sampledFrames();
            const int turnedBefore = view.turningComposite().turnedPicture().sampledFrames();
            const int straightBefore = view.shapeCache().straightDraws();
            QElapsedTimer timer;
            timer.start();
            moveFor(gesture, view, start, step);
            view.repaint();
            frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            notes.push_back({step % 6 == 0, view.turningComposite().sampledFrames() > sampledBefore,
                view.turningComposite().turnedPicture().sampledFrames() > turnedBefore, view.shapeCache().straightDraws() - straightBefore});
            // The rest of the frame's 16.7 ms: the event loop, as between real frames.
            do {
                QApplication::processEvents(QEventLoop::AllEvents);
                if (pace.nsecsElapsed() < kFrameNs - 1'000'000) {
                    QThread::usleep(500);
                }
            } while (pace.nsecsElapsed() < kFrameNs);
        }
        double total = 0;
        for (double f : frames) {
            total += f;
        }
        state.SetIterationTime(total / 1000.0);
    }
    const double median = percentile(frames, 0.5);
    const double p99 = percentile(frames, 0.99);
    const double worst = *std::max_element(frames.begin(), frames.end());
    const auto over = std::count_if(frames.begin(), frames.end(), [](double f) { return f > kGoalP99Ms; });
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = worst;
    state.counters["over_8ms"] = static_cast<double>(over);
    state.counters["shape_pictures"] = view.shapeCache().renders();
    state.counters["straight_runs"] = view.shapeCache().straightDraws();
    state.counters["turn_pictures"] = view.turningComposite().renders();
    const bool met = p99 <= kGoalP99Ms && worst <= kGoalMaxMs;
    state.counters["paints"] = paints.count;
    state.counters["tile_composites"] = view.tileLoader().painter().compositesMade();
    std::printf("goal %-13s at %3.0f %%: p99 <= %.0f ms, max <= %.0f ms: median %.2f ms, p99 %.2f ms, max %.2f ms: %s"
                " (%td frames over %.0f ms, %d shape pictures, %d tile composites, %d turning pictures made off the frame, %d turned ones for %d frames, %d runs drawn straight, %d paint events for %zu frames)\n",
                gestureName(gesture), 100.0 * view.devicePixelRatioF(), kGoalP99Ms, kGoalMaxMs, median, p99, worst, met ? "met" : "OVER", over, kGoalP99Ms,
                view.shapeCache().renders(),
                view.tileLoader().painter().compositesMade(), view.turningComposite().renders(), view.turningComposite().turnedPicture().renders(),
                view.turningComposite().turnedPicture().sampledFrames(), view.shapeCache().straightDraws(), paints.count, frames.size());
    // The slowest frames, by what they did: a frame that could not draw from the turning picture
    // draws every layer; one with a traffic state draws the new markers.
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const std::size_t named = std::min<std::size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(named), order.end(),
        [&](std::size_t a, std::size_t b) { return frames[a] > frames[b]; });
    std::printf("  slowest %s frames:", gestureName(gesture));
    for (std::size_t i = 0; i < named; ++i) {
        const FrameNote& note = notes[order[i]];
        std::printf(" #%zu %.1f ms (%s%s%s)", order[i], frames[order[i]], note.turnedPicture ? "turned picture" : note.fromPicture ? "picture" : "layers",
            note.traffic ? ", traffic" : "", note.straightRuns > 0 ? ", runs drawn straight" : "");
    }
    // A traffic state comes every sixth frame: 1 % of the frames is a sixth of those frames, so
    // their cost sets the 99th percentile.
    std::vector<double> withTraffic;
    std::vector<double> without;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        (notes[i].traffic ? withTraffic : without).push_back(frames[i]);
    }
    if (!withTraffic.empty() && !without.empty()) {
        std::printf("; median %.1f ms with a traffic state, %.1f ms without", percentile(withTraffic, 0.5), percentile(without, 0.5));
    }
    std::printf("; %d marker pictures turned\n", TurnedSprites::ofThisThread().turnedCount() - turnedSpritesBefore);
    std::fflush(stdout);
    if (!met) {
        state.SkipWithError("a frame over the goal (p99 <= 8 ms, max <= 16 ms)");
    }
}
// Argument: the gesture (0 pan, 1 pinch, 2 fling, 3 track-up turn at 30 degrees a second from a
// jump, 4 a standard-rate track-up turn).
BENCHMARK(BM_MapGestureFrames)->DenseRange(0, 4)->ArgName("gesture")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
