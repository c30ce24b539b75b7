/*
 * Turns preference events into states and backend calls. The constructor ties each event type to
 * its handler: the unit, time and pilot date updates go through applyChange, which shows the
 * change and then sends it, while loading and resetting wait for the repository before they show
 * preferences. A load ends by opening the live query, whose values come back as PreferencesUpdated
 * events. Each coroutine checks after its wait that the bloc is still there and open before it
 * emits again.
 */
#include "presentation/preferences/preferences_bloc.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"

namespace qm {
namespace {

void logPreferencesBloc(const QString& message) { AppLogger::debug(QStringLiteral("PreferencesBloc"), message); }

} // namespace

PreferencesBloc::PreferencesBloc(ConvexClientProvider& convex, Clock& clock, QObject* parent)
    : Bloc(PreferencesState{}, clock, parent), m_repository(convex, clock)
{
    on<LoadPreferences>([this](LoadPreferences) { return onLoad(); });
    on<ResetPreferences>([this](ResetPreferences) { return onReset(); });
    // A fresh Changes carries just the edited setting, so it is sent without the others.
    on<UpdateDistanceUnits>([this](UpdateDistanceUnits e) {
        UserPreferences::Changes changes;
        changes.distanceUnits = e.units;
        return applyChange(changes);
    });
    on<UpdateAltitudeUnits>([this](UpdateAltitudeUnits e) {
        UserPreferences::Changes changes;
        changes.altitudeUnits = e.units;
        return applyChange(changes);
    });
    on<UpdateSpeedUnits>([this](UpdateSpeedUnits e) {
        UserPreferences::Changes changes;
        changes.speedUnits = e.units;
        return applyChange(changes);
    });
    on<UpdateTemperatureUnits>([this](UpdateTemperatureUnits e) {
        UserPreferences::Changes changes;
        changes.temperatureUnits = e.units;
        return applyChange(changes);
    });
    on<UpdateTimeDisplay>([this](UpdateTimeDisplay e) {
        UserPreferences::Changes changes;
        changes.timeDisplay = e.display;
        return applyChange(changes);
    });
    on<UpdatePilotDates>([this](UpdatePilotDates e) {
        UserPreferences::Changes changes;
        changes.flightReviewDate = e.flightReviewDate;
        changes.medicalDate = e.medicalDate;
        changes.medicalValidityMonths = e.medicalValidityMonths;
        return applyChange(changes);
    });
    // Replaces the preferences alone; the status and the error message stay as they were.
    on<PreferencesUpdated>([this](PreferencesUpdated e) { emit(state().copyWith({.preferences = std::move(e.preferences)})); });
}

PreferencesBloc::~PreferencesBloc() = default;

void PreferencesBloc::close()
{
    // Dropped before the base class closes, so that the live query adds no more events to a
    // closing bloc.
    m_subscription.reset();
    Bloc::close();
}

QCoro::Task<> PreferencesBloc::onLoad()
{
    auto self = guard();
    emit(state().copyWith({.status = PreferencesStatus::loading}));
    const Result<UserPreferences> result = co_await m_repository.getPreferences();
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith({.status = PreferencesStatus::error, .errorMessage = result.failure().message()}));
    } else {
        emit(state().copyWith({.status = PreferencesStatus::loaded, .preferences = result.value(), .clearError = true}));
    }
    // Also after a failure: the live query brings the preferences once the backend answers.
    setupSubscription();
}

void PreferencesBloc::setupSubscription()
{
    // Dropped first, so that a repeated load does not leave two live queries and none is held if
    // subscribing throws.
    m_subscription.reset();
    try {
        m_subscription = m_repository.subscribeToPreferences();
    } catch (const std::exception& error) {
        logPreferencesBloc(QStringLiteral("Failed to set up subscription: ") + QString::fromStdString(error.what()));
        return;
    }
    // The value goes through add rather than straight to emit, so it is handled as an event like
    // the others.
    connect(m_subscription.get(), &PreferencesSubscription::preferencesReceived, this,
            [this](const UserPreferences& preferences) { add(PreferencesUpdated{preferences}); });
    connect(m_subscription.get(), &PreferencesSubscription::failed, this,
            [](const QString& error) { logPreferencesBloc(QStringLiteral("Subscription error: ") + error); });
}

// Takes the changes by value, since the caller's are a local of the event lambda and gone once
// this coroutine suspends and the lambda returns. On failure only the status and message change;
// the preferences shown are not rolled back.
QCoro::Task<> PreferencesBloc::applyChange(UserPreferences::Changes changes)
{
    auto self = guard();
    // Shown at once; the backend's answer only matters when it fails.
    emit(state().copyWith({.preferences = state().preferences.copyWith(changes)}));
    const Result<> result = co_await m_repository.updatePreferences(changes);
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith({.status = PreferencesStatus::error, .errorMessage = result.failure().message()}));
    }
}

QCoro::Task<> PreferencesBloc::onReset()
{
    auto self = guard();
    emit(state().copyWith({.status = PreferencesStatus::saving}));
    const Result<> result = co_await m_repository.resetPreferences();
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith({.status = PreferencesStatus::error, .errorMessage = result.failure().message()}));
    } else {
        // The defaults are built here and stamped with the current time, not read back from the
        // backend.
        emit(state().copyWith({.status = PreferencesStatus::loaded,
                               .preferences = UserPreferences::defaults(clock().nowMs()),
                               .clearError = true}));
    }
}

} // namespace qm
