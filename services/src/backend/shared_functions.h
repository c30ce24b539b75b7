#pragma once

namespace qm::services {

class BackendRegistry;

// corrections:* (fuel prices pilots report, shared with every pilot once accepted), filings:*
// and filingAlerts:* (the filing ledger, which the filing service fills) and account:purge.
class SharedFunctions {
public:
    static void registerInto(BackendRegistry& registry);
};

} // namespace qm::services
