// The moving map's layer stack at 1920 x 1080 (support/map_stack_scene.h, without the full
// stack's weather, METARs, user waypoints and route): steady frames and stack rebuilds.
#include "platform/map/map_view.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_network.h"
#include "platform/map/turning_composite.h"
#include "presentation/map/map_layer_stack.h"
#include "support/map_stack_scene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <random>

namespace {

using namespace qm;

using bench::MapStackScene;

std::unique_ptr<MapStackScene> buildStackScene(double rotation) { return bench::buildMapStackScene(rotation, false); }

enum class StackMotion { panning, turning, turningWithTraffic };

void stackFrame(benchmark::State& state, double rotation, StackMotion motion)
{
    auto scene = buildStackScene(rotation);
    MapView& view = *scene->view;
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    const LatLng start = view.camera()->center();
    int step = 0;
    std::vector<std::vector<Traffic>> states;
    for (int i = 0; motion == StackMotion::turningWithTraffic && i < 16; ++i) {
        states.push_back(scene->traffic(i));
    }
    if (motion == StackMotion::turningWithTraffic) {
        // Traffic has been arriving before the turn starts: its layer is one that changes.
        scene->inputs.traffic.interpolatedActiveTraffic = states.back();
        scene->inputs.camera = view.camera();
        view.setLayers(scene->stack->build(scene->inputs));
        view.render(&frame);
    }
    if (motion != StackMotion::panning) {
        // The first turning frame paints the north-up picture the others sample: a pause at the
        // start of a turn, reported on its own rather than spread over the frames timed below
        // (where it made the figure depend on how many frames the run happened to take).
        view.rotate(rotation + 0.5);
        QElapsedTimer first;
        first.start();
        view.render(&frame);
        state.counters["turn_start_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
    }
    for (auto _ : state) {
        if (motion == StackMotion::turningWithTraffic && step % 6 == 0) {
            // A traffic state every sixth frame (ten a second at 60 frames a second): a new stack
            // whose traffic layer is new, timed on its own in the rebuild benchmark.
            state.PauseTiming();
            scene->inputs.traffic.interpolatedActiveTraffic = states[static_cast<size_t>(step / 6 % 16)];
            scene->inputs.camera = view.camera();
            view.setLayers(scene->stack->build(scene->inputs));
            state.ResumeTiming();
        }
        if (motion == StackMotion::panning) {
            const double offset = 4.0 * std::abs((step++ % 200) - 100);
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(offset, offset / 2));
            view.move(moved.center(), moved.zoom());
        } else {
            const double t = step++ % 200;
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(0, 2.0 * std::abs(t - 100)));
            view.move(moved.center(), moved.zoom());
            view.rotate(rotation + 0.5 * std::abs(t - 100));
        }
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // A camera move parses no geometry: the airspace shapes were made once, at the first build.
    if (scene->stack->airspaceBuilds() != 1) {
        state.SkipWithError("a camera move parsed airspace geometry");
    }
    if (motion != StackMotion::panning && view.turningComposite().renders() != 1) {
        state.SkipWithError("the turning frames were not sampled from one picture");
    }
    state.counters["layers"] = static_cast<double>(view.layers().size());
    // Pictures painted anew across the run, turning and panning: each is a frame far above the rest.
    state.counters["turn_pictures"] = view.turningComposite().renders();
    state.counters["shape_pictures"] = view.shapeCache().renders();
}

void BM_MapStackFrame_Panning(benchmark::State& state) { stackFrame(state, 0.0, StackMotion::panning); }
void BM_MapStackFrame_TrackUpTurning(benchmark::State& state) { stackFrame(state, 25.0, StackMotion::turning); }
void BM_MapStackFrame_TrackUpTurningWithTraffic(benchmark::State& state)
{
    stackFrame(state, 25.0, StackMotion::turningWithTraffic);
}

// A traffic state arrives (ten times a second): the stack is built again from the inputs with the
// moved targets and handed to the view; the shapes come from their caches.
void BM_MapStackRebuild_TrafficState(benchmark::State& state)
{
    auto scene = buildStackScene(0.0);
    MapView& view = *scene->view;
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    int generation = 0;
    std::vector<std::vector<Traffic>> states;
    for (int i = 0; i < 16; ++i) {
        states.push_back(scene->traffic(i));
    }
    for (auto _ : state) {
        scene->inputs.traffic.interpolatedActiveTraffic = states[static_cast<size_t>(generation++ % 16)];
        scene->inputs.camera = view.camera();
        view.setLayers(scene->stack->build(scene->inputs));
    }
    if (scene->stack->airspaceBuilds() != 1 || scene->stack->breadcrumbBuilds() != 1) {
        state.SkipWithError("a traffic state parsed shapes again");
    }
}

BENCHMARK(BM_MapStackFrame_Panning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapStackFrame_TrackUpTurning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapStackFrame_TrackUpTurningWithTraffic)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapStackRebuild_TrafficState)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
