#pragma once

#include "data/logbook/logbook_entry_fields.h"
#include "domain/logbook/currency_dashboard.h"
#include "domain/logbook/logbook_entry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

enum class LogbookStatus { initial, loading, loaded, saving, error };

// What the logbook screens render. The dashboard never carries pilot dates (the currency tab
// computes its own with them). `saveSerial` counts the creates, updates and deletes this holder
// has finished, so that an editor can tell its own save's outcome from a load ending meanwhile.
struct LogbookState {
    LogbookStatus status = LogbookStatus::initial;
    std::vector<LogbookEntry> entries;
    CurrencyDashboard currencyDashboard;
    std::optional<LogbookImportOutcome> lastImportResult;
    std::optional<QString> errorMessage;
    bool serverRefreshedThisSession = false;
    std::uint64_t saveSerial = 0;

    bool operator==(const LogbookState&) const = default;
};

} // namespace qm
