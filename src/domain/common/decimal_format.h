#pragma once

#include <QString>

namespace qm {

struct DecimalFormat {
    // Hours as lists, totals, exports and duplicate keys show them: the nearest number with one
    // digit after the point, an exact tie going away from zero (1.25 → "1.3", 2 → "2.0"). A value
    // that rounds to zero is "0.0", never "-0.0".
    static QString oneDecimal(double value);
    // Exports and printed pages: a fixed number of digits after the point, the exact binary
    // value rounded with a tie going away from zero, no grouping ("2080", "38.99"). A value that
    // rounds to zero is never negative; "NaN" for a value that is not a number, "Infinity" and
    // "-Infinity" for the infinities.
    static QString fixed(double value, int decimals);
};

} // namespace qm
