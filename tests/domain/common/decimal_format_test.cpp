#include "domain/common/decimal_format.h"

#include <gtest/gtest.h>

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
