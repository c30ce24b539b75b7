#include "platform/map/sprite_blit.h"

#include "core/utils/band_workers.h"
#include "platform/map/painter_pixels.h"

#include <QRegion>

#include <algorithm>
#include <cmath>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define QM_SPRITE_BLIT_AVX2 1
#include <immintrin.h>
#endif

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

#ifdef QM_SPRITE_BLIT_AVX2
bool spriteBlitHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Eight premultiplied pixels s drawn over d: s + d * (255 - alpha of s) / 255, rounded.
__attribute__((target("avx2"))) inline __m256i blendOverAvx2(__m256i s, __m256i d)
{
    const __m256i lowBytes = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    // 255 - alpha of s, in both 16-bit halves of each pixel.
    const __m256i alpha = _mm256_srli_epi32(_mm256_xor_si256(s, _mm256_set1_epi32(-1)), 24);
    const __m256i alphas = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
    __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), alphas);
    __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(d, lowBytes), alphas);
    ag = _mm256_andnot_si256(lowBytes, _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half));
    rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
    return _mm256_add_epi32(s, _mm256_or_si256(ag, rb));
}

// Eight pixels at a time of a row; answers how many it did (a multiple of eight). Each pixel as
// the scalar loop does it: a pixel whose place falls outside the opaque box takes nothing (a
// transparent source pixel, which leaves it as it is), and d * 255 / 255 rounds back to d, so
// every lane is s + d * (255 - alpha of s) / 255. Places are 16.16 fixed point in 32 bits.
__attribute__((target("avx2"))) int spriteBlitRowAvx2(QRgb* line, int width, qint64 u, qint64 v, qint64 stepU, qint64 stepV,
    const QRect& opaque, const uchar* source, qsizetype sourceStride)
{
    const int whole = width & ~7;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(stepU))));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(stepV))));
    const __m256i stepU8 = _mm256_set1_epi32(static_cast<int>(stepU * 8));
    const __m256i stepV8 = _mm256_set1_epi32(static_cast<int>(stepV * 8));
    // left - 1 < pu < right + 1, the same for v.
    const __m256i belowLeft = _mm256_set1_epi32(opaque.left() - 1);
    const __m256i aboveRight = _mm256_set1_epi32(opaque.right() + 1);
    const __m256i belowTop = _mm256_set1_epi32(opaque.top() - 1);
    const __m256i aboveBottom = _mm256_set1_epi32(opaque.bottom() + 1);
    const __m256i perRow = _mm256_set1_epi32(static_cast<int>(sourceStride / 4));
    const auto* pixels = reinterpret_cast<const int*>(source);
    for (int i = 0; i < whole; i += 8) {
        const __m256i pu = _mm256_srai_epi32(us, 16);
        const __m256i pv = _mm256_srai_epi32(vs, 16);
        us = _mm256_add_epi32(us, stepU8);
        vs = _mm256_add_epi32(vs, stepV8);
        const __m256i inside = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(pu, belowLeft), _mm256_cmpgt_epi32(aboveRight, pu)),
            _mm256_and_si256(_mm256_cmpgt_epi32(pv, belowTop), _mm256_cmpgt_epi32(aboveBottom, pv)));
        if (_mm256_testz_si256(inside, inside)) {
            continue;
        }
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(pv, perRow), pu);
        const __m256i s = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), pixels, index, inside, 4);
        if (_mm256_testz_si256(s, s)) {
            continue;
        }
        auto* at = reinterpret_cast<__m256i*>(line + i);
        _mm256_storeu_si256(at, blendOverAvx2(s, _mm256_loadu_si256(at)));
    }
    return whole;
}

// A row of a picture moved by whole pixels: eight source pixels read in one load where the
// general row gathers them one by one. The same sum per lane as the row above. The last few
// pixels of the row go in one masked step (a row of a turned marker is seldom a multiple of 8).
__attribute__((target("avx2"))) int spriteBlitCopyRowAvx2(QRgb* line, const QRgb* source, int width)
{
    const int whole = width & ~7;
    for (int i = 0; i < whole; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        if (_mm256_testz_si256(s, s)) {
            continue;
        }
        auto* at = reinterpret_cast<__m256i*>(line + i);
        _mm256_storeu_si256(at, blendOverAvx2(s, _mm256_loadu_si256(at)));
    }
    if (whole < width) {
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(width - whole), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(source + whole), mask);
        if (!_mm256_testz_si256(s, s)) {
            auto* at = reinterpret_cast<int*>(line + whole);
            _mm256_maskstore_epi32(at, mask, blendOverAvx2(s, _mm256_maskload_epi32(at, mask)));
        }
    }
    return width;
}
#endif

// Asks for the cache line at `at`, to be read (or written) soon; nothing where the compiler has no
// way to say it.
inline void spriteBlitPrefetch(const uchar* at, bool write)
{
#if defined(__GNUC__) || defined(__clang__)
    if (write) {
        __builtin_prefetch(at, 1);
    } else {
        __builtin_prefetch(at, 0);
    }
#else
    (void)at;
    (void)write;
#endif
}

inline void spriteBlitPixel(QRgb& d, QRgb s)
{
    if (s >= 0xff000000u) {
        d = s;
    } else if (s != 0) {
        d = s + spriteBlitByteMul(d, qAlpha(~s));
    }
}

