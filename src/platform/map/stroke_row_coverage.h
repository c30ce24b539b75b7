#pragma once

// How StrokeRasterizer marks one row of a segment's coverage, written once for any number of
// pixels at a time: one (any compiler) or four (in the compiler's vector types, which GCC and
// Clang turn into the processor's vector instructions). The lanes do the same arithmetic in the
// same order, so every width gives the same doubles and the same marks.

#include <cstdint>
#include <cstring>

// Everything a lane width's code calls is inlined into it, even unoptimised: a four-lane vector
// passes between functions differently with and without AVX, and the rasterizer builds the same
// code for either.
#if defined(__GNUC__) || defined(__clang__)
#define QM_STROKE_INLINE __attribute__((always_inline)) inline
#else
#define QM_STROKE_INLINE inline
#endif

namespace qm::stroke {

// Steps of the coverage table; the table holds one more, always zero, for pixels beyond reach.
inline constexpr int coverageLevels = 1024;

// What a row of pixels is measured by: a segment from (ax, ·) running (dx, dy).
struct RowShape {
    double ax;
    double dx;
    double dy;
    double inverse; // 1 / length squared, or 0 for a dot
    double reach2;  // (radius + 0.5) squared: a pixel centre nearer than that is touched
    double lutScale; // squared distance to table index
    const std::uint8_t* lut; // coverageLevels + 1 entries, the last zero
    int weight; // above 255: within a stroke, a pixel keeps the most any segment covers; else the
                // segment lies over what the mark holds, at that weight (0..255)
};

// n / 255 for n up to 255 * 255 + 127, without a division: the same in any integer lanes.
template <typename T>
QM_STROKE_INLINE T by255(T n)
{
    return (n + 1 + (n >> 8)) >> 8;
}

// Marks take coverages: the larger, or one over the other (a + b - a * b in 0..255, rounded).
template <typename T>
QM_STROKE_INLINE T merged(T under, T coverage, int weight)
{
    if (weight > 255) {
        return under > coverage ? under : coverage;
    }
    const T covered = by255(coverage * static_cast<std::uint16_t>(weight) + 127);
    return under + covered - by255(under * covered + 127);
}

template <int Width>
struct Lanes;

template <>
struct Lanes<1> {
    using Doubles = double;
    QM_STROKE_INLINE static Doubles splat(double v) { return v; }
    QM_STROKE_INLINE static Doubles columns(int x) { return static_cast<double>(x); }
    // The table's entry at each lane's index (truncated) into its mark.
    QM_STROKE_INLINE static void mark(std::uint8_t* marks, const std::uint8_t* lut, Doubles index, int weight)
    {
        marks[0] = static_cast<std::uint8_t>(merged<int>(marks[0], lut[static_cast<int>(index)], weight));
    }
};

#if defined(__GNUC__) || defined(__clang__)
#define QM_STROKE_LANES4 1
template <>
struct Lanes<4> {
    typedef double Doubles __attribute__((vector_size(32)));
    QM_STROKE_INLINE static Doubles splat(double v) { return Doubles{v, v, v, v}; }
    QM_STROKE_INLINE static Doubles columns(int x)
    {
        return Doubles{static_cast<double>(x), static_cast<double>(x + 1), static_cast<double>(x + 2), static_cast<double>(x + 3)};
    }
    QM_STROKE_INLINE static void mark(std::uint8_t* marks, const std::uint8_t* lut, Doubles index, int weight)
    {
        typedef int Ints __attribute__((vector_size(16)));
        const Ints at = __builtin_convertvector(index, Ints);
        typedef std::uint16_t Shorts __attribute__((vector_size(8)));
        typedef std::uint8_t Bytes __attribute__((vector_size(4)));
        Bytes four;
        std::memcpy(&four, marks, sizeof four);
        const Shorts coverage{lut[at[0]], lut[at[1]], lut[at[2]], lut[at[3]]};
        four = __builtin_convertvector(merged(__builtin_convertvector(four, Shorts), coverage, weight), Bytes);
        std::memcpy(marks, &four, sizeof four);
    }
};
#endif

// Marks pixels x0..x1 of a row (row points at x0's mark), Width at a time. Without a branch on the
// distance while measuring: the branch would be guessed wrong at every edge of a thin stroke. With
// more than one lane, the last group may reach past x1 (into the next row, or the map's spare bytes
// past its end): a lane past x1 reads the table's trailing zero, which leaves its mark as it is.
template <int Width>
QM_STROKE_INLINE void coverRow(std::uint8_t* row, int x0, int x1, double py, double pyDy, const RowShape& r)
{
    using L = Lanes<Width>;
    using D = typename L::Doubles;
    const D half = L::splat(0.5);
    const D zero = L::splat(0.0);
    const D one = L::splat(1.0);
    const D ax = L::splat(r.ax);
    const D dx = L::splat(r.dx);
    const D dy = L::splat(r.dy);
    const D inverse = L::splat(r.inverse);
    const D scale = L::splat(r.lutScale);
    const D top = L::splat(static_cast<double>(coverageLevels - 1));
    const D beyond = L::splat(static_cast<double>(coverageLevels));
    const D reach2 = L::splat(r.reach2);
    const D vpy = L::splat(py);
    const D vpyDy = L::splat(pyDy);
    const D last = L::splat(static_cast<double>(x1));
    for (int g = x0; g <= x1; g += Width) {
        const D columns = L::columns(g);
        const D px = columns + half - ax;
        // The nearest point of the segment, clamped to its ends: 0 > v ? 0 : v is std::max(v, 0.0)
        // and the vector max alike, without a branch.
        const D along = (px * dx + vpyDy) * inverse;
        const D low = zero > along ? zero : along;
        const D t = one < low ? one : low;
        const D ex = px - t * dx;
        const D ey = vpy - t * dy;
        const D d2 = ex * ex + ey * ey;
        const D scaled = d2 * scale;
        const D capped = top < scaled ? top : scaled;
        // Beyond reach, or past the row: the trailing zero.
        const D within = d2 < reach2 ? capped : beyond;
        L::mark(row + (g - x0), r.lut, columns > last ? beyond : within, r.weight);
    }
}

} // namespace qm::stroke
