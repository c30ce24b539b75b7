#pragma once

#include "core/bloc/bloc.h"
#include "data/aircraft/aircraft_repository.h"
#include "presentation/aircraft/aircraft_event.h"
#include "presentation/aircraft/aircraft_state.h"

#include <memory>

namespace qm {

class Clock;
class ConvexClientProvider;
class UserDataCache;

// Holds the pilot's aircraft for the screens: loads them (the cached list when the backend
// cannot be reached), follows them with a live query restarted by every load, and turns the
// screens' writes into backend calls, each followed by a reload. Several holders exist at once,
// each with its own repository and live query.
class AircraftBloc : public Bloc<AircraftEvent, AircraftState> {
public:
    AircraftBloc(ConvexClientProvider& convex, UserDataCache& cache, Clock& clock, QObject* parent = nullptr);
    ~AircraftBloc() override;

    // Ends the live query as well.
    void close() override;

private:
    QCoro::Task<> onLoad();
    QCoro::Task<> onCreate(CreateAircraft event);
    QCoro::Task<> onUpdate(QString id, bool isDefault, AircraftChanges changes);
    QCoro::Task<> onDelete(QString id);
    void finishWrite(const Result<>& result);
    void setupSubscription();

    AircraftRepository m_repository;
    std::unique_ptr<AircraftSubscription> m_subscription;
};

} // namespace qm
