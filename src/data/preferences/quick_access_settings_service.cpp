/*
 * Stores the pinned tool ids as a string list that is read afresh for each toggle, so services
 * over the same store build on one another's writes.
 */
#include "data/preferences/quick_access_settings_service.h"

namespace qm {

RevisionCounter& QuickAccessSettingsService::revision()
{
    static RevisionCounter counter;
    return counter;
}

QStringList QuickAccessSettingsService::load() const { return m_prefs.getStringList(prefsKey).value_or(QStringList()); }

Result<QStringList> QuickAccessSettingsService::toggle(const QString& toolId)
{
    QStringList ids = load();
    const qsizetype index = ids.indexOf(toolId);
    // The pinned case comes before the limit, so a full list can still shrink: with A and B
    // pinned, toggling A leaves B, while toggling C returns A and B unwritten.
    if (index >= 0) {
        ids.removeAt(index);
    } else if (ids.size() >= maxPins) {
        return ids;
    } else {
        ids.append(toolId);
    }
    const Result<void> saved = save(ids);
    if (saved.isFailure()) {
        return saved.failure();
    }
    return ids;
}

Result<void> QuickAccessSettingsService::save(const QStringList& ids)
{
    if (!m_prefs.setStringList(prefsKey, ids.mid(0, maxPins))) {
        return CacheFailure(QStringLiteral("Failed to save quick access pins"));
    }
    revision().increment();
    return Result<void>::success();
}

} // namespace qm
