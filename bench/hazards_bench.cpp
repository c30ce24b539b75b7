// The hazard views at full size: a 1920 x 1080 map frame with 800 PIREP markers (built by the
// map's layer stack), and the NOTAM search list with 1,000 hits: building it from an answer and
// scrolling it.
#include "data/weather/weather_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/map/map_layer_stack.h"
#include "presentation/notam/notam_search_result_model.h"
#include "presentation/notam/notam_search_sheet.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qm;

// The fixed seed gives the same reports for the same bounds on every run, so timings can be
// compared. Position, altitude and kind come from the generator, while the report type and the
// turbulence word follow from the index.
std::vector<Pirep> benchPireps(const LatLngBounds& bounds, int count)
{
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> lat(bounds.south, bounds.north);
    std::uniform_real_distribution<double> lon(bounds.west, bounds.east);
    std::uniform_int_distribution<int> altitude(10, 400);
    // Both ends are included, so seven kinds are drawn for the switch below: two of them give
    // turbulence, one each icing, weather and sky cover, and 5 and 6 leave the report without any
    // of these.
    std::uniform_int_distribution<int> kind(0, 6);
    const QString turbulence[] = {QStringLiteral("LGT"), QStringLiteral("MOD"), QStringLiteral("SEV"), QStringLiteral("NEG")};
    std::vector<Pirep> pireps;
    for (int i = 0; i < count; ++i) {
        Pirep p;
        p.receiptTime = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
        p.latitude = lat(rng);
        p.longitude = lon(rng);
        // Drawn in hundreds of feet: 10 to 400 becomes 1,000 to 40,000 ft.
        p.altitudeFt = altitude(rng) * 100;
        // Index 0 and every ninth after it are urgent, so 800 reports hold 89 of them.
        p.reportType = i % 9 == 0 ? QStringLiteral("UUA") : QStringLiteral("UA");
        switch (kind(rng)) {
        case 0: case 1: p.turbulenceIntensity = turbulence[i % 4]; break;
        case 2: p.icingIntensity = QStringLiteral("LGT-MOD"); break;
        case 3: p.weatherPhenomena = {QStringLiteral("-TSRA")}; break;
        case 4: p.ceilingFt = 1800; p.skyCover = QStringLiteral("BKN"); break;
        default: break;
        }
        pireps.push_back(std::move(p));
    }
    return pireps;
}

