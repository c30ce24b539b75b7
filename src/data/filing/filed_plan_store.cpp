/*
 * Keeps the filed plans as one JSON array in the preferences. Every change loads the whole list,
 * alters it in memory and writes it back whole through write, which also raises the shared
 * revision. Saving moves a plan to the end, so position stands for age, and trimming in save
 * relies on that order. droppable holds the ageing rule, which activePlans applies to the stored
 * list.
 */
#include "data/filing/filed_plan_store.h"

#include "core/preferences/preferences_store.h"
#include "domain/filing/filing_lifecycle.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {

FiledPlanStore::FiledPlanStore(PreferencesStore& preferences, Clock& clock) : m_preferences(&preferences), m_clock(&clock) {}

// The function-local static gives all stores the same counter, so a change made through one store
// shows to those who watch through another.
RevisionCounter& FiledPlanStore::revision()
{
    static RevisionCounter counter;
    return counter;
}

QList<FiledPlan> FiledPlanStore::loadAll() const
{
    const std::optional<QString> text = m_preferences->getString(kKey);
    if (!text) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    QList<FiledPlan> plans;
    // Entries are judged one by one: one that is no object, or that fromMap refuses, is left out
    // and the others still load.
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject()) {
            continue;
        }
        if (std::optional<FiledPlan> plan = FiledPlan::fromMap(value.toObject())) {
            plans.append(std::move(*plan));
        }
    }
    return plans;
}

void FiledPlanStore::write(const QList<FiledPlan>& plans) const
{
    QJsonArray array;
    for (const FiledPlan& plan : plans) {
        array.append(plan.toMap());
    }
    if (!m_preferences->setString(kKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)))) {
        throw FiledPlanStoreException("the filed plans could not be written");
    }
    // Raised only after the write succeeded, so watchers are never told of a change that was not
    // stored.
    revision().increment();
}

void FiledPlanStore::save(const FiledPlan& plan) const
{
    QList<FiledPlan> plans = loadAll();
    // Removing before appending keeps identifiers unique and makes a plan saved again the newest
    // in the list.
    plans.removeIf([&plan](const FiledPlan& p) { return p.flightIdentifier == plan.flightIdentifier; });
    plans.append(plan);
    while (plans.size() > kMaxPlans) {
        // The plan just saved is last and is never the one trimmed.
        qsizetype victim = -1;
        // The search stops at the first match, which is the oldest. With 13 plans of which indexes
        // 2 and 5 have ended, index 2 goes.
        for (qsizetype i = 0; i + 1 < plans.size() && victim < 0; ++i) {
            if (plans[i].isTerminal()) {
                victim = i;
            }
        }
        // Runs only when no older plan has ended; with 13 open plans that are not active, index 0
        // goes.
        for (qsizetype i = 0; i + 1 < plans.size() && victim < 0; ++i) {
            if (plans[i].status != FilingStatus::active) {
                victim = i;
            }
        }
        if (victim < 0) {
            break; // only active plans: keeping one more beats losing a flight in the air
        }
        plans.removeAt(victim);
    }
    write(plans);
}

std::optional<FiledPlan> FiledPlanStore::saveChecked(const FiledPlan& updated) const
{
    const QList<FiledPlan> plans = loadAll();
    for (const FiledPlan& stored : plans) {
        if (stored.flightIdentifier != updated.flightIdentifier) {
            continue;
        }
        FiledPlan merged = updated;
        merged.status = filing_lifecycle::ratchetStatus(stored.status, updated.status);
        if (stored.acknowledgedAtUtc) {
            merged.acknowledgedAtUtc = stored.acknowledgedAtUtc;
        }
        // save loads the list again, moves the plan to the end and may trim others; nothing waits
        // between the two reads, so both see the same plans.
        save(merged);
        return merged;
    }
    return std::nullopt;
}

// The limits are exclusive: a closed plan last checked at 12:00 is still kept at 18:00 and becomes
// droppable a millisecond later.
bool FiledPlanStore::droppable(const FiledPlan& plan, const QDateTime& now)
{
    const QDateTime nowUtc = now.toUTC();
    if (plan.status == FilingStatus::active) {
        return false;
    }
    if (plan.isTerminal()) {
        const QDateTime since = plan.lastCheckedUtc.value_or(plan.filedAtUtc);
        return since.msecsTo(nowUtc) > 6 * 3600'000LL;
    }
    return plan.retentionAnchorUtc().msecsTo(nowUtc) > 8 * 3600'000LL;
}

QList<FiledPlan> FiledPlanStore::activePlans(std::optional<QDateTime> now) const
{
    const QDateTime at = now.value_or(m_clock->now()).toUTC();
    const QList<FiledPlan> all = loadAll();
    QList<FiledPlan> kept;
    for (const FiledPlan& plan : all) {
        if (!droppable(plan, at)) {
            kept.append(plan);
        }
    }
    // Writing only when something was dropped keeps a plain read from raising the revision;
    // otherwise a watcher that calls this on each revision would keep triggering itself.
    if (kept.size() != all.size()) {
        write(kept);
    }
    return kept;
}

} // namespace qm
