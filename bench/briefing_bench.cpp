// The briefings at full size: a 5 MB flight-service answer with 2,000 NOTAMs decoded and parsed
// (as the holder does on a worker), the two-pane detail of a 1,000-item section built and
// scrolled, and the route briefing's hazard rules for 300 TFR polygons of 200 vertices along a
// 50-point route.
#include "domain/briefing/briefing_hazards.h"
#include "domain/filing/fss_briefing.h"
#include "presentation/filing/fss_two_pane_body.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace qm;

// Joins 28 bodies picked by the caller's generator into one text, so the same seed and the same
// order of calls give the same texts again. The index i only shapes the heading.
QString benchNotamText(std::mt19937& rng, int i)
{
    static const char* const bodies[] = {
        "RWY 13/31 CLSD EXC TAXI 2200-0600 DLY",
        "TWY B BTN TWY B3 AND TWY B5 CLSD FOR MAINT",
        "OBST CRANE (ASN 2025-AWP-1234) 372011N1220241W (1.2NM NW APCH END RWY 31) 348FT (300FT AGL) FLAGGED AND LGTD",
        "NAV VOR/DME OUT OF SERVICE FOR MAINT",
        "AIRSPACE UAS WI AN AREA DEFINED AS 0.5NM RADIUS OF 371200N1215500W SFC-400FT AGL",
        "SVC AUTOMATED WX BCST SYSTEM (AWOS) NOT AVBL",
    };
    // Both bounds are inclusive, so 0 to 5 has to match the six entries of bodies; adding or
    // removing one means changing the range too.
    std::uniform_int_distribution<int> pick(0, 5);
    // The location is zero-padded to three digits and wraps at 700, and the month runs from 1 to
    // 12. For i = 705 the heading is "!K005 10/705 ".
    QString text = QStringLiteral("!%1 %2/%3 ").arg(QStringLiteral("K%1").arg(i % 700, 3, 10, QLatin1Char('0'))).arg(1 + i % 12).arg(i);
    // Long NOTAMs make up the size of a real route briefing.
    for (int k = 0; k < 28; ++k) {
        // Each body carries an HTML entity and a line break tag, so the text holds markup as well
        // as plain words.
        text += QString::fromLatin1(bodies[pick(rng)]) + QStringLiteral(" &amp; <br/>");
    }
    return text + QStringLiteral("2603071200-2604071200EST");
}

// Deals the NOTAMs out between two response shapes: every fourth goes to the departure section,
// the rest to one of six plain lists by i % 6. Of any twelve in a row, three go to the departure,
// two to each odd-numbered list and one to each even-numbered list.
QByteArray benchFssAnswer(int notams)
{
    std::mt19937 rng(41);
    QJsonObject members;
    // Paired by index with keys below: lists[k] is the array's name inside the member keys[k], so
    // the two must keep the same order and length.
    const char* const lists[] = {"navigationNotam", "communicationNotam", "serviceNotam", "obstructionNotam", "airspaceNotam", "otherNotam"};
    const char* const keys[] = {"ntmnav", "ntmcom", "ntmsvc", "ntmobst", "ntmairspace", "ntmother"};
    QJsonArray sections[6];
    QJsonArray departure;
    for (int i = 0; i < notams; ++i) {
        // The number and location are built from i with the same formulas as the heading inside
        // the text, so the fields and the text agree.
        QJsonObject record{{"notamTextPlainText", benchNotamText(rng, i)},
                           {"notamNumber", QStringLiteral("%1/%2").arg(1 + i % 12).arg(i)},
                           {"notamLocation", QStringLiteral("K%1").arg(i % 700, 3, 10, QLatin1Char('0'))},
                           {"ngbSummarizationInformation", QJsonObject{{"summaryText", "Runway closure at destination during ETA"}}}};
        if (i % 4 == 0) {
            // Departure records sit one level deeper than the others, each wrapped with a heading
            // of its own.
            departure.append(QJsonObject{{"sectionHeading", "KPAO"}, {"notamRecord", record}});
        } else {
            sections[i % 6].append(record);
        }
    }
    for (int k = 0; k < 6; ++k) {
        members.insert(QString::fromLatin1(keys[k]), QJsonObject{{QString::fromLatin1(lists[k]), sections[k]}});
    }
    members.insert("ntmdep", QJsonObject{{"notamSection", departure}});
    QJsonArray airmets;
    // The AIRMETs draw on from the same generator after the NOTAMs. Indexes 0, 3, up to 39 are
    // RED, which makes 14 of the 40.
    for (int i = 0; i < 40; ++i) {
        airmets.append(QJsonObject{{"text", QJsonObject{{"plainText", benchNotamText(rng, i)}}},
                                   {"ngbSummarizationInformation", QJsonObject{{"passingSeverity", i % 3 == 0 ? "RED" : "GREEN"}}}});
    }
    members.insert("icing", QJsonObject{{"airmetList", airmets}});
    return QJsonDocument(QJsonObject{{"returnStatus", true}, {"ngbweatherBriefing", members}}).toJson(QJsonDocument::Compact);
}

