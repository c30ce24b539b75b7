#include "platform/map/tiled_pixels.h"

#include "core/utils/band_workers.h"

#include "platform/map/tiled_runs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define QM_TILED_PIXELS_AVX2 1
#include <immintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#endif

namespace qm {
namespace {

constexpr std::size_t kTiledPixelsPage = 4096;
constexpr int kTiledPixelsLine = 64; // bytes the processor reads from memory at once
static_assert(TiledPixels::tileSide * TiledPixels::tileSide * sizeof(QRgb) == kTiledPixelsPage, "a tile is one page");

// The view is sampled in blocks this size: the pages a block reads (and writes) stay few enough
// for the processor to keep their translations at hand.
constexpr int kTiledBlockColumns = 128;
constexpr int kTiledBlockRows = 32;
// At most this many tiles are asked for ahead of a block (a block turned at scale 1 reads 16 to 25).
constexpr qsizetype kTiledPrefetchTiles = 40;

// Asks for the memory at `at` to be brought into the caches, without waiting for it.
inline void tiledPixelsPrefetch(const char* at)
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_prefetch(at, _MM_HINT_T0);
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

#ifdef QM_TILED_PIXELS_AVX2
bool tiledPixelsHaveAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Eight pixels at a time of a span whose every pixel is inside the picture; answers how many it
// did (a multiple of eight). Positions are 16.16 fixed point, below 2^31 inside the picture.
__attribute__((target("avx2"))) int tiledPixelsSampleAvx2(
    QRgb* line, int width, qint64 fx, qint64 fy, qint64 stepX, qint64 stepY, const QRgb* pixels, qsizetype tilesPerRow)
{
    const int whole = width & ~7;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fx)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(stepX))));
    __m256i y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fy)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(stepY))));
    const __m256i stepX8 = _mm256_set1_epi32(static_cast<int>(stepX * 8));
    const __m256i stepY8 = _mm256_set1_epi32(static_cast<int>(stepY * 8));
    const __m256i perRow = _mm256_set1_epi32(static_cast<int>(tilesPerRow));
    const __m256i within = _mm256_set1_epi32(TiledPixels::tileSide - 1);
    const auto* source = reinterpret_cast<const int*>(pixels);
    for (int i = 0; i < whole; i += 8) {
        const __m256i px = _mm256_srai_epi32(x, 16);
        const __m256i py = _mm256_srai_epi32(y, 16);
        const __m256i tile = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(py, TiledPixels::tileShift), perRow),
            _mm256_srai_epi32(px, TiledPixels::tileShift));
        const __m256i index = _mm256_add_epi32(_mm256_slli_epi32(tile, 2 * TiledPixels::tileShift),
            _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(py, within), TiledPixels::tileShift), _mm256_and_si256(px, within)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i), _mm256_i32gather_epi32(source, index, 4));
        x = _mm256_add_epi32(x, stepX8);
        y = _mm256_add_epi32(y, stepY8);
    }
    return whole;
}

// Eight pixels at a time of one picture row: `line[i] = row[offsets[i]]`; answers how many it did.
__attribute__((target("avx2"))) int tiledPixelsGatherRowAvx2(QRgb* line, int width, const QRgb* row, const qint32* offsets)
{
    const int whole = width & ~7;
    const auto* source = reinterpret_cast<const int*>(row);
    for (int i = 0; i < whole; i += 8) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i), _mm256_i32gather_epi32(source, index, 4));
    }
    return whole;
}

#endif

} // namespace

void TiledPixels::assign(const QImage& source)
{
    const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        clear();
        return;
    }
    const int width = image.width();
    const int height = image.height();
    reserve(image.size());
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int left = 0; left < width; left += tileSide) {
            // Tiles at the right and bottom edges hold a part; the rest is never read.
            std::memcpy(m_pixels + index(left, y), line + left, std::size_t(std::min(tileSide, width - left)) * sizeof(QRgb));
        }
    }
}

