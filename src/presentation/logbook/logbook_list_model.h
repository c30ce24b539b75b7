#pragma once

#include "domain/logbook/logbook_entry.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace qm {

// One month group of the flights list: "March 2025", its flights and their hours.
struct LogbookMonthHeader {
    QString label;
    int count = 0;
    double hours = 0.0;

    bool operator==(const LogbookMonthHeader&) const = default;
};

using LogbookListRow = std::variant<LogbookMonthHeader, LogbookEntry>;

// The flights list as shown: headers and entries in display order, the matching count and
// hours, and every year of the logbook (newest first). Grouping, the year filter and the cards
// all use the entry's one calendar date, so a flight of 1 June sits under "June" in every zone.
struct LogbookListModel {
    std::vector<LogbookListRow> rows;
    int matchCount = 0;
    double matchHours = 0.0;
    std::vector<int> years;
};

// True for an empty query, else when the lower-cased query is part of the tail, type, airports,
// route or remarks.
bool logbookMatchesQuery(const LogbookEntry& entry, const QString& query);

LogbookListModel buildLogbookListModel(const std::vector<LogbookEntry>& entries, const QString& query, std::optional<int> year);

} // namespace qm
