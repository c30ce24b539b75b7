#pragma once

#include <QStringView>

#include <optional>

// The number cells of a logbook file in their plain spellings, read without Qt's general
// number reader: nearly every row's hours and counts are spelled so, and the reader is most of
// a large file's parse.
namespace qm::csv_numbers {

bool isAsciiDigit(QChar c);
// Reads a run of 1 to maxDigits ASCII digits at pos; -1 when there is none or it is too long.
int readNumber(QStringView text, qsizetype& pos, int maxDigits, int& digits);
// A plain decimal of at most 15 digits (digits, then optionally a point and more digits), as
// the double nearest its value, which is the double Qt's reader gives; none for any other
// spelling.
std::optional<double> plainDecimal(QStringView text);
// A decimal integer of at most nine digits with an optional minus sign, as QStringView::toInt
// reads it; none for any other spelling.
std::optional<int> plainInteger(QStringView text);

} // namespace qm::csv_numbers
