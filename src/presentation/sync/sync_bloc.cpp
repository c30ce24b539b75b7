/*
 * Merges the sync service, the connectivity service and the count of queued operations into one
 * SyncState. InitializeSync starts both services, publishes a first state and then subscribes to
 * their signals. Each signal goes through forwardChange(), which reads the count and adds a
 * SyncStatusChanged event, whose handler emits the state. The services are held weakly, so the
 * code checks them again after waiting.
 */
#include "presentation/sync/sync_bloc.h"

#include "core/log/app_logger.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"

#include <exception>

namespace qm {

SyncBloc::SyncBloc(SyncService& sync, ConnectivityService& connectivity, UserDataCache& cache, QObject* parent)
    : Bloc(SyncState{}, sync.clock(), parent), m_sync(&sync), m_connectivity(&connectivity), m_cache(&cache)
{
    on<InitializeSync>([this](InitializeSync) { return onInitialize(); });
    // Emits no state of its own.
    on<SyncNow>([this](SyncNow) {
        if (m_sync) {
            m_sync->syncNow();
        }
    });
    // Leaves out the initialised flag, so copyWith() keeps its present value.
    on<SyncStatusChanged>([this](SyncStatusChanged e) { emit(state().copyWith(e.status, e.pendingCount, e.isOnline)); });
}

QCoro::Task<void> SyncBloc::onInitialize()
{
    auto self = guard();
    QPointer<ConnectivityService> connectivity = m_connectivity;
    QPointer<SyncService> sync = m_sync;
    if (!connectivity || !sync) {
        co_return;
    }
    // Connectivity is initialised before the sync service. After each await the bloc may be closed
    // or a service gone, hence the repeated checks.
    co_await connectivity->initialize();
    if (!self || isClosed() || !sync || !connectivity) {
        co_return;
    }
    co_await sync->initialize();
    if (!self || isClosed() || !sync || !connectivity) {
        co_return;
    }
    const int count = co_await readPendingCount(true);
    if (!self || isClosed() || !sync || !connectivity) {
        co_return;
    }
    emit(state().copyWith(sync->currentStatus(), count, connectivity->isConnected(), true));
    // A second InitializeSync refreshes the state but must not subscribe again, or each signal
    // would be forwarded twice.
    if (m_subscribed) {
        co_return;
    }
    m_subscribed = true;
    // Each change reads the count on its own; the task runs on and checks the guard itself.
    subscribe(sync.data(), &SyncService::statusChanged, [this](SyncStatus status) {
        auto task = forwardChange(status, std::nullopt);
        Q_UNUSED(task);
    });
    subscribe(connectivity.data(), &ConnectivityService::connectivityChanged, [this](bool connected) {
        auto task = forwardChange(std::nullopt, connected);
        Q_UNUSED(task);
    });
}

QCoro::Task<void> SyncBloc::forwardChange(std::optional<SyncStatus> status, std::optional<bool> isOnline)
{
    auto self = guard();
    const int count = co_await readPendingCount(false);
    if (!self || isClosed() || !m_sync || !m_connectivity) {
        co_return;
    }
    // value_or() evaluates its argument even when a value is present, so both services must exist
    // here. For a status change, the connection is read now, after the count arrived.
    add(SyncStatusChanged{status.value_or(m_sync->currentStatus()), count, isOnline.value_or(m_connectivity->isConnected())});
}

QCoro::Task<int> SyncBloc::readPendingCount(bool throughService)
{
    // Taken before the wait: if the state holds 3 and the read throws, the result is 3.
    const int lastKnown = state().pendingCount;
    try {
        if (throughService) {
            QPointer<SyncService> sync = m_sync;
            co_return sync ? co_await sync->pendingCount() : lastKnown;
        }
        QPointer<UserDataCache> cache = m_cache;
        co_return cache ? co_await cache->getPendingSyncCount() : lastKnown;
    } catch (const std::exception& e) {
        // The badge keeps its last count; the status still moves.
        AppLogger::warning(QStringLiteral("SyncBloc"), QStringLiteral("Could not read the pending count: ") + QString::fromUtf8(e.what()));
    }
    co_return lastKnown;
}

} // namespace qm
