#include "core/preferences/preferences_store.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_scaffold.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/route_page.h"
#include "presentation/common/route_table.h"
#include "presentation/common/tab_shell.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace qm;

// A form-like screen of realistic weight: a title and forty labelled fields.
QWidget* formScreen(const RouteContext&)
{
    auto* screen = new QWidget;
    auto* form = new QFormLayout(screen);
    form->addRow(new QLabel(QStringLiteral("Title")));
    for (int i = 0; i < 40; ++i) {
        form->addRow(QStringLiteral("Field %1").arg(i), new QLineEdit(QStringLiteral("value %1").arg(i)));
    }
    return screen;
}

struct ShellScene {
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<QWidget> window;
    AppRouter* router = nullptr;
};

// The desktop window with every tab built, each showing a form screen.
std::unique_ptr<ShellScene> buildShell()
{
    static const bool themed = [] {
        AppTheme::apply(*qApp);
        return true;
    }();
    Q_UNUSED(themed);
    auto scene = std::make_unique<ShellScene>();
    scene->prefs = std::make_unique<PreferencesStore>(scene->dir.filePath(QStringLiteral("preferences.json")));
    scene->window = std::make_unique<QWidget>();
    scene->window->resize(1280, 800);
    scene->router = new AppRouter(*scene->prefs, scene->window.get());
    scene->router->setGeometry(scene->window->rect());
    for (const auto& route : RouteTable::routes()) {
        scene->router->registerScreen(route.name, formScreen);
    }
    scene->window->show();
    for (int branch = RouteTable::branchCount - 1; branch >= 0; --branch) {
        scene->router->shell()->goBranch(branch);
        scene->window->repaint();
    }
    QApplication::processEvents();
    return scene;
}

// A tab switch as the pilot sees it: the switch and the repaint of the window.
void BM_TabSwitch(benchmark::State& state)
{
    auto scene = buildShell();
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % RouteTable::branchCount;
        scene->router->shell()->goBranch(next);
        scene->window->repaint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabSwitch)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Opening a sheet over a built shell and painting it, in both forms; closing is outside the timing.
void BM_SheetOpen(benchmark::State& state)
{
    auto scene = buildShell();
    const bool compact = state.range(0) != 0;
    scene->window->resize(compact ? 400 : 1280, 800);
    scene->router->setGeometry(scene->window->rect());
    QApplication::processEvents();
    for (auto _ : state) {
        AdaptiveSheet* sheet = AdaptiveSheet::open(scene->router->currentPage(), [](AdaptiveSheet&) {
            auto* content = new QWidget;
            auto* form = new QFormLayout(content);
            for (int i = 0; i < 20; ++i) {
                form->addRow(QStringLiteral("Row %1").arg(i), new QLabel(QStringLiteral("detail %1").arg(i)));
            }
            return content;
        });
        scene->window->repaint();
        state.PauseTiming();
        sheet->dismiss();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
