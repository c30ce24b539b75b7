#pragma once

#include "core/bloc/bloc.h"
#include "data/pads/scratchpad_pads_repository.h"
#include "presentation/pads/scratchpad_pads_state.h"

#include <memory>

namespace qm {

class PreferencesStore;

// The pad list's holder: cached pads at once, then the backend's; the legacy single pad copied
// into a "Notes" text pad once per pilot; create and delete.
class ScratchpadPadsBloc : public Bloc<ScratchpadPadsEvent, ScratchpadPadsState> {
    Q_OBJECT
public:
    // The per-pilot flag that the legacy pad has been carried over; the key ends with the user id.
    static inline const QString kLegacyMigratedKeyPrefix = QStringLiteral("scratchpad_legacy_migrated_");

    ScratchpadPadsBloc(ScratchpadPadsRepository repository, PreferencesStore& preferences, Clock& clock, QObject* parent = nullptr);

private:
    QCoro::Task<void> onLoad();
    QCoro::Task<void> onCreate(CreatePad event);
    QCoro::Task<void> onDelete(DeletePad event);
    std::optional<QString> legacyFlagKey() const;

    std::shared_ptr<ScratchpadPadsRepository> m_repository;
    PreferencesStore* m_preferences;
};

} // namespace qm
