/*
 * Checks the text of numbers written with a set count of decimals, through tables of value and
 * expected text. The comparison is exact, so rounding, trailing zeros and signs all count.
 */
#include "domain/common/decimal_format.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qm;

TEST(DecimalFormatTest, OneDecimalRoundsExactTiesAwayFromZero)
{
    const std::pair<double, const char*> cases[] = {
        {1.25, "1.3"}, {0.25, "0.3"}, {0.5, "0.5"}, {2.0, "2.0"}, {0.0, "0.0"}, {-1.25, "-1.3"},
        // Not exact ties in binary: the nearest one-decimal number wins.
        {1.15, "1.1"}, {0.35, "0.3"}, {0.05, "0.1"}, {1.54, "1.5"}, {-0.04, "0.0"}, {1234.96, "1235.0"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(DecimalFormat::oneDecimal(value), QLatin1String(text)) << value;
    }
}

TEST(DecimalFormatTest, FixedWritesTheGivenDecimalsWithoutGrouping)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Exact ties go away from zero, so 2.5 gives "3", where rounding half to even would give "2".
    // A negative value that rounds to zero loses its minus sign: -0.2 gives "0".
    const Case cases[] = {
        {2080, 0, "2080"}, {1234567.4, 0, "1234567"}, {38.990384615, 2, "38.99"}, {34.03, 1, "34.0"},
        {2634.01, 0, "2634"}, {2.5, 0, "3"}, {-2.5, 0, "-3"}, {0.5, 0, "1"}, {359.6, 0, "360"},
        {-0.2, 0, "0"}, {-0.04, 1, "0.0"}, {0, 2, "0.00"}, {12.25, 1, "12.3"},
        {std::nan(""), 1, "NaN"}, {INFINITY, 0, "Infinity"}, {-INFINITY, 0, "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalFormat::fixed(c.value, c.decimals), QLatin1String(c.text)) << c.value << " " << c.decimals;
    }
}
