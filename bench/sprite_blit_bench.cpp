// Five hundred traffic-sized symbols (an antialiased arrowhead and two text plates in an 80 x 60
// box) written into a 1920 x 1080 frame as a turning map draws them: each turned by the map's
// bearing, from a fixed sequence of places. Argument: the bearing in degrees (0 draws them on
// whole pixels, a plain copy). Drawn through the frame's bands as the map draws them; held to
// one core, one band: the cost of the pixels themselves.
#include "platform/map/painter_pixels.h"
#include "platform/map/sprite_blit.h"
#include "platform/map/turned_sprites.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace qm;

struct Symbols {
    std::vector<QImage> images;
    std::vector<QRect> opaque;
    std::vector<QPointF> places;
};

const Symbols& symbols()
{
    static const Symbols made = [] {
        Symbols s;
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> x(0, 1920), y(0, 1080), track(0, 360);
        for (int i = 0; i < 500; ++i) {
            QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.save();
            p.translate(40, 30);
            p.rotate(track(rng));
            QPainterPath arrow;
            arrow.moveTo(0, -18);
            arrow.lineTo(12, 14);
            arrow.lineTo(0, 8);
            arrow.lineTo(-12, 14);
            arrow.closeSubpath();
            p.setPen(QPen(Qt::black, 4));
            p.setBrush(QColor(0x3B, 0x82, 0xF6));
            p.drawPath(arrow);
            p.restore();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(15, 23, 42, 220));
            p.drawRoundedRect(QRectF(26, 0, 28, 9), 3, 3);
            p.drawRoundedRect(QRectF(18, 50, 44, 10), 3, 3);
            p.end();
            s.opaque.push_back(SpriteBlit::opaqueBounds(image));
            s.images.push_back(std::move(image));
            s.places.emplace_back(x(rng), y(rng));
        }
        return s;
    }();
    return made;
}

void BM_TurnedSymbols(benchmark::State& state)
{
    const double bearing = static_cast<double>(state.range(0));
    const Symbols& s = symbols();
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(0x1E, 0x29, 0x3B));
    std::vector<SpriteBlit::Placed> placed;
    for (std::size_t i = 0; i < s.images.size(); ++i) {
        QTransform toTarget = QTransform::fromTranslate(-40, -30) * QTransform().rotate(bearing)
            * QTransform::fromTranslate(s.places[i].x(), s.places[i].y());
        if (bearing == 0.0) {
            toTarget = QTransform::fromTranslate(std::round(toTarget.dx()), std::round(toTarget.dy()));
        }
        placed.push_back(SpriteBlit::place(s.images[i], s.opaque[i], toTarget));
    }
    QRect reach;
    for (const SpriteBlit::Placed& sprite : placed) {
        reach |= sprite.bounds;
    }
    PainterPixels target;
    target.bits = frame.bits();
    target.stride = frame.bytesPerLine();
    target.bounds = frame.rect();
    for (auto _ : state) {
        SpriteBlit::drawInBands(target, placed, reach);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_TurnedSymbols)->Arg(0)->Arg(25)->Arg(60)->Unit(benchmark::kMicrosecond);

// The same symbols through a turn, as a turning frame draws them: from pictures turned once and
// kept while they hold. Argument: the turn in hundredths of a degree a frame (5: a standard-rate
// turn at 60 frames a second, 50: ten times that).
void BM_KeptTurnedSymbols(benchmark::State& state)
{
    const double step = static_cast<double>(state.range(0)) / 100.0;
    const Symbols& s = symbols();
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(0x1E, 0x29, 0x3B));
    PainterPixels target;
    target.bits = frame.bits();
    target.stride = frame.bytesPerLine();
    target.bounds = frame.rect();
    TurnedSprites& turned = TurnedSprites::ofThisThread();
    turned.clear();
    const int turnedBefore = turned.turnedCount();
    double bearing = 25.0;
    std::vector<TurnedSprites::Wanted> wanted(s.images.size());
    for (auto _ : state) {
        bearing += step;
        for (std::size_t i = 0; i < s.images.size(); ++i) {
            wanted[i] = {&s.images[i], s.images[i].cacheKey(), s.opaque[i],
                QTransform::fromTranslate(-40, -30) * QTransform().rotate(bearing) * QTransform::fromTranslate(s.places[i].x(), s.places[i].y())};
        }
        const std::vector<SpriteBlit::Placed> placed = turned.place(wanted);
        QRect reach;
        for (const SpriteBlit::Placed& sprite : placed) {
            reach |= sprite.bounds;
        }
        SpriteBlit::drawInBands(target, placed, reach);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["turned_per_frame"] = static_cast<double>(turned.turnedCount() - turnedBefore) / static_cast<double>(state.iterations());
    state.counters["held_MB"] = static_cast<double>(turned.bytes()) / 1e6;
}
BENCHMARK(BM_KeptTurnedSymbols)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace
