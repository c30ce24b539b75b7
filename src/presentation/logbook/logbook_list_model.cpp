/*
 * Turns entries, a query and an optional year into the rows and totals of the flights list,
 * without touching a widget. buildLogbookListModel filters with logbookMatchesQuery, sorts, and
 * then fills headers, rows and totals in one pass.
 */
#include "presentation/logbook/logbook_list_model.h"

#include <QLocale>

#include <algorithm>
#include <functional>
#include <set>

namespace qm {

// The query is one piece of text to be found within a single field: "ksfo klax" does not match an
// entry just because it departs from one and lands at the other.
bool logbookMatchesQuery(const LogbookEntry& entry, const QString& query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) {
        return true;
    }
    const auto has = [&q](const QString& text) { return text.toLower().contains(q); };
    return has(entry.aircraftTailNumber) || has(entry.aircraftType) || has(entry.departure) || has(entry.destination)
        || (entry.route && has(*entry.route)) || (entry.remarks && has(*entry.remarks));
}

LogbookListModel buildLogbookListModel(const std::vector<LogbookEntry>& entries, const QString& query, std::optional<int> year)
{
    LogbookListModel model;
    std::set<int, std::greater<>> years;
    // Pointers into entries, so sorting moves no entry; they hold because entries is not changed
    // during the call.
    std::vector<const LogbookEntry*> matching;
    matching.reserve(entries.size());
    const QString trimmed = query.trimmed();
    for (const LogbookEntry& entry : entries) {
        // Recorded before the filter, so the years that do not match stay on offer.
        years.insert(entry.date.year());
        if ((!year || entry.date.year() == *year) && logbookMatchesQuery(entry, trimmed)) {
            matching.push_back(&entry);
        }
    }
    model.years.assign(years.begin(), years.end());
    // Newest first; the time an entry was made breaks a tie of dates.
    std::stable_sort(matching.begin(), matching.end(), [](const LogbookEntry* a, const LogbookEntry* b) {
        if (a->date != b->date) {
            return a->date > b->date;
        }
        return a->createdAt > b->createdAt;
    });
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // An index, not a pointer, since adding rows can reallocate the vector.
    std::optional<std::size_t> openHeader;
    int previousKey = -1;
    model.rows.reserve(matching.size() + matching.size() / 8 + 1);
    for (const LogbookEntry* entry : matching) {
        // One number per calendar month: December 2024 gives 24300 and January 2025 gives 24301.
        // The sort has put equal months side by side, so each gets a single header.
        const int key = entry->date.year() * 12 + entry->date.month();
        if (!openHeader || key != previousKey) {
            model.rows.emplace_back(LogbookMonthHeader{
                english.standaloneMonthName(entry->date.month(), QLocale::LongFormat) + QLatin1Char(' ') + QString::number(entry->date.year()),
                0, 0.0});
            openHeader = model.rows.size() - 1;
            previousKey = key;
        }
        auto& header = std::get<LogbookMonthHeader>(model.rows[*openHeader]);
        header.count += 1;
        header.hours += entry->totalTime;
        model.rows.emplace_back(*entry);
        model.matchCount += 1;
        model.matchHours += entry->totalTime;
    }
    return model;
}

} // namespace qm