void TiledPixels::reserve(QSize size)
{
    m_painting = false;
    m_tilesPerRow = (size.width() + tileSide - 1) >> tileShift;
    const qsizetype tileRows = (size.height() + tileSide - 1) >> tileShift;
    const qsizetype needed = m_tilesPerRow * tileRows * tileSide * tileSide;
    if (!m_pixels || m_capacity < needed) {
        m_pixels = nullptr;
        m_storage.reset();
        m_storage = std::make_unique_for_overwrite<char[]>(std::size_t(needed) * sizeof(QRgb) + kTiledPixelsPage);
        const auto address = reinterpret_cast<std::uintptr_t>(m_storage.get());
        m_pixels = reinterpret_cast<QRgb*>(m_storage.get() + ((kTiledPixelsPage - address % kTiledPixelsPage) % kTiledPixelsPage));
        m_capacity = needed;
    }
    m_size = size;
}

QImage TiledPixels::paintRows(QSize size)
{
    if (size.isEmpty()) {
        clear();
        return QImage();
    }
    reserve(size);
    m_painting = true;
    // Rows as long as a row of tiles: the rows of a tile row then fill the very memory its tiles do.
    return QImage(reinterpret_cast<uchar*>(m_pixels), size.width(), size.height(), m_tilesPerRow * tileSide * qsizetype(sizeof(QRgb)),
        QImage::Format_RGB32);
}

void TiledPixels::tileRows(BandWorkers& workers)
{
    if (!m_painting) {
        return;
    }
    m_painting = false;
    const int width = m_size.width();
    const int height = m_size.height();
    const qsizetype rowPixels = m_tilesPerRow * tileSide;
    const int tileRows = (height + tileSide - 1) >> tileShift;
    const int count = std::min(workers.bandsFor(height), tileRows);
    workers.run(count, [&](int band) {
        // A tile row of rows for each thread, kept for the next picture.
        thread_local std::vector<QRgb> rows;
        rows.resize(std::size_t(rowPixels) * tileSide);
        const auto [first, end] = BandWorkers::rowsOf(band, count, 0, tileRows);
        for (int tileRow = first; tileRow < end; ++tileRow) {
            // A tile row's rows and its tiles take the same memory: the rows are moved out first.
            QRgb* memory = m_pixels + tileRow * rowPixels * tileSide;
            const int lines = std::min(tileSide, height - tileRow * tileSide);
            std::memcpy(rows.data(), memory, std::size_t(rowPixels) * std::size_t(lines) * sizeof(QRgb));
            for (int y = 0; y < lines; ++y) {
                const QRgb* line = rows.data() + y * rowPixels;
                for (int left = 0; left < width; left += tileSide) {
                    std::memcpy(memory + ((qsizetype(left) >> tileShift) << (2 * tileShift)) + (y << tileShift), line + left,
                        std::size_t(std::min(tileSide, width - left)) * sizeof(QRgb));
                }
            }
        }
    });
}

void TiledPixels::clear()
{
    m_pixels = nullptr;
    m_storage.reset();
    m_capacity = 0;
    m_size = QSize();
    m_tilesPerRow = 0;
    m_painting = false;
}

void TiledPixels::sampleSpan(QRgb* line, int width, qint64 fx, qint64 fy, qint64 stepX, qint64 stepY) const
{
    const qint64 lastX = m_size.width() - 1;
    const qint64 lastY = m_size.height() - 1;
    const qint64 steps = width - 1;
    const auto inside = [&](qint64 x, qint64 y) { return x >= 0 && y >= 0 && (x >> 16) <= lastX && (y >> 16) <= lastY; };
    if (!inside(fx, fy) || !inside(fx + steps * stepX, fy + steps * stepY)) {
        // An end outside (rounding at the view's edge): each pixel is clamped.
        for (int x = 0; x < width; ++x, fx += stepX, fy += stepY) {
            line[x] = m_pixels[index(std::clamp<qint64>(fx >> 16, 0, lastX), std::clamp<qint64>(fy >> 16, 0, lastY))];
        }
        return;
    }
    // Both ends inside: so is every pixel between them.
    if (TiledRuns::suits(stepX, stepY)) {
        TiledRuns::copy(line, width, fx, fy, stepX, stepY, m_pixels, m_tilesPerRow);
        return;
    }
    int done = 0;
#ifdef QM_TILED_PIXELS_AVX2
    // 16.16 positions in 32 bits, and tile offsets too.
    if (m_size.width() < 32768 && m_size.height() < 32768 && tiledPixelsHaveAvx2()) {
        done = tiledPixelsSampleAvx2(line, width, fx, fy, stepX, stepY, m_pixels, m_tilesPerRow);
        fx += done * stepX;
        fy += done * stepY;
    }
#endif
    for (int x = done; x < width; ++x, fx += stepX, fy += stepY) {
        line[x] = m_pixels[index(fx >> 16, fy >> 16)];
    }
}

