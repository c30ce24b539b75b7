/*
 * Runs the aircraft list's loads and writes as coroutines over the repository and reports their
 * progress through the state's status. A write goes from saving to loaded or error, and a
 * successful one queues a reload. Each load also renews a live query, whose lists come back as
 * AircraftUpdated events and replace the list without touching the status.
 */
#include "presentation/aircraft/aircraft_bloc.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"

namespace qm {
namespace {

void logAircraftBloc(const QString& message) { AppLogger::debug(QStringLiteral("AircraftBloc"), message); }

} // namespace

AircraftBloc::AircraftBloc(ConvexClientProvider& convex, UserDataCache& cache, Clock& clock, QObject* parent)
    : Bloc(AircraftState{}, clock, parent), m_repository(convex, cache, clock)
{
    on<LoadAircraft>([this](LoadAircraft) { return onLoad(); });
    on<CreateAircraft>([this](CreateAircraft e) { return onCreate(std::move(e)); });
    on<UpdateAircraft>([this](UpdateAircraft e) {
        const bool isDefault = e.aircraft.isDefault;
        return onUpdate(std::move(e.id), isDefault, AircraftChanges::fromDraft(e.aircraft));
    });
    on<DeleteAircraft>([this](DeleteAircraft e) { return onDelete(std::move(e.id)); });
    // Uses the update path with no field changes, so only the default mark is sent along with the
    // id.
    on<SetDefaultAircraft>([this](SetDefaultAircraft e) { return onUpdate(std::move(e.id), true, AircraftChanges{}); });
    on<AircraftUpdated>([this](AircraftUpdated e) { emit(state().copyWith({.aircraft = std::move(e.aircraft)})); });
}

AircraftBloc::~AircraftBloc() = default;

void AircraftBloc::close()
{
    // Ends the live query first, so it can't add a list to a holder that is closing.
    m_subscription.reset();
    Bloc::close();
}

QCoro::Task<> AircraftBloc::onLoad()
{
    auto self = guard();
    emit(state().copyWith({.status = AircraftStatus::loading}));
    Result<std::vector<Aircraft>> result = co_await m_repository.getAircraft();
    // The holder may have been destroyed or closed during the wait. The guard is tested first,
    // because isClosed() may only be called on an object that still exists.
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith({.status = AircraftStatus::error, .errorMessage = result.failure().message()}));
    } else {
        emit(state().copyWith({.status = AircraftStatus::loaded, .aircraft = std::move(result).value(), .clearError = true}));
    }
    // Also after a failure: the live query brings the list back once the backend answers.
    setupSubscription();
}

void AircraftBloc::setupSubscription()
{
    // Each reload comes through here, so the old query is dropped before a new one is made and
    // lists don't arrive twice.
    m_subscription.reset();
    // An exception is only logged, and the list from the load stays usable without live updates.
    try {
        m_subscription = m_repository.subscribeToAircraft();
    } catch (const std::exception& error) {
        logAircraftBloc(QStringLiteral("Failed to set up subscription: ") + QString::fromStdString(error.what()));
        return;
    }
    connect(m_subscription.get(), &AircraftSubscription::aircraftReceived, this,
            [this](const std::vector<Aircraft>& aircraft) { add(AircraftUpdated{aircraft}); });
    connect(m_subscription.get(), &AircraftSubscription::failed, this,
            [](const QString& error) { logAircraftBloc(QStringLiteral("Subscription error: ") + error); });
}

QCoro::Task<> AircraftBloc::onCreate(CreateAircraft event)
{
    auto self = guard();
    emit(state().copyWith({.status = AircraftStatus::saving}));
    const Result<QString> result = co_await m_repository.createAircraft(std::move(event.aircraft));
    if (!self || isClosed()) {
        co_return;
    }
    // The value returned on success isn't needed, as the reload fetches the list; the result is
    // reduced to success or failure for finishWrite.
    finishWrite(result.isFailure() ? Result<>(result.failure()) : Result<>::success());
}

// The arguments are taken by value because the coroutine goes on after its caller's event is gone,
// and references into it would dangle.
QCoro::Task<> AircraftBloc::onUpdate(QString id, bool isDefault, AircraftChanges changes)
{
    auto self = guard();
    emit(state().copyWith({.status = AircraftStatus::saving}));
    const Result<> result = co_await m_repository.updateAircraft(std::move(id), isDefault, std::move(changes));
    if (!self || isClosed()) {
        co_return;
    }
    finishWrite(result);
}

QCoro::Task<> AircraftBloc::onDelete(QString id)
{
    auto self = guard();
    emit(state().copyWith({.status = AircraftStatus::saving}));
    const Result<> result = co_await m_repository.deleteAircraft(std::move(id));
    if (!self || isClosed()) {
        co_return;
    }
    finishWrite(result);
}

// A failure keeps the present list and doesn't reload, so the error status isn't replaced at once
// by loading.
void AircraftBloc::finishWrite(const Result<>& result)
{
    if (result.isFailure()) {
        emit(state().copyWith({.status = AircraftStatus::error, .errorMessage = result.failure().message()}));
        return;
    }
    // Screens waiting for the end of a save react to this state; the reload brings the list.
    emit(state().copyWith({.status = AircraftStatus::loaded, .clearError = true}));
    add(LoadAircraft{});
}

} // namespace qm
