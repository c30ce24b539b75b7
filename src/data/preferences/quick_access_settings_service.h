#pragma once

#include "core/error/result.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/revision_counter.h"

#include <QStringList>

namespace qm {

// The quick-access tools the pilot pins to the main navigation ("quick_access_pins", in pin
// order, at most two written). Any number of these services may exist: the state lives in the
// preferences store and the process-wide revision counter, which rises after every write.
class QuickAccessSettingsService {
public:
    static constexpr int maxPins = 2;
    static inline const QString prefsKey = QStringLiteral("quick_access_pins");

    explicit QuickAccessSettingsService(PreferencesStore& prefs) : m_prefs(prefs) {}

    static RevisionCounter& revision();

    // The stored ids, whole (even when longer than two), or an empty list.
    QStringList load() const;
    // Unpins a pinned tool; pins another at the end unless two are pinned already, in which case
    // nothing is written and the counter stays. Answers the list after the change.
    Result<QStringList> toggle(const QString& toolId);
    // Writes the first two ids, then raises the counter.
    Result<void> save(const QStringList& ids);

private:
    PreferencesStore& m_prefs;
};

} // namespace qm
