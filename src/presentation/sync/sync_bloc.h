#pragma once

#include "core/bloc/bloc.h"
#include "presentation/sync/sync_event.h"
#include "presentation/sync/sync_state.h"

#include <QPointer>

namespace qm {

class ConnectivityService;
class SyncService;
class UserDataCache;

// One view of the offline queue for the screens: the sync service's status, the number of queued
// operations and the connection. After InitializeSync every status or connectivity change
// publishes a new state with a freshly read count.
class SyncBloc : public Bloc<SyncEvent, SyncState> {
    Q_OBJECT
public:
    SyncBloc(SyncService& sync, ConnectivityService& connectivity, UserDataCache& cache, QObject* parent = nullptr);

private:
    QCoro::Task<void> onInitialize();
    // A change from one stream; the other value is read when the count has arrived.
    QCoro::Task<void> forwardChange(std::optional<SyncStatus> status, std::optional<bool> isOnline);
    // The queue's size, or the last known one when the cache cannot answer.
    QCoro::Task<int> readPendingCount(bool throughService);

    QPointer<SyncService> m_sync;
    QPointer<ConnectivityService> m_connectivity;
    QPointer<UserDataCache> m_cache;
    bool m_subscribed = false;
};

} // namespace qm
