/*
 * Brings the stored open plans up to date from the flight service and turns the differences into
 * announcements. Each answer passes through applyEnvelope, then saveChecked, and only what was
 * really saved is announced and returned.
 */
#include "presentation/filing/filed_plan_refresh.h"

#include "domain/filing/filing_lifecycle.h"
#include "presentation/filing/filed_plan_announcer.h"

namespace qm {

void announceFiledPlanTransition(const FiledPlan& old, const FiledPlan& updated, FiledPlanAnnouncer* announcer)
{
    if (!announcer) {
        return;
    }
    const QString label = updated.departure + QStringLiteral(" → ") + updated.destination;
    if (updated.status != old.status) {
        if (updated.status == FilingStatus::acknowledged) {
            announcer->announce(QStringLiteral("ATC has your flight plan ") + label, false);
        } else if (updated.status == FilingStatus::rejected) {
            announcer->announce(QStringLiteral("ATC REJECTED your flight plan ") + label + QStringLiteral(" — open Filed plans"), true);
        }
    }
    // Routes are compared trimmed and in upper case, so "v25 sns " after "V25 SNS" stays quiet. A
    // first expected route is announced whenever hasRouteChange holds.
    const QString before = old.expectedRoute ? old.expectedRoute->trimmed().toUpper() : QString();
    const bool hadBefore = old.expectedRoute.has_value();
    if (updated.hasRouteChange() && (!hadBefore || updated.expectedRoute->trimmed().toUpper() != before)) {
        announcer->announce(QStringLiteral("ATC expects a different route for ") + label + QStringLiteral(" — review and apply"), true);
    }
}

// Service and store are copied into the coroutine, but the clock is a reference and must outlive
// the task.
QCoro::Task<FiledPlanRefreshResult> refreshFiledPlansOnce(FilingService service, FiledPlanStore store, Clock& clock,
                                                         QPointer<FiledPlanAnnouncer> announcer)
{
    FiledPlanRefreshResult result;
    const QList<FiledPlan> plans = store.activePlans(clock.now());
    for (const FiledPlan& plan : plans) {
        if (plan.isTerminal()) {
            result.plans.append(plan);
            continue;
        }
        QJsonObject answer;
        try {
            auto asking = service.retrievePlan(plan.flightIdentifier);
            answer = co_await std::move(asking);
        } catch (const FilingException& error) {
            // Only the first failure is kept; the loop goes on, and the plan is returned
            // unchanged.
            if (!result.firstError) {
                result.firstError = error.detail();
            }
            result.plans.append(plan);
            continue;
        }
        const FiledPlan updated = filing_lifecycle::applyEnvelope(plan, answer, clock.now());
        // An answer that changes nothing is neither saved nor announced.
        if (updated == plan) {
            result.plans.append(plan);
            continue;
        }
        // Saved against what is stored now: an action taken while the request ran stays.
        const std::optional<FiledPlan> saved = store.saveChecked(updated);
        if (!saved) {
            continue; // it left the store meanwhile
        }
        // The saved plan is compared, not the computed one. The announcer may have been destroyed
        // during a request; data() is then null and the call returns at once.
        announceFiledPlanTransition(plan, *saved, announcer.data());
        result.plans.append(*saved);
    }
    co_return result;
}

} // namespace qm
