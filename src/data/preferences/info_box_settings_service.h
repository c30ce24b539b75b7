#pragma once

#include "core/error/result.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/revision_counter.h"
#include "domain/preferences/info_box_config.h"

namespace qm {

// The layout of the map's info boxes ("info_box_config", the JSON text of the configuration).
// Anything stored that does not decode to a configuration reads as the eight defaults, without
// touching what is stored. The process-wide revision counter rises after every write.
class InfoBoxSettingsService {
public:
    static inline const QString prefsKey = QStringLiteral("info_box_config");

    explicit InfoBoxSettingsService(PreferencesStore& prefs) : m_prefs(prefs) {}

    static RevisionCounter& revision();

    InfoBoxConfig load() const;
    Result<void> save(const InfoBoxConfig& config);
    // Forgets the stored layout, so the defaults show.
    Result<void> reset();

private:
    PreferencesStore& m_prefs;
};

} // namespace qm
