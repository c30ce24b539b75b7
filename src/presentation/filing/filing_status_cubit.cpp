#include "presentation/filing/filing_status_cubit.h"

#include "core/log/app_logger.h"
#include "data/filing/filed_plan_ledger_sync.h"
#include "domain/filing/filing_lifecycle.h"
#include "presentation/filing/filed_plan_announcer.h"
#include "presentation/filing/filed_plan_refresh.h"

namespace qm {

FilingStatusCubit::FilingStatusCubit(FilingService service, FiledPlanStore store, ConvexClientProvider* convex,
                                     QPointer<FiledPlanAnnouncer> announcer, Clock& clock, QObject* parent)
    : Cubit<FilingStatusState>(FilingStatusState{}, clock, parent), m_service(service), m_store(store), m_convex(convex),
      m_announcer(std::move(announcer))
{
}

FiledPlan FilingStatusCubit::applyEnvelope(const FiledPlan& plan, const QJsonObject& envelope, const QDateTime& checkTime)
{
    return filing_lifecycle::applyEnvelope(plan, envelope, checkTime);
}

QCoro::Task<void> FilingStatusCubit::load()
{
    auto self = guard();
    FilingStatusState loading = state();
    loading.loading = true;
    loading.error.reset();
    emit(loading);
    FiledPlanStore store = m_store;
    Clock* clock = &this->clock();
    if (m_convex) {
        auto hydrating = FiledPlanLedgerSync::hydrate(clock->now(), store, *m_convex);
        co_await std::move(hydrating);
    }
    QList<FiledPlan> plans;
    try {
        plans = store.activePlans(clock->now());
    } catch (const std::exception& error) {
        plans = store.loadAll();
        AppLogger::warning(QStringLiteral("FilingStatusCubit"), QString::fromStdString(error.what()));
    }
    if (!self || isClosed()) {
        co_return;
    }
    FilingStatusState done = state();
    done.plans = plans;
    done.loading = false;
    emit(done);
}

void FilingStatusCubit::listenToStore()
{
    QObject::disconnect(m_storeConnection);
    m_storeConnection = QObject::connect(&FiledPlanStore::revision(), &RevisionCounter::changed, this, [this] { onStoreRevision(); });
}

void FilingStatusCubit::onStoreRevision()
{
    if (isClosed()) {
        return;
    }
    // Reading without dropping: a write made from inside this listener would re-enter it.
    const QDateTime now = clock().now();
    QList<FiledPlan> plans;
    for (const FiledPlan& plan : m_store.loadAll()) {
        if (!FiledPlanStore::droppable(plan, now)) {
            plans.append(plan);
        }
    }
    FilingStatusState next = state();
    next.plans = plans;
    emit(next);
}

void FilingStatusCubit::stopPolling()
{
    if (m_pollTimer) {
        cancelTimer(*m_pollTimer);
        m_pollTimer.reset();
    }
}

void FilingStatusCubit::startPolling()
{
    stopPolling();
    if (isClosed()) {
        return;
    }
    m_pollTimer = every(kPollMs, [this] {
        const bool anyOpen = std::any_of(state().plans.begin(), state().plans.end(), [](const FiledPlan& p) { return p.isOpen(); });
        if (!anyOpen) {
            stopPolling();
            return;
        }
        QCoro::Task<void> tick = refreshAll();
        Q_UNUSED(tick);
    });
}

QCoro::Task<void> FilingStatusCubit::refreshAll()
{
    auto self = guard();
    FiledPlanRefreshResult result;
    try {
        auto pass = refreshFiledPlansOnce(m_service, m_store, clock(), m_announcer);
        result = co_await std::move(pass);
    } catch (const std::exception& error) {
        if (self && !isClosed()) {
            FilingStatusState failed = state();
            failed.error = QString::fromStdString(error.what());
            emit(failed);
        }
        co_return;
    }
    if (!self || isClosed()) {
        co_return;
    }
    FilingStatusState next = state();
    next.plans = result.plans;
    // A pass without error clears an old one: the pilot sees what is true now.
    next.error = result.firstError;
    emit(next);
}

QCoro::Task<void> FilingStatusCubit::act(FiledPlan plan, Action action)
{
    auto self = guard();
    FilingService service = m_service;
    FiledPlanStore store = m_store;
    Clock* clock = &this->clock();
    QPointer<FiledPlanAnnouncer> announcer = m_announcer;
    const FilingHandle handle{plan.flightIdentifier, plan.versionStamp};
    FilingStatus status = FilingStatus::cancelled;
    try {
        if (action == Action::cancel) {
            auto calling = service.cancel(handle);
            co_await std::move(calling);
        } else if (action == Action::close) {
            status = FilingStatus::closed;
            auto calling = service.close(handle);
            co_await std::move(calling);
        } else {
            status = FilingStatus::active;
            auto calling = service.activate(handle, clock->now());
            co_await std::move(calling);
        }
    } catch (const FilingException& error) {
        if (self && !isClosed()) {
            FilingStatusState failed = state();
            failed.error = error.detail();
            emit(failed);
        }
        co_return;
    }
    const FiledPlan updated = plan.copyWith(clock->now(), status);
    std::optional<QString> saveError;
    try {
        store.save(updated);
    } catch (const std::exception& error) {
        saveError = QStringLiteral("Flight Service has it, but this device could not record it: ") + QString::fromStdString(error.what());
    }
    if (announcer) {
        if (action == Action::close) {
            announcer->announce(kClosedText, false);
        } else if (action == Action::activate) {
            announcer->announce(kActivatedText, true);
        }
    }
    if (!self || isClosed()) {
        co_return;
    }
    FilingStatusState next = state();
    bool replaced = false;
    for (FiledPlan& p : next.plans) {
        if (p.flightIdentifier == updated.flightIdentifier) {
            p = updated;
            replaced = true;
        }
    }
    if (!replaced) {
        next.plans.append(updated);
    }
    next.error = saveError;
    emit(next);
}

QCoro::Task<void> FilingStatusCubit::cancel(FiledPlan plan)
{
    auto running = act(std::move(plan), Action::cancel);
    co_await std::move(running);
}

QCoro::Task<void> FilingStatusCubit::closePlan(FiledPlan plan)
{
    auto running = act(std::move(plan), Action::close);
    co_await std::move(running);
}

QCoro::Task<void> FilingStatusCubit::activate(FiledPlan plan)
{
    auto running = act(std::move(plan), Action::activate);
    co_await std::move(running);
}

void FilingStatusCubit::close()
{
    QObject::disconnect(m_storeConnection);
    stopPolling();
    Cubit<FilingStatusState>::close();
}

} // namespace qm
