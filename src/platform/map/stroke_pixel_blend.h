#pragma once

// The source-over blend of premultiplied pixels that StrokeRasterizer and PolygonFill write
// straight into an image: one pixel at a time anywhere, eight at a time where SSE2 is there.

#include <cstdint>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define QM_STROKE_SSE2 1
#endif

namespace qm::stroke {

// x * a / 255 on the four channels of a premultiplied pixel, rounded as QPainter rounds.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint64_t t = ((static_cast<std::uint64_t>(x) | (static_cast<std::uint64_t>(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
}

// The pixel takes the source at coverage c (1..255).
inline void blendPixel(std::uint32_t& pixel, std::uint32_t source, std::uint32_t c)
{
    const std::uint32_t src = c >= 255 ? source : byteMul(source, c);
    pixel = src + byteMul(pixel, 255 - (src >> 24));
}

#ifdef QM_STROKE_SSE2
// byteMul in 16-bit lanes, each channel times the factor in its lane.
inline __m128i byteMulLanes(__m128i channels, __m128i factors)
{
    const __m128i t = _mm_mullo_epi16(channels, factors);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Two pixels' worth of the source-over blend below: pixels (as 16-bit channels) take the source
// (its four channels, twice) at the coverage in each pixel's four lanes.
inline __m128i blendTwo(__m128i pixels, __m128i source, __m128i coverage)
{
    const __m128i src = byteMulLanes(source, coverage);
    // 255 - the source's alpha, in each pixel's lanes: alpha is its fourth channel.
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF));
    // No channel passes 255 (a premultiplied channel is at most its alpha), so adding lanes
    // is adding the pixels.
    return _mm_add_epi16(src, byteMulLanes(pixels, keep));
}

// Eight pixels take the source at the coverage in the eight bytes, each as the scalar loop does
// it: a pixel without coverage takes a transparent source, which leaves it as it is (d * 255 / 255
// rounds back to d), and full coverage blends the source itself (s * 255 / 255 is s).
inline void blendEight(std::uint32_t* pixels, const std::uint8_t* eight, __m128i source)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i coverage = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(eight)), zero);
    const __m128i pairs[2] = {_mm_unpacklo_epi16(coverage, coverage), _mm_unpackhi_epi16(coverage, coverage)};
    auto* at = reinterpret_cast<__m128i*>(pixels);
    for (int half = 0; half < 2; ++half) {
        const __m128i four = _mm_loadu_si128(at + half);
        const __m128i lo = blendTwo(_mm_unpacklo_epi8(four, zero), source, _mm_unpacklo_epi32(pairs[half], pairs[half]));
        const __m128i hi = blendTwo(_mm_unpackhi_epi8(four, zero), source, _mm_unpackhi_epi32(pairs[half], pairs[half]));
        _mm_storeu_si128(at + half, _mm_packus_epi16(lo, hi));
    }
}
#endif

} // namespace qm::stroke