// Whether the target's pixel (x, y) takes the image's (x + dx, y + dy): a move by whole pixels,
// where each pixel centre falls in the middle of an image pixel.
bool spriteBlitWholeMove(const QTransform& toImage, int& dx, int& dy)
{
    if (toImage.type() > QTransform::TxTranslate || std::abs(toImage.dx()) > 1e6 || std::abs(toImage.dy()) > 1e6
        || toImage.dx() != std::floor(toImage.dx()) || toImage.dy() != std::floor(toImage.dy())) {
        return false;
    }
    dx = static_cast<int>(toImage.dx());
    dy = static_cast<int>(toImage.dy());
    return true;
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
    if (int dx = 0, dy = 0; spriteBlitWholeMove(t, dx, dy)) {
        // Markers on whole pixels (every frame but a turning one): row by row of the opaque box.
        const QRect rows = area & sprite.opaque.translated(-dx, -dy);
        for (int y = rows.top(); y <= rows.bottom(); ++y) {
            int first = rows.left();
            int last = rows.right();
            if (sprite.rowSpans) {
                const auto [spanFirst, spanLast] = (*sprite.rowSpans)[static_cast<std::size_t>(y + dy)];
                first = std::max(first, spanFirst - dx);
                last = std::min(last, spanLast - dx);
            }
            const int width = last - first + 1;
            if (width <= 0) {
                continue;
            }
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride) + first;
            const auto* from = reinterpret_cast<const QRgb*>(source + (y + dy) * sourceStride) + first + dx;
            int x = 0;
#ifdef QM_SPRITE_BLIT_AVX2
            if (spriteBlitHasAvx2()) {
                x = spriteBlitCopyRowAvx2(line, from, width);
            }
#endif
            for (; x < width; ++x) {
                spriteBlitPixel(line[x], from[x]);
            }
        }
        return;
    }
#ifdef QM_SPRITE_BLIT_AVX2
    // Places along a row, which starts within a pixel or two of the image, fit 16.16 in 32 bits.
    const bool fast = sprite.image->width() < 8192 && sprite.image->height() < 8192 && std::abs(t.m11()) < 64
        && std::abs(t.m12()) < 64 && spriteBlitHasAvx2();
#endif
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
        int x = first;
#ifdef QM_SPRITE_BLIT_AVX2
        if (fast && last >= first) {
            const int done = spriteBlitRowAvx2(line + first, last - first + 1, u, v, stepU, stepV, sprite.opaque, source, sourceStride);
            x += done;
            u += done * stepU;
            v += done * stepV;
        }
#endif
        for (; x <= last; ++x, u += stepU, v += stepV) {
            const qint64 pu = u >> 16;
            const qint64 pv = v >> 16;
            if (pu < left || pu > right || pv < top || pv > bottom) {
                continue;
            }
            spriteBlitPixel(line[x], reinterpret_cast<const QRgb*>(source + pv * sourceStride)[pu]);
        }
    }
}

void SpriteBlit::prefetch(const uchar* bits, qsizetype stride, const QRect& rect, const Placed& sprite)
{
    // A small picture only (a marker's): a large one (a picture of the route) is read row after
    // row, as the processor fetches ahead by itself, and would push out what the next needs.
    constexpr qint64 kMostPixels = 128 * 128;
    const QRect area = rect & sprite.bounds;
    if (!sprite.image || area.isEmpty() || qint64(sprite.opaque.width()) * sprite.opaque.height() > kMostPixels) {
        return;
    }
    const uchar* source = sprite.image->constBits();
    const qsizetype sourceStride = sprite.image->bytesPerLine();
    for (int y = sprite.opaque.top(); y <= sprite.opaque.bottom(); ++y) {
        const uchar* line = source + y * sourceStride;
        for (int x = sprite.opaque.left() * 4; x < (sprite.opaque.right() + 1) * 4; x += 64) {
            spriteBlitPrefetch(line + x, false);
        }
        spriteBlitPrefetch(line + sprite.opaque.right() * 4, false);
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = bits + y * stride;
        for (int x = area.left() * 4; x < (area.right() + 1) * 4; x += 64) {
            spriteBlitPrefetch(line + x, true);
        }
        spriteBlitPrefetch(line + area.right() * 4, true);
    }
}

void SpriteBlit::drawInBands(const PainterPixels& target, const std::vector<Placed>& sprites, QRect reach)
{
    const QRect view(QPoint(), target.bounds.size());
    const QRegion clip = target.systemClip.isEmpty() ? QRegion(view) : target.systemClip.translated(-target.bounds.topLeft()) & view;
    reach &= view;
    if (reach.isEmpty() || sprites.empty()) {
        return;
    }
    BandWorkers& workers = BandWorkers::forFrames();
    const int count = workers.bandsFor(reach.height());
    workers.run(count, [&](int band) {
        const auto [first, end] = BandWorkers::rowsOf(band, count, reach.top(), reach.bottom() + 1);
        for (const QRect& rect : clip) {
            const QRect rows = rect & QRect(rect.left(), first, rect.width(), end - first);
            if (rows.isEmpty()) {
                continue;
            }
            // The next sprite's picture and pixels are asked of memory while this one is drawn:
            // five hundred small pictures a frame come from far caches, each row's reads
            // waiting on the last.
            const Placed* waiting = nullptr;
            for (const Placed& sprite : sprites) {
                if (!sprite.image || !rows.intersects(sprite.bounds)) {
                    continue;
                }
                prefetch(target.bits, target.stride, rows, sprite);
                if (waiting) {
                    draw(target.bits, target.stride, rows, *waiting);
                }
                waiting = &sprite;
            }
            if (waiting) {
                draw(target.bits, target.stride, rows, *waiting);
            }
        }
    });
}

} // namespace qm
