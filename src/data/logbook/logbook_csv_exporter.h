#pragma once

#include "domain/logbook/logbook_entry.h"

#include <QString>

#include <vector>

namespace qm {

// The logbook as CSV text that spreadsheet programs open directly: a byte-order mark, a fixed
// 15-column header, one record per entry in the order given, Windows line ends, and every field
// guarded against being read as a formula.
class LogbookCsvExporter {
public:
    static QString buildCsv(const std::vector<LogbookEntry>& entries);

    // One field as written: an apostrophe before a leading =, +, -, @, tab or carriage return,
    // then quoted when it holds a quote, comma or line break.
    static QString escapeField(const QString& field);
};

} // namespace qm