void TiledPixels::sampleUpright(uchar* bits, qsizetype stride, const QRect& rect, const QTransform& toPicture) const
{
    constexpr double fixedOne = 65536.0;
    constexpr qsizetype tilePixels = qsizetype(tileSide) * tileSide;
    const qint64 lastX = m_size.width() - 1;
    const qint64 lastY = m_size.height() - 1;
    const int width = rect.width();
    // The picture column each column of the rect reads, the same for every row: worked out from
    // each block's left edge as the turned path does, so that both give the same pixels.
    thread_local std::vector<qint32> offsets;
    offsets.resize(std::size_t(width));
    const auto stepX = static_cast<qint64>(std::llround(toPicture.m11() * fixedOne));
    qint64 firstColumn = lastX;
    qint64 lastColumn = 0;
    for (int left = rect.left(); left <= rect.right(); left += kTiledBlockColumns) {
        const int columns = std::min(kTiledBlockColumns, rect.right() + 1 - left);
        qint64 fx = std::llround(toPicture.map(QPointF(left + 0.5, rect.top() + 0.5)).x() * fixedOne);
        for (int i = 0; i < columns; ++i, fx += stepX) {
            const qint64 x = std::clamp<qint64>(fx >> 16, 0, lastX);
            offsets[std::size_t(left - rect.left() + i)] = static_cast<qint32>(x);
            firstColumn = std::min(firstColumn, x);
            lastColumn = std::max(lastColumn, x);
        }
    }
    // The tiles of a tile row that the rect reads, copied into one piece of memory together: in
    // the picture they lie side by side, so the copy reads them in order, at the speed memory
    // streams, where reading them row by row of the view walks a page a tile.
    const qsizetype firstTile = firstColumn >> tileShift;
    const qsizetype tiles = (lastColumn >> tileShift) - firstTile + 1;
    for (qint32& x : offsets) {
        x = static_cast<qint32>((((x >> tileShift) - firstTile) << (2 * tileShift)) + (x & (tileSide - 1)));
    }
    thread_local std::vector<QRgb> tileRow;
    tileRow.resize(std::size_t(tiles * tilePixels));
    qint64 loadedTileRow = -1;
    qint64 lastRow = -1;
    const QRgb* lastLine = nullptr;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const qint64 fy = std::llround(toPicture.map(QPointF(rect.left() + 0.5, y + 0.5)).y() * fixedOne);
        const qint64 row = std::clamp<qint64>(fy >> 16, 0, lastY);
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride) + rect.left();
        if (row == lastRow) {
            // Magnified: the row above read the same picture row.
            std::memcpy(line, lastLine, std::size_t(width) * sizeof(QRgb));
            continue;
        }
        if (row >> tileShift != loadedTileRow) {
            loadedTileRow = row >> tileShift;
            std::memcpy(tileRow.data(), m_pixels + (loadedTileRow * m_tilesPerRow + firstTile) * tilePixels,
                std::size_t(tiles * tilePixels) * sizeof(QRgb));
        }
        const QRgb* source = tileRow.data() + ((row & (tileSide - 1)) << tileShift);
        int done = 0;
#ifdef QM_TILED_PIXELS_AVX2
        if (tiledPixelsHaveAvx2()) {
            done = tiledPixelsGatherRowAvx2(line, width, source, offsets.data());
        }
#endif
        for (int i = done; i < width; ++i) {
            line[i] = source[offsets[std::size_t(i)]];
        }
        lastRow = row;
        lastLine = line;
    }
}

