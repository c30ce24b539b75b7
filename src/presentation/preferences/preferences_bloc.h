#pragma once

#include "core/bloc/bloc.h"
#include "data/preferences/preferences_repository.h"
#include "presentation/preferences/preferences_event.h"
#include "presentation/preferences/preferences_state.h"

#include <memory>

namespace qm {

class Clock;
class ConvexClientProvider;

// Holds the pilot's synchronised preferences while the main application is shown: loads them,
// follows them with a live query, and shows the pilot's changes at once, before the backend
// confirms them. A failed change stays shown until the live query brings the backend's value.
class PreferencesBloc : public Bloc<PreferencesEvent, PreferencesState> {
public:
    PreferencesBloc(ConvexClientProvider& convex, Clock& clock, QObject* parent = nullptr);
    ~PreferencesBloc() override;

    // Ends the live query as well.
    void close() override;

private:
    QCoro::Task<> onLoad();
    QCoro::Task<> onReset();
    QCoro::Task<> applyChange(UserPreferences::Changes changes);
    void setupSubscription();

    PreferencesRepository m_repository;
    std::unique_ptr<PreferencesSubscription> m_subscription;
};

} // namespace qm
