#pragma once

#include "core/bloc/bloc.h"
#include "data/aircraft/weight_balance_repository.h"
#include "domain/aircraft/weight_balance_calculator.h"
#include "presentation/weight_balance/weight_balance_event.h"
#include "presentation/weight_balance/weight_balance_state.h"

namespace qm {

class Clock;
class ConnectivityService;
class ConvexClientProvider;
class UserDataCache;

// The holder of one weight-and-balance screen: loads an aircraft's profile, saves an edited one,
// keeps the station weights the pilot types and recomputes the loading after each.
class WeightBalanceBloc : public Bloc<WeightBalanceEvent, WeightBalanceState> {
public:
    WeightBalanceBloc(ConvexClientProvider& convex, UserDataCache& cache, ConnectivityService& connectivity, Clock& clock,
                      QObject* parent = nullptr);
    ~WeightBalanceBloc() override;

private:
    QCoro::Task<> onLoad(QString aircraftId);
    QCoro::Task<> onSave(WeightBalanceProfile profile);
    void onUpdateStationWeight(const UpdateStationWeight& event);
    void onCalculate();

    WeightBalanceRepository m_repository;
    WeightBalanceCalculator m_calculator;
};

} // namespace qm