void BM_PirepMarkerFrame(benchmark::State& state)
{
    const bool panning = state.range(0) != 0;
    TileNetwork network;
    TileImageCache cache;
    MapOptions options;
    options.initialCenter = {39.5, -98.5};
    options.initialZoom = 6.0;
    MapView view(options, nullptr, network, cache, Clock::system());
    view.resize(1920, 1080);
    view.show();
    QApplication::processEvents();

    // The view must have its size before this point: the camera is copied into the inputs and its
    // visible bounds decide where the reports lie, so all 800 start inside the frame.
    MapLayerInputs in;
    in.switches.showPireps = true;
    in.camera = *view.camera();
    in.pireps = std::make_shared<const std::vector<Pirep>>(benchPireps(view.camera()->visibleBounds(), 800));
    MapLayerStack stack(nullptr, {});
    view.setLayers(stack.build(in));
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame); // each marker is painted into its image once
    // Each step pans from this fixed centre and not from the last position, so rounding can't add
    // up into a drift.
    const LatLng start = view.camera()->center();
    int step = 0;
    for (auto _ : state) {
        if (panning) {
            // A to-and-fro path of 200 steps: step 0 gives 400, step 100 gives 0 and step 199
            // gives 396, so the map moves 4 px across and 2 px down or up a frame, without a jump
            // at the turn.
            const double offset = 4.0 * std::abs((step++ % 200) - 100);
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(offset, offset / 2));
            view.move(moved.center(), moved.zoom());
        }
        // Paints straight into the image, so the measured time doesn't wait for the event loop to
        // deliver a paint event.
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PirepMarkerFrame)->Arg(0)->Arg(1)->ArgName("panning")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Seeded like the reports above. The words and their number are random, and the other fields cycle
// with the index, so each mix of location, class and feature returns at the same places.
std::vector<Notam> benchNotams(int count)
{
    std::mt19937 rng(121);
    const QStringList words = {QStringLiteral("RWY"), QStringLiteral("TWY"), QStringLiteral("CLSD"), QStringLiteral("EXC"),
                               QStringLiteral("ILS"), QStringLiteral("U/S"), QStringLiteral("OBST"), QStringLiteral("CRANE"),
                               QStringLiteral("LGTD"), QStringLiteral("17L/35R"), QStringLiteral("BTN"), QStringLiteral("AND"),
                               QStringLiteral("2507041200-2507050400"), QStringLiteral("AGL"), QStringLiteral("FREQ")};
    // The distribution includes its upper end, hence the size less one.
    std::uniform_int_distribution<int> word(0, static_cast<int>(words.size()) - 1);
    std::uniform_int_distribution<int> length(8, 70);
    const NotamFeature features[] = {NotamFeature::rwy, NotamFeature::twy, NotamFeature::obst, NotamFeature::nav, NotamFeature::com};
    std::vector<Notam> notams;
    for (int i = 0; i < count; ++i) {
        Notam n;
        // The index is written in full after the slash, which keeps the numbers distinct: 0 gives
        // 01/000 and 13 gives 02/013.
        n.notamNumber = QStringLiteral("%1/%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0'));
        n.location = i % 3 ? QStringLiteral("DEN") : QStringLiteral("APA");
        n.classification = i % 7 == 0 ? NotamClassification::fdc : NotamClassification::domestic;
        n.feature = features[i % 5];
        n.effectiveStart = QDateTime::fromSecsSinceEpoch(1'750'000'000 + i * 600, Qt::UTC);
        // Every fourth notice, from index 0, keeps an unset end time, so the list also meets hits
        // without one.
        if (i % 4) {
            n.effectiveEnd = n.effectiveStart.addDays(3);
        }
        QStringList text;
        for (int w = length(rng); w > 0; --w) {
            text << words[word(rng)];
        }
        n.text = text.join(QLatin1Char(' '));
        n.fullText = QStringLiteral("!") + n.location + QLatin1Char(' ') + n.notamNumber + QLatin1Char(' ') + n.text;
        notams.push_back(std::move(n));
    }
    return notams;
}

struct SearchList {
    NotamSearchSheet sheet{nullptr, Clock::system()};
    // Borrowed: the widget is a child of the sheet and lives as long as it does.
    QListView* list = nullptr;
    SearchList()
    {
        sheet.resize(600, 760);
        sheet.show();
        QApplication::processEvents();
        // Found by object name, which must stay the same as the one the sheet gives its list.
        list = sheet.findChild<QListView*>(QStringLiteral("notam_search_results"));
        list->show();
        // The benchmarks size their image from the viewport, so this fixed size also sets how many
        // pixels a frame paints.
        list->resize(568, 600);
    }
};

// From the answer to the first frame of the list: the model takes the hits, the view lays them
// out and paints what shows.
void BM_NotamSearchListBuild(benchmark::State& state)
{
    SearchList search;
    const std::vector<Notam> answer = benchNotams(1000);
    QImage frame(search.list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        search.sheet.results().setResults(answer);
        // The event loop doesn't run inside the timing, so the layout is asked for directly
        // instead of being left to a delayed one.
        search.list->doItemsLayout();
        search.list->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_NotamSearchListBuild)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Scrolling the 1,000 hits 40 px a frame, to and fro.
void BM_NotamSearchListScroll(benchmark::State& state)
{
    SearchList search;
    search.sheet.results().setResults(benchNotams(1000));
    // The layout has to come before the scroll bar's maximum is read, since that follows from the
    // height of the laid-out rows.
    search.list->doItemsLayout();
    QImage frame(search.list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    search.list->viewport()->render(&frame);
    QScrollBar* bar = search.list->verticalScrollBar();
    // At least 1, so that the remainder below never divides by zero when all rows fit.
    const int range = std::max(1, bar->maximum());
    int step = 0;
    for (auto _ : state) {
        // Runs from 0 to twice the range, and the second half is mirrored: with a range of 1,000,
        // step 10 stands at 400, and step 30 reaches 1,200 and so stands at 800 on the way back.
        const int position = (step++ * 40) % (2 * range);
        bar->setValue(position < range ? position : 2 * range - position);
        search.list->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_NotamSearchListScroll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
