#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// In this order: the currency tab picks its icon by it.
enum class CurrencyStatus { current, expiringSoon, expired };

struct CurrencyCheck {
    QString name;
    QString requirement;
    CurrencyStatus status = CurrencyStatus::expired;
    // The last valid day, for the date-based checks only.
    std::optional<QDate> expiresAt;
    QString detail;

    // The requirement is wording only and does not take part in equality.
    bool operator==(const CurrencyCheck& other) const
    {
        return name == other.name && status == other.status && expiresAt == other.expiresAt
            && detail == other.detail;
    }
};

// Sums over every entry given; hours are not rounded.
struct LogbookTotals {
    double totalTime = 0.0;
    double picTime = 0.0;
    double sicTime = 0.0;
    double dualReceivedTime = 0.0;
    double soloTime = 0.0;
    double crossCountryTime = 0.0;
    double nightTime = 0.0;
    double actualInstrumentTime = 0.0;
    double simulatedInstrumentTime = 0.0;
    qint64 totalLandings = 0;
    qint64 dayLandings = 0;
    qint64 nightLandings = 0;
    qint64 fullStopLandings = 0;
    qint64 approaches = 0;
    qint64 holds = 0;
    qint64 totalFlights = 0;

    bool operator==(const LogbookTotals&) const = default;
};

// The empty dashboard has no checks and every total 0.
struct CurrencyDashboard {
    std::vector<CurrencyCheck> checks;
    LogbookTotals totals;

    bool operator==(const CurrencyDashboard&) const = default;
};

} // namespace qm
