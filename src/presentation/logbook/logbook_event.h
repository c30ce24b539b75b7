#pragma once

#include "data/logbook/logbook_entry_fields.h"
#include "domain/logbook/imported_flight.h"
#include "domain/logbook/logbook_entry.h"

#include <QString>

#include <variant>
#include <vector>

namespace qm {

// What the logbook holder is asked to do. Selecting an entry has no event: nothing in the
// program would send it.
struct LoadLogbookEntries {
    bool operator==(const LoadLogbookEntries&) const = default;
};

struct CreateLogbookEntry {
    LogbookEntryFields fields;
    bool operator==(const CreateLogbookEntry&) const = default;
};

struct UpdateLogbookEntry {
    QString id;
    LogbookEntryFields fields;
    bool operator==(const UpdateLogbookEntry&) const = default;
};

struct DeleteLogbookEntry {
    QString id;
    bool operator==(const DeleteLogbookEntry&) const = default;
};

// A list delivered by the repository's polled stream; the holder sends it to itself.
struct LogbookEntriesUpdated {
    std::vector<LogbookEntry> entries;
    bool operator==(const LogbookEntriesUpdated&) const = default;
};

// A poll found the cache as the last list left it; only whether a refresh succeeded may be new.
struct LogbookPollUnchanged {
    bool operator==(const LogbookPollUnchanged&) const = default;
};

struct ImportFlights {
    std::vector<ImportedFlight> flights;
    bool operator==(const ImportFlights&) const = default;
};

using LogbookEvent = std::variant<LoadLogbookEntries, CreateLogbookEntry, UpdateLogbookEntry, DeleteLogbookEntry,
                                  LogbookEntriesUpdated, LogbookPollUnchanged, ImportFlights>;

} // namespace qm
