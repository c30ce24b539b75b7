#include "core/preferences/preferences_store.h"
#include "presentation/map/map_layer_settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace qm;

// A pilot's preferences after a season of use: map and layer switches, the opacities of forty
// overlays, pinned tools, info boxes, and the installed-data record (a few kilobytes of JSON).
void fillLikeAPilotsStore(PreferencesStore& store)
{
    for (int i = 0; i < 40; ++i) {
        store.setBool(QStringLiteral("overlay_enabled_%1").arg(i), i % 3 == 0);
        store.setDouble(QStringLiteral("overlay_opacity_%1").arg(i), 0.4 + i * 0.01);
    }
    for (int i = 0; i < 60; ++i) {
        store.setString(QStringLiteral("setting_%1").arg(i), QStringLiteral("value %1 of a setting the pilot chose").arg(i));
    }
    QString record;
    for (int i = 0; i < 60; ++i) {
        record += QStringLiteral("{\"bundle\":\"plates_%1\",\"version\":\"2512\",\"installed\":1734000000000},").arg(i);
    }
    store.setString(QStringLiteral("installed_data"), record);
    store.setStringList(QStringLiteral("quick_access_pins"), {QStringLiteral("checklists"), QStringLiteral("logbook"), QStringLiteral("plates")});
}

// A pilot's store in a folder of its own.
struct PilotsStore {
    QTemporaryDir dir;
    PreferencesStore store{dir.filePath(QStringLiteral("preferences.json"))};
    PilotsStore() { fillLikeAPilotsStore(store); }
};

// Milliseconds the UI thread spent, as maximum and 99th percentile.
void reportUiThreadCost(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        return;
    }
    state.counters["ui_ms_max"] = ms.back();
    state.counters["ui_ms_p99"] = ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))];
}

// Lets the saves started on workers end between pauses, as they would between the pilot's moves.
void letSavesEnd(std::vector<QCoro::Task<bool>>& saves)
{
    for (QCoro::Task<bool>& save : saves) {
        QCoro::waitFor(std::move(save));
    }
    saves.clear();
    QCoreApplication::processEvents();
}

// The three values a pause in panning stores, a little further on at each step.
void writeCameraPause(int step, const std::function<void(const QString&, double)>& write)
{
    write(QStringLiteral("map_latitude"), 39.5 + step * 1e-4);
    write(QStringLiteral("map_longitude"), -104.8 - step * 1e-4);
    write(QStringLiteral("map_zoom"), 8 + (step % 10) * 0.1);
}

// A pause in panning: the map stores its centre and zoom, as MapScreen does.
void BM_CameraPauseUiThread(benchmark::State& state)
{
    PilotsStore pilots;
    PreferencesStore& store = pilots.store;
    std::vector<double> ms;
    std::vector<QCoro::Task<bool>> saves;
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        writeCameraPause(step, [&](const QString& key, double value) { saves.push_back(store.setDoubleOffThread(key, value)); });
        ms.push_back(timer.nsecsElapsed() / 1e6);
        ++step;
        state.PauseTiming();
        letSavesEnd(saves);
        state.ResumeTiming();
    }
    reportUiThreadCost(state, std::move(ms));
}
BENCHMARK(BM_CameraPauseUiThread)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same pause with the writes the map made before: each saves the whole file on the UI thread.
void BM_CameraPauseSavedOnTheUiThread(benchmark::State& state)
{
    PilotsStore pilots;
    PreferencesStore& store = pilots.store;
    std::vector<double> ms;
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        writeCameraPause(step, [&](const QString& key, double value) { store.setDouble(key, value); });
        ms.push_back(timer.nsecsElapsed() / 1e6);
        ++step;
    }
    reportUiThreadCost(state, std::move(ms));
}
BENCHMARK(BM_CameraPauseSavedOnTheUiThread)->Iterations(100)->Unit(benchmark::kMicrosecond);

// A layer switched in the layers panel: its state is stored through the map's layer preferences.
void BM_LayerSwitchUiThread(benchmark::State& state)
{
    PilotsStore pilots;
    PreferencesStore& store = pilots.store;
    MapLayerPreferences layers(store);
    std::vector<double> ms;
    std::vector<QCoro::Task<bool>> saves;
    bool on = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        layers.saveLayerState(QStringLiteral("show_traffic"), on = !on);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        // The write's own save: one more, awaited, ends after it.
        saves.push_back(store.setStringOffThread(QStringLiteral("bench_marker"), QString::number(on)));
        letSavesEnd(saves);
        state.ResumeTiming();
    }
    reportUiThreadCost(state, std::move(ms));
}
BENCHMARK(BM_LayerSwitchUiThread)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
