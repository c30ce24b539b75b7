#pragma once

namespace qm::services {

class BackendRegistry;

// logbook:*: the pilot's logbook entries, created under the app's own ids and imported in batches.
class LogbookFunctions {
public:
    static void registerInto(BackendRegistry& registry);
    // Entries one import batch may hold.
    static constexpr int kMaxBatchEntries = 5000;
};

} // namespace qm::services