// Times the JSON decoding and the building of the briefing together; the answer is generated once,
// before the loop, and stays out of the figure.
void BM_FssBriefingParse(benchmark::State& state)
{
    const QByteArray bytes = benchFssAnswer(2000);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    // Taken once, so every iteration parses against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const QJsonObject response = QJsonDocument::fromJson(bytes).object();
        FssBriefing briefing = FssBriefing::fromResponse(response, now);
        benchmark::DoNotOptimize(briefing.sections.data());
    }
}
BENCHMARK(BM_FssBriefingParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Goes through the same fromResponse as the parse benchmark, but with ntmnav as the only member,
// so all items land in one section.
FssBriefingState benchDetailState(int items)
{
    std::mt19937 rng(7);
    QJsonArray list;
    for (int i = 0; i < items; ++i) {
        list.append(QJsonObject{{"plainText", benchNotamText(rng, i)}, {"notamNumber", QString::number(i)}, {"notamLocation", "KSQL"}});
    }
    FssBriefingState s;
    s.phase = FssBriefingPhase::loaded;
    s.briefing = std::make_shared<const FssBriefing>(FssBriefing::fromResponse(
        QJsonObject{{"ngbweatherBriefing", QJsonObject{{"ntmnav", QJsonObject{{"navigationNotam", list}}}}}}, QDateTime::currentDateTimeUtc()));
    return s;
}

// Sets the clock alone; the other services keep their default values.
FilingServices benchFilingServices()
{
    FilingServices s;
    s.clock = &Clock::system();
    return s;
}

// Each iteration builds, fills, shows and destroys a body of its own, so the teardown is part of
// the time. The state is shared by all iterations and prepared outside the loop.
void BM_FssDetailPaneBuild(benchmark::State& state)
{
    const FssBriefingState s = benchDetailState(1000);
    for (auto _ : state) {
        FssTwoPaneBody body(IcaoFlightPlan{}, benchFilingServices());
        body.resize(1280, 760);
        body.setState(s, 320);
        body.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(body.findChild<QAbstractScrollArea*>());
    }
}
BENCHMARK(BM_FssDetailPaneBuild)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Measures only moving the scroll bar and painting the viewport; building the pane, its layout and
// a first paint are done before the loop.
void BM_FssDetailPaneScroll(benchmark::State& state)
{
    const FssBriefingState s = benchDetailState(1000);
    FssTwoPaneBody body(IcaoFlightPlan{}, benchFilingServices());
    body.resize(1280, 760);
    body.setState(s, 320);
    body.show();
    QApplication::processEvents();
    // The name ends in the key of the only section that benchDetailState fills, so the two have to
    // change together.
    QAbstractScrollArea* detail = body.findChild<QAbstractScrollArea*>(QStringLiteral("key_fss_detail_ntmnav"));
    if (!detail) {
        state.SkipWithError("the NOTAM section is not shown");
        return;
    }
    // Let the list lay out every batch of rows before scrolling through them.
    if (auto* list = qobject_cast<QAbstractItemView*>(detail)) {
        list->doItemsLayout();
    }
    // One pass handles what is pending, but that work may queue more, so many passes are made to
    // let the layout settle.
    for (int i = 0; i < 100; ++i) {
        QApplication::processEvents();
    }
    QImage frame(detail->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // A paint before timing starts, so that one-time costs of the first paint don't fall on the
    // first iteration.
    detail->viewport()->render(&frame);
    QScrollBar* bar = detail->verticalScrollBar();
    // Besides being pointless to scroll, a range of 0 would make the modulo below divide by zero.
    if (bar->maximum() <= 0) {
        state.SkipWithError("the section has nothing to scroll");
        return;
    }
    const int range = bar->maximum();
    int step = 0;
    for (auto _ : state) {
        // Moves 60 units a step, down to the end and back up, without a jump. With a range of
        // 1000, step 10 gives 600, and step 20 gives 1200, which folds back to 800.
        const int position = (step++ * 60) % (2 * range);
        bar->setValue(position < range ? position : 2 * range - position);
        detail->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FssDetailPaneScroll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Builds route, polygons and clock from fixed values and seeds, so the rules see the same input on
// each run whatever the date.
void BM_BriefingHazards(benchmark::State& state)
{
    std::mt19937 rng(300);
    std::vector<LatLng> route;
    for (int i = 0; i < 50; ++i) {
        // Runs north-east from about 35, -110 to 39.9, -100.2. The centres below are drawn from a
        // box slightly larger than this, so some areas lie near the route and others well away.
        route.push_back({35.0 + i * 0.1 + std::sin(i) * 0.05, -110.0 + i * 0.2});
    }
    std::uniform_real_distribution<double> lat(34.0, 41.0);
    std::uniform_real_distribution<double> lon(-111.0, -99.0);
    std::uniform_real_distribution<double> radius(0.05, 0.4);
    std::vector<Tfr> tfrs;
    const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    for (int t = 0; t < 300; ++t) {
        const double cLat = lat(rng);
        const double cLon = lon(rng);
        const double r = radius(rng);
        QJsonArray ring;
        for (int v = 0; v < 200; ++v) {
            const double a = 2 * M_PI * v / 200.0;
            // GeoJSON puts longitude first. The factor 1.3 widens the ring in degrees, because a
            // degree of longitude is shorter than one of latitude here, by about that much near 40
            // north.
            ring.append(QJsonArray{cLon + r * std::cos(a) * 1.3, cLat + r * std::sin(a)});
        }
        Tfr tfr;
        tfr.notamNumber = QStringLiteral("6/%1").arg(t);
        tfr.effectiveDate = now.addSecs(-3600);
        // Every fifth TFR lasts 72 more hours and the others 4, so all 300 are in effect at now.
        tfr.expireDate = now.addSecs(3600 * (t % 5 == 0 ? 72 : 4));
        tfr.geometry = QJsonObject{{"type", "Polygon"}, {"coordinates", QJsonArray{ring}}};
        tfrs.push_back(std::move(tfr));
    }
    for (auto _ : state) {
        std::vector<BriefingHazard> items = BriefingHazards::build(std::nullopt, 7500, {}, {}, route, {}, tfrs, now);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_BriefingHazards)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
