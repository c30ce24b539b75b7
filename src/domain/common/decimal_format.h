#pragma once

#include <QString>

namespace qm {

struct DecimalFormat {
    // Hours as lists, totals, exports and duplicate keys show them: the nearest number with one
    // digit after the point, an exact tie going away from zero (1.25 → "1.3", 2 → "2.0"). A value
    // that rounds to zero is "0.0", never "-0.0".
    static QString oneDecimal(double value);
};

} // namespace qm
