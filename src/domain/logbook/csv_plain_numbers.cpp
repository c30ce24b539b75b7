#include "domain/logbook/csv_plain_numbers.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace qm::csv_numbers {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int readNumber(QStringView text, qsizetype& pos, int maxDigits, int& digits)
{
    int value = 0;
    digits = 0;
    while (pos < text.size() && isAsciiDigit(text[pos])) {
        if (++digits > maxDigits) {
            return -1;
        }
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    return digits == 0 ? -1 : value;
}

// A plain decimal of at most 15 digits (digits, then optionally a point and more digits), read
// as the double nearest its value; none for any other spelling. Every such mantissa and every
// power of ten up to 10^15 is a double exactly, and one divided by the other is rounded to the
// nearest double: the same double Qt's reader gives, at a small part of its cost, for the hours
// of nearly every row.
std::optional<double> plainDecimal(QStringView text)
{
    constexpr int maxDigits = 15;
    constexpr std::array<double, maxDigits + 1> powersOfTen{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qint64 mantissa = 0;
    int digits = 0;
    int fractionDigits = -1;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            if (++digits > maxDigits) {
                return std::nullopt;
            }
            mantissa = mantissa * 10 + (c.unicode() - u'0');
            fractionDigits += fractionDigits >= 0 ? 1 : 0;
        } else if (c == u'.' && fractionDigits < 0 && digits > 0) {
            fractionDigits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || fractionDigits == 0) {
        return std::nullopt;
    }
    return static_cast<double>(mantissa) / powersOfTen[static_cast<std::size_t>(std::max(fractionDigits, 0))];
}

std::optional<int> plainInteger(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : digits) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

} // namespace qm::csv_numbers
