#include "presentation/weight_balance/weight_balance_bloc.h"

#include "core/log/app_logger.h"

namespace qm {

WeightBalanceBloc::WeightBalanceBloc(ConvexClientProvider& convex, UserDataCache& cache, ConnectivityService& connectivity, Clock& clock,
                                     QObject* parent)
    : Bloc(WeightBalanceState{}, clock, parent), m_repository(convex, cache, connectivity, clock)
{
    on<LoadWBProfile>([this](LoadWBProfile e) { return onLoad(std::move(e.aircraftId)); });
    on<SaveWBProfile>([this](SaveWBProfile e) { return onSave(std::move(e.profile)); });
    on<UpdateStationWeight>([this](UpdateStationWeight e) { onUpdateStationWeight(e); });
    on<CalculateWB>([this](CalculateWB) { onCalculate(); });
}

WeightBalanceBloc::~WeightBalanceBloc() = default;

QCoro::Task<> WeightBalanceBloc::onLoad(QString aircraftId)
{
    auto self = guard();
    emit(state().copyWith({.status = WBStatus::loading}));
    Result<std::optional<WeightBalanceProfile>> result = co_await m_repository.getByAircraftId(std::move(aircraftId));
    if (!self || isClosed()) {
        co_return;
    }
    // Built from the state current now, so weights typed during the load are kept.
    if (result.isFailure()) {
        emit(state().copyWith({.status = WBStatus::error, .errorMessage = result.failure().message()}));
    } else if (!result.value()) {
        emit(state().copyWith({.status = WBStatus::loaded, .clearProfile = true, .clearError = true}));
    } else {
        emit(state().copyWith({.status = WBStatus::loaded, .profile = *result.value(), .clearError = true}));
    }
}

QCoro::Task<> WeightBalanceBloc::onSave(WeightBalanceProfile profile)
{
    auto self = guard();
    emit(state().copyWith({.status = WBStatus::saving}));
    const Result<QString> result = co_await m_repository.save(profile);
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith({.status = WBStatus::error, .errorMessage = result.failure().message()}));
    } else {
        emit(state().copyWith({.status = WBStatus::loaded, .profile = profile.copyWith(result.value()), .clearError = true}));
    }
}

void WeightBalanceBloc::onUpdateStationWeight(const UpdateStationWeight& event)
{
    std::map<int, double> weights = state().stationWeights;
    weights[event.stationIndex] = event.weightLbs;
    emit(state().copyWith({.stationWeights = weights}));
    if (state().profile) {
        emit(state().copyWith({.status = WBStatus::calculated, .result = m_calculator.calculate(*state().profile, weights)}));
    }
}

void WeightBalanceBloc::onCalculate()
{
    if (!state().profile) {
        AppLogger::debug(QStringLiteral("WeightBalanceBloc"), QStringLiteral("No profile loaded for calculation"));
        return;
    }
    emit(state().copyWith({.status = WBStatus::calculated, .result = m_calculator.calculate(*state().profile, state().stationWeights)}));
}

} // namespace qm
