#pragma once

#include "domain/flight_plan/filed_plan.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace qm {

class ConvexClientProvider;
class FiledPlanStore;

// Restores plans filed from this account on another device from the backend's filing ledger
// ("filings:listForUser"). Never fails: a ledger it cannot read is logged and restores nothing.
class FiledPlanLedgerSync {
public:
    static constexpr int kLimit = 25;

    // The number of plans added to the store.
    static QCoro::Task<int> hydrate(QDateTime now, FiledPlanStore& store, ConvexClientProvider& convex);
    // A ledger row as a plan; none for a row without identifier, with another status than filed,
    // activated, closed or cancelled, or without numeric times.
    static std::optional<FiledPlan> planFromLedgerRow(const QJsonObject& row);
};

} // namespace qm
