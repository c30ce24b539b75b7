#pragma once

#include "core/utils/clock.h"
#include "core/utils/revision_counter.h"
#include "domain/flight_plan/filed_plan.h"

#include <QDateTime>
#include <QList>

#include <optional>
#include <stdexcept>

namespace qm {

class PreferencesStore;

// The preferences store could not write the filed plans.
class FiledPlanStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's filed plans: one preference, "filed_plans", a JSON array with the plan saved
// longest ago first. Any number of stores share it. Each read-modify-write runs to its end
// without waiting on anything, so two writers on the UI thread never interleave and a plan saved
// by one is never lost to another. Every write raises revision().
class FiledPlanStore {
public:
    static inline const QString kKey = QStringLiteral("filed_plans");
    static constexpr int kMaxPlans = 12;

    FiledPlanStore(PreferencesStore& preferences, Clock& clock);

    // Every readable stored plan, in stored order; unreadable text reads as none.
    QList<FiledPlan> loadAll() const;
    // Inserts or replaces by flight identifier at the end. Beyond twelve plans the oldest ended
    // plan goes first, then the oldest open one that is not active; an active plan is never
    // pushed out. Throws FiledPlanStoreException when the preference cannot be written.
    void save(const FiledPlan& plan) const;
    // Saves a plan that a status check updated, against what is stored now: the status ratchets
    // against the stored one, so a cancel, close or activation saved meanwhile survives, and an
    // acknowledgement time already stored stays. Nothing is saved for a plan that has left the
    // store meanwhile. Gives the plan as saved.
    std::optional<FiledPlan> saveChecked(const FiledPlan& updated) const;
    // The plans to keep at now (the clock's when not given); the droppable ones are forgotten.
    QList<FiledPlan> activePlans(std::optional<QDateTime> now = std::nullopt) const;

    // Active plans never; ended plans 6 h after their last check (or filing); open plans 8 h
    // after their ETA.
    static bool droppable(const FiledPlan& plan, const QDateTime& now);
    static RevisionCounter& revision();

private:
    void write(const QList<FiledPlan>& plans) const;

    PreferencesStore* m_preferences;
    Clock* m_clock;
};

} // namespace qm
