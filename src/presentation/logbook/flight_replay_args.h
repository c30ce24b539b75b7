#pragma once

#include "domain/logbook/logbook_entry.h"

#include <vector>

namespace qm {

// What the replay route ("/logbook/replay", name "logbook-replay") is opened with: the entry and
// its track as points of exactly four numbers [latitude, longitude, feet, epoch ms].
struct FlightReplayArgs {
    LogbookEntry entry;
    std::vector<std::vector<double>> track;
};

} // namespace qm
