#pragma once

#include "domain/logbook/imported_flight.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace qm {

// Reads a logbook file: a flat comma- or tab-separated table with one header row, or the
// ForeFlight logbook export with its aircraft and flights tables. A pure function of the text,
// so the import runs it on a worker thread.
class LogbookCsvParser {
public:
    // Never fails: every problem ends in the result's warnings.
    static LogbookImportResult parse(const QString& text);

    // The cell rules, each given the raw cell.
    // yyyy-m-d, yyyy/m/d or m/d/yyyy naming a real calendar day; anything else is none.
    static std::optional<QDate> parseDate(QStringView cell);
    // "1:30" (hours and minutes) or a decimal number of hours; none when empty or unreadable.
    static std::optional<double> parseHours(QStringView cell);
    // A decimal integer, or a number rounded half away from zero; none when empty or unreadable.
    static std::optional<int> parseCount(QStringView cell);
};

} // namespace qm
