#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <optional>

namespace qm::services {

// What the backend tells the app about a pilot's filed plans: the ledger of plans filed with
// Flight Service (newest first) and the time of Flight Service's newest alert on any of them
// (a centre's acknowledgement, an activation at departure, an expiry). Flight Service keeps it;
// the backend answers from it, on the clock of the asking moment.
class FilingLedger {
public:
    virtual ~FilingLedger() = default;
    // Rows as the backend stores them: flightIdentifier, status ("filed", "activated", "closed",
    // "cancelled", "expired"), etdEpoch and filedAt in ms, submittedFields as JSON text,
    // versionStamp, departure, destination, flightRules.
    virtual QJsonArray filingsOf(const QString& userId, const QDateTime& now, int limit) const = 0;
    // Milliseconds since the epoch; nothing before the first alert.
    virtual std::optional<qint64> latestAlertStampMs(const QString& userId, const QDateTime& now) const = 0;
};

} // namespace qm::services
