/*
 * Turns logbook events into states: it loads entries, applies changes through the repository and
 * follows a polling subscription. Create, update and delete share one path that publishes saving,
 * awaits the repository and, on success, queues a fresh load. Each load that finishes while the
 * bloc is open also restarts the subscription, whose signals come back as events rather than
 * touching the state directly. Handlers that wait on the repository check afterwards that the bloc
 * is alive and open, then take the current state afresh, because a poll may have changed it
 * meanwhile.
 */
#include "presentation/logbook/logbook_bloc.h"

#include "core/log/app_logger.h"
#include "domain/logbook/currency_calculator.h"

#include <exception>

namespace qm {

LogbookBloc::LogbookBloc(LogbookServices services, Clock& clock, QObject* parent)
    : Bloc(LogbookState{}, clock, parent),
      m_services(services),
      m_repository(std::make_unique<LogbookRepositoryImpl>(services, clock))
{
    on<LoadLogbookEntries>([this](LoadLogbookEntries) { return onLoad(); });
    on<CreateLogbookEntry>([this](CreateLogbookEntry e) { return onCreate(std::move(e)); });
    on<UpdateLogbookEntry>([this](UpdateLogbookEntry e) { return onUpdate(std::move(e)); });
    on<DeleteLogbookEntry>([this](DeleteLogbookEntry e) { return onDelete(std::move(e)); });
    on<LogbookEntriesUpdated>([this](LogbookEntriesUpdated e) { onEntriesUpdated(std::move(e)); });
    // No new entries came, so only the refresh flag is brought up to date; entries and dashboard
    // stay as they are.
    on<LogbookPollUnchanged>([this](LogbookPollUnchanged) {
        LogbookState next = state();
        next.serverRefreshedThisSession = LogbookRepositoryImpl::refreshedThisSession();
        emit(std::move(next));
    });
    on<ImportFlights>([this](ImportFlights e) { return onImport(std::move(e)); });
}

LogbookBloc::~LogbookBloc() = default;

void LogbookBloc::close()
{
    // Dropped before the base class closes, so that no poll result can add an event to a closed
    // bloc.
    m_subscription.reset();
    Bloc::close();
}

// Uses entries and the current time only. The pilot's review and medical dates are not passed
// here; LogbookCurrencyTab computes its own dashboard with them.
CurrencyDashboard LogbookBloc::dashboardOf(const std::vector<LogbookEntry>& entries) const
{
    return CurrencyCalculator::compute(entries, clock().now());
}

QCoro::Task<void> LogbookBloc::onLoad()
{
    auto self = guard();
    LogbookState loading = state();
    loading.status = LogbookStatus::loading;
    emit(loading);
    Result<std::vector<LogbookEntry>> result = co_await m_repository->getEntries();
    if (!self || isClosed()) {
        co_return;
    }
    LogbookState next = state();
    // A failed load replaces status and message only, so entries loaded earlier remain in the
    // state.
    if (result.isFailure()) {
        next.status = LogbookStatus::error;
        next.errorMessage = result.failure().message();
    } else {
        next.status = LogbookStatus::loaded;
        next.currencyDashboard = dashboardOf(result.value());
        next.entries = std::move(result).value();
        next.errorMessage.reset();
        next.serverRefreshedThisSession = LogbookRepositoryImpl::refreshedThisSession();
    }
    emit(std::move(next));
    // Runs after a failed load too, so polling can still bring entries in later.
    listen();
}

void LogbookBloc::listen()
{
    // Assigning destroys the previous subscription and its connections, so repeated loads do not
    // pile up pollers. Signals are connected before start() so that none is missed.
    m_subscription = m_repository->subscribeToEntries();
    QObject::connect(m_subscription.get(), &LogbookEntriesSubscription::entriesReceived, this,
                     [this](const std::vector<LogbookEntry>& entries) { add(LogbookEntriesUpdated{entries}); });
    QObject::connect(m_subscription.get(), &LogbookEntriesSubscription::entriesUnchanged, this, [this] { add(LogbookPollUnchanged{}); });
    QObject::connect(m_subscription.get(), &LogbookEntriesSubscription::failed, this, [](const QString& error) {
        AppLogger::warning(QStringLiteral("LogbookBloc"), QStringLiteral("Subscription error: ") + error);
    });
    m_subscription->start();
}

void LogbookBloc::onEntriesUpdated(LogbookEntriesUpdated event)
{
    LogbookState next = state();
    // An unchanged poll keeps the dashboard as it is (and the state equal, so nothing is published).
    if (event.entries != next.entries) {
        // Computed before the next line moves the entries out of the event.
        next.currencyDashboard = dashboardOf(event.entries);
        next.entries = std::move(event.entries);
    }
    next.serverRefreshedThisSession = LogbookRepositoryImpl::refreshedThisSession();
    emit(std::move(next));
}

// Shared ending for create, update and delete. QCoro tasks start eagerly, so the repository call
// is already under way when saving is published. On success the states run saving, loaded, then
// loading and loaded again from the queued reload; on failure they stop at error and the old
// entries stay.
QCoro::Task<void> LogbookBloc::finishChange(QCoro::Task<Result<>> change)
{
    auto self = guard();
    LogbookState saving = state();
    saving.status = LogbookStatus::saving;
    emit(saving);
    Result<> result = co_await std::move(change);
    if (!self || isClosed()) {
        co_return;
    }
    LogbookState next = state();
    // Counts finished changes, failed ones included, so two outcomes in a row differ even if the
    // rest of the state is equal.
    next.saveSerial += 1;
    if (result.isFailure()) {
        next.status = LogbookStatus::error;
        next.errorMessage = result.failure().message();
        emit(std::move(next));
        co_return;
    }
    next.status = LogbookStatus::loaded;
    next.errorMessage.reset();
    emit(std::move(next));
    add(LoadLogbookEntries{});
}

QCoro::Task<void> LogbookBloc::onCreate(CreateLogbookEntry event)
{
    auto self = guard();
    // The id is not needed here: the reload brings the new entry.
    auto create = [](LogbookRepositoryImpl* repository, LogbookEntryFields fields) -> QCoro::Task<Result<>> {
        Result<QString> created = co_await repository->createEntry(std::move(fields));
        if (created.isFailure()) {
            co_return created.failure();
        }
        co_return Result<>::success();
    };
    co_await finishChange(create(m_repository.get(), std::move(event.fields)));
}

QCoro::Task<void> LogbookBloc::onUpdate(UpdateLogbookEntry event)
{
    co_await finishChange(m_repository->updateEntry(std::move(event.id), std::move(event.fields)));
}

QCoro::Task<void> LogbookBloc::onDelete(DeleteLogbookEntry event)
{
    co_await finishChange(m_repository->deleteEntry(std::move(event.id)));
}

// Fetches the entries itself instead of queuing a load, so the import result and the new list
// appear in one state. The running subscription is left in place.
QCoro::Task<void> LogbookBloc::onImport(ImportFlights event)
{
    auto self = guard();
    LogbookState saving = state();
    saving.status = LogbookStatus::saving;
    // Cleared at the start so that a failed import does not leave the previous import's result
    // showing.
    saving.lastImportResult.reset();
    emit(saving);
    Result<LogbookImportOutcome> imported = co_await m_repository->importFlights(std::move(event.flights));
    if (!self || isClosed()) {
        co_return;
    }
    if (imported.isFailure()) {
        LogbookState next = state();
        next.status = LogbookStatus::error;
        next.errorMessage = imported.failure().message();
        emit(std::move(next));
        co_return;
    }
    Result<std::vector<LogbookEntry>> entries = co_await m_repository->getEntries();
    if (!self || isClosed()) {
        co_return;
    }
    LogbookState next = state();
    if (entries.isFailure()) {
        next.status = LogbookStatus::error;
        next.errorMessage = entries.failure().message();
    } else {
        next.status = LogbookStatus::loaded;
        next.currencyDashboard = dashboardOf(entries.value());
        next.entries = std::move(entries).value();
        next.lastImportResult = imported.value();
        next.errorMessage.reset();
    }
    emit(std::move(next));
}

} // namespace qm