void TiledPixels::sampleInto(uchar* bits, qsizetype stride, const QRect& rect, const QTransform& toPicture) const
{
    if (isNull() || rect.isEmpty()) {
        return;
    }
    if (toPicture.m12() == 0.0 && toPicture.m21() == 0.0 && toPicture.isAffine()) {
        sampleUpright(bits, stride, rect, toPicture);
        return;
    }
    constexpr double fixedOne = 65536.0;
    const auto stepX = static_cast<qint64>(std::llround(toPicture.m11() * fixedOne));
    const auto stepY = static_cast<qint64>(std::llround(toPicture.m12() * fixedOne));
    // The tiles a block of the view reads, asked of memory while the block before it is sampled:
    // turned, a block's pixels come from a dozen tiles or so, each read a few pixels at a time,
    // and the processor's own reading ahead, which follows addresses in order, never finds them.
    const auto prefetchBlock = [&](int top, int left) {
        if (top > rect.bottom()) {
            return;
        }
        const QRectF block(left, top, std::min(kTiledBlockColumns, rect.right() + 1 - left), std::min(kTiledBlockRows, rect.bottom() + 1 - top));
        const QRectF area = toPicture.mapRect(block);
        const auto tileOf = [](double at, int size) {
            return static_cast<qsizetype>(at >= 0.0 ? std::min(at, size - 1.0) : 0.0) >> tileShift;
        };
        const qsizetype firstColumn = tileOf(area.left(), m_size.width());
        const qsizetype lastColumn = tileOf(area.right(), m_size.width());
        const qsizetype firstRow = tileOf(area.top(), m_size.height());
        const qsizetype lastRow = tileOf(area.bottom(), m_size.height());
        // A picture much shrunk: far more tiles than a block's pixels read a line of each.
        if ((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) > kTiledPrefetchTiles) {
            return;
        }
        for (qsizetype tileRow = firstRow; tileRow <= lastRow; ++tileRow) {
            // The tiles of a tile row lie side by side.
            const auto* from = reinterpret_cast<const char*>(m_pixels + ((tileRow * m_tilesPerRow + firstColumn) << (2 * tileShift)));
            const auto* to = reinterpret_cast<const char*>(m_pixels + ((tileRow * m_tilesPerRow + lastColumn + 1) << (2 * tileShift)));
            for (const char* line = from; line < to; line += kTiledPixelsLine) {
                tiledPixelsPrefetch(line);
            }
        }
    };
    for (int top = rect.top(); top <= rect.bottom(); top += kTiledBlockRows) {
        const int bottom = std::min(top + kTiledBlockRows - 1, rect.bottom());
        for (int left = rect.left(); left <= rect.right(); left += kTiledBlockColumns) {
            const int width = std::min(kTiledBlockColumns, rect.right() + 1 - left);
            if (left + kTiledBlockColumns <= rect.right()) {
                prefetchBlock(top, left + kTiledBlockColumns);
            } else {
                prefetchBlock(top + kTiledBlockRows, rect.left());
            }
            for (int y = top; y <= bottom; ++y) {
                const QPointF start = toPicture.map(QPointF(left + 0.5, y + 0.5));
                sampleSpan(reinterpret_cast<QRgb*>(bits + y * stride) + left, width, std::llround(start.x() * fixedOne),
                    std::llround(start.y() * fixedOne), stepX, stepY);
            }
        }
    }
}

void TiledPixels::sampleInto(uchar* bits, qsizetype stride, const std::vector<QRect>& rects, const QTransform& toPicture,
    BandWorkers& workers) const
{
    QRect bounds;
    for (const QRect& rect : rects) {
        bounds |= rect;
    }
    if (isNull() || bounds.isEmpty()) {
        return;
    }
    const int count = workers.bandsFor(bounds.height());
    workers.run(count, [&](int band) {
        const auto [first, end] = BandWorkers::rowsOf(band, count, bounds.top(), bounds.bottom() + 1);
        for (const QRect& rect : rects) {
            // The band's rows of the rect, from the rect's own left edge: the same spans as unbanded.
            const QRect rows = rect & QRect(rect.left(), first, rect.width(), end - first);
            if (!rows.isEmpty()) {
                sampleInto(bits, stride, rows, toPicture);
            }
        }
    });
}

} // namespace qm
