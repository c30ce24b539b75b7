#include "platform/map/sprite_blit.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// x * a / 255 per byte, rounded as QPainter's source-over rounds.
inline QRgb spriteBlitByteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

} // namespace

QRect SpriteBlit::opaqueBounds(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && line[first] == 0) {
            ++first;
        }
        if (first == image.width()) {
            continue;
        }
        int last = image.width() - 1;
        while (line[last] == 0) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

SpriteBlit::Placed SpriteBlit::place(const QImage& image, const QRect& opaque, const QTransform& toTarget)
{
    Placed placed;
    if (image.isNull() || opaque.isEmpty()) {
        return placed;
    }
    bool invertible = false;
    placed.toImage = toTarget.inverted(&invertible);
    if (!invertible || toTarget.type() == QTransform::TxProject) {
        return placed;
    }
    placed.image = &image;
    placed.opaque = opaque;
    // A pixel more all round: whether a pixel is drawn is settled pixel by pixel below.
    placed.bounds = toTarget.mapRect(QRectF(opaque)).toAlignedRect().adjusted(-1, -1, 1, 1);
    return placed;
}

void SpriteBlit::draw(uchar* bits, qsizetype stride, const QRect& rect, const Placed& sprite)
{
    if (!sprite.image) {
        return;
    }
    const QRect area = rect & sprite.bounds;
    if (area.isEmpty()) {
        return;
    }
    constexpr double fixedOne = 65536.0;
    const QTransform& t = sprite.toImage;
    const auto stepU = static_cast<qint64>(std::llround(t.m11() * fixedOne));
    const auto stepV = static_cast<qint64>(std::llround(t.m12() * fixedOne));
    const qint64 left = sprite.opaque.left(), right = sprite.opaque.right();
    const qint64 top = sprite.opaque.top(), bottom = sprite.opaque.bottom();
    const uchar* source = sprite.image->constBits();
    const qsizetype sourceStride = sprite.image->bytesPerLine();
    // The image's opaque box, a hair wider, in target x along a row: beyond it no pixel maps in.
    const double lowU = left - 1.0, highU = right + 2.0, lowV = top - 1.0, highV = bottom + 2.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Where the row's pixel centres map: u = t.m11 * x + u0, v = t.m12 * x + v0 for x + 0.5.
        const double u0 = t.m21() * (y + 0.5) + t.dx() + t.m11() * 0.5;
        const double v0 = t.m22() * (y + 0.5) + t.dy() + t.m12() * 0.5;
        double from = sprite.bounds.left(), to = sprite.bounds.right();
        const auto narrow = [&](double m, double c, double low, double high) {
            if (m == 0.0) {
                if (c < low || c > high) {
                    to = from - 1;
                }
                return;
            }
            double a = (low - c) / m, b = (high - c) / m;
            if (a > b) {
                std::swap(a, b);
            }
            from = std::max(from, std::floor(a));
            to = std::min(to, std::ceil(b));
        };
        narrow(t.m11(), u0, lowU, highU);
        narrow(t.m12(), v0, lowV, highV);
        if (from > to) {
            continue;
        }
        // Each pixel's place, stepped from where the row meets the sprite: the same whichever
        // part of the row is drawn.
        const int start = static_cast<int>(from);
        const int first = std::max(start, area.left());
        const int last = std::min(static_cast<int>(to), area.right());
        qint64 u = std::llround((t.m11() * start + u0) * fixedOne) + (first - start) * stepU;
        qint64 v = std::llround((t.m12() * start + v0) * fixedOne) + (first - start) * stepV;
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = first; x <= last; ++x, u += stepU, v += stepV) {
            const qint64 pu = u >> 16;
            const qint64 pv = v >> 16;
            if (pu < left || pu > right || pv < top || pv > bottom) {
                continue;
            }
            const QRgb s = reinterpret_cast<const QRgb*>(source + pv * sourceStride)[pu];
            if (s >= 0xff000000u) {
                line[x] = s;
            } else if (s != 0) {
                line[x] = s + spriteBlitByteMul(line[x], qAlpha(~s));
            }
        }
    }
}

} // namespace qm
