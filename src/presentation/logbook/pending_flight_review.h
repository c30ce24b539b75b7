#pragma once

#include "domain/logbook/logbook_entry.h"

#include <QString>

namespace qm {

// What "/logbook/edit" receives to turn a pending flight into an entry: the prefilled entry and
// the flight whose acceptance follows a successful save.
struct PendingFlightReview {
    LogbookEntry entry;
    QString pendingFlightId;
};

} // namespace qm
