// The map's strokes written straight into a 1920 x 1080 frame, as a picture of the shape layers
// draws them: 1,000 airspace borders of 40 points, 4,000 breadcrumb dots and 3,000 wind-particle
// trails of 8 fading segments, from a fixed sequence of numbers. The time is one frame of all three.
#include "platform/map/stroke_rasterizer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace qm;

struct Strokes {
    std::vector<std::vector<QPointF>> borders;
    std::vector<QPointF> dots;
    std::vector<std::vector<QPointF>> trails;
    std::vector<float> fades;
};

Strokes makeStrokes()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0.0, 1920.0);
    std::uniform_real_distribution<double> y(0.0, 1080.0);
    std::uniform_real_distribution<double> step(-12.0, 12.0);
    Strokes s;
    for (int i = 0; i < 1000; ++i) {
        std::vector<QPointF> line{{x(rng), y(rng)}};
        for (int p = 1; p < 40; ++p) {
            line.push_back(line.back() + QPointF(step(rng), step(rng)));
        }
        s.borders.push_back(std::move(line));
    }
    for (int i = 0; i < 4000; ++i) {
        s.dots.emplace_back(x(rng), y(rng));
    }
    for (int i = 0; i < 3000; ++i) {
        std::vector<QPointF> trail{{x(rng), y(rng)}};
        for (int p = 1; p < 9; ++p) {
            trail.push_back(trail.back() + QPointF(step(rng) / 3.0, step(rng) / 3.0));
        }
        s.trails.push_back(std::move(trail));
    }
    for (int p = 0; p < 8; ++p) {
        s.fades.push_back(static_cast<float>(p + 1) / 8.0f);
    }
    return s;
}

void BM_StrokeFrame(benchmark::State& state)
{
    const Strokes strokes = makeStrokes();
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        StrokeRasterizer r(painter);
        for (const auto& line : strokes.borders) {
            r.strokePolyline(line.data(), static_cast<qsizetype>(line.size()), 2.0, QColor(80, 160, 255, 200));
        }
        r.drawDots(strokes.dots.data(), static_cast<qsizetype>(strokes.dots.size()), 4.0, QColor(255, 0, 200));
        for (const auto& trail : strokes.trails) {
            r.strokeSegments(trail.data(), static_cast<qsizetype>(trail.size()), 1.5, QColor(255, 255, 255, 180), strokes.fades.data());
        }
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_StrokeFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
