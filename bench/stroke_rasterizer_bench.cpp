// The map's strokes written straight into a 1920 x 1080 frame, as a picture of the shape layers
// draws them: 1,000 airspace borders of 40 points, 4,000 breadcrumb dots and 3,000 wind-particle
// trails of 8 fading segments, from a fixed sequence of numbers. The time is one frame of all three.
// A second frame fills 1,000 small airspace shapes of 40 points, as the shape layers fill them.
// Each frame is timed on its own too: the median, 99th percentile and slowest frame are counters.
#include "platform/map/stroke_rasterizer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

// The frames' own times, for their median, 99th percentile and slowest.
class FrameTimes {
public:
    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop() { m_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count()); }
    void report(benchmark::State& state)
    {
        std::sort(m_ms.begin(), m_ms.end());
        const auto at = [this](double p) {
            const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(m_ms.size()))) - 1;
            return m_ms[std::min(index, m_ms.size() - 1)];
        };
        if (!m_ms.empty()) {
            state.counters["median_ms"] = at(0.5);
            state.counters["p99_ms"] = at(0.99);
            state.counters["max_ms"] = m_ms.back();
        }
    }

private:
    std::chrono::steady_clock::time_point m_start;
    std::vector<double> m_ms;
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

// Draws a 1080p frame per iteration with `draw`, timing each frame.
template <typename Draw>
void timeFrames(benchmark::State& state, const Draw& draw)
{
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    FrameTimes times;
    for (auto _ : state) {
        times.start();
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        StrokeRasterizer r(painter);
        draw(r);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
        times.stop();
    }
    times.report(state);
}

void BM_StrokeFrame(benchmark::State& state)
{
    const Strokes strokes = makeStrokes();
    timeFrames(state, [&](StrokeRasterizer& r) {
        for (const auto& line : strokes.borders) {
            r.strokePolyline(line.data(), static_cast<qsizetype>(line.size()), 2.0, QColor(80, 160, 255, 200));
        }
        r.drawDots(strokes.dots.data(), static_cast<qsizetype>(strokes.dots.size()), 4.0, QColor(255, 0, 200));
        for (const auto& trail : strokes.trails) {
            r.strokeSegments(trail.data(), static_cast<qsizetype>(trail.size()), 1.5, QColor(255, 255, 255, 180), strokes.fades.data());
        }
    });
}
BENCHMARK(BM_StrokeFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_FillFrame(benchmark::State& state)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(0.0, 1920.0);
    std::uniform_real_distribution<double> y(0.0, 1080.0);
    std::uniform_real_distribution<double> radius(10.0, 90.0);
    std::vector<std::vector<QPointF>> shapes;
    for (int i = 0; i < 1000; ++i) {
        const QPointF centre(x(rng), y(rng));
        const double r = radius(rng);
        std::vector<QPointF> ring;
        for (int p = 0; p < 40; ++p) {
            const double angle = p * 2.0 * M_PI / 40.0;
            // A ragged edge, as a drawn airspace border has.
            const double reach = r * (0.8 + 0.2 * std::sin(angle * 7.0));
            ring.push_back(centre + QPointF(reach * std::cos(angle), reach * std::sin(angle)));
        }
        shapes.push_back(std::move(ring));
    }
    timeFrames(state, [&](StrokeRasterizer& r) {
        for (const auto& ring : shapes) {
            r.fillPolygon(ring.data(), static_cast<qsizetype>(ring.size()), QColor(200, 60, 60, 60));
        }
    });
}
BENCHMARK(BM_FillFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
