#pragma once

#include "core/utils/clock.h"
#include "data/sync/fuel_correction_sync_handler.h"
#include "data/sync/sync_handler_registry.h"
#include "data/sync/sync_operation.h"
#include "data/sync/sync_protocol_exception.h"
#include "data/sync/sync_status.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace qm {

class ConnectivityService;
class ConvexClientProvider;
class UserDataCache;

// Empties the signed-in pilot's queue of offline changes: when asked, it waits 500 ms for further
// requests, then sends the queued operations to the backend one at a time in the order they were
// queued, removes each one that succeeds, records the error on each one that fails (it stays and
// is tried again on every later pass), and writes the backend's answers back into the user-data
// cache. A request that arrives while a pass runs makes another pass follow it. Publishes its
// status and the number of queued operations as signals. Each operation goes to the handler its
// entity kind has in the registry; an operation of a kind without one is logged and dropped.
class SyncService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 500;
    // A fuel-price report is given up as "rejected" at this failed attempt.
    static constexpr int kFuelCorrectionMaxAttempts = FuelCorrectionSyncHandler::kMaxAttempts;

    SyncService(UserDataCache& cache, ConnectivityService& connectivity, ConvexClientProvider& convex, Clock& clock,
                QObject* parent = nullptr);
    ~SyncService() override;

    // The clock the passes run on; the holders that follow this service use it too.
    Clock& clock() const { return *m_clock; }

    // Waits for connectivity, recomputes the status and follows connectivity changes (a
    // reconnection triggers a pass). Repeating it is harmless.
    QCoro::Task<void> initialize();

    SyncStatus currentStatus() const { return m_status; }
    // The last count published by pendingCountChanged; -1 before the first.
    int lastPendingCount() const { return m_pendingCount; }
    QCoro::Task<int> pendingCount();
    bool isSyncing() const { return m_syncing; }

    // The pilot whose records and queue the cache and the passes use. The sign-in gate calls it
    // after the backend client has the pilot's session: a pass follows. A pass under way for
    // another pilot stops before its next operation.
    void signedIn(const QString& userId);
    // Nobody's records are used or sent until the next sign-in.
    void signedOut();

    // Queue without triggering a pass (flight plans and weight-and-balance profiles); prefer the
    // cache's save…WithQueuedOp, which store the record in the same transaction.
    QCoro::Task<void> queueCreate(QString entityType, QString entityId, QJsonObject data);
    QCoro::Task<void> queueUpdate(QString entityType, QString entityId, QJsonObject data);
    QCoro::Task<void> queueDelete(QString entityId);

    // Requests a pass 500 ms after the last request. Returns at once; never fails.
    void syncNow();
    // Recomputes the status from connectivity and the queue.
    QCoro::Task<void> updateStatus();

    // The handler of each entity kind (SyncHandlerRegistry::standard() unless changed).
    SyncHandlerRegistry& handlers() { return m_handlers; }

Q_SIGNALS:
    // One value per change of currentStatus().
    void statusChanged(qm::SyncStatus status);
    // The number of the signed-in pilot's queued operations, when it changes.
    void pendingCountChanged(int count);

private:
    void setStatus(SyncStatus status);
    QCoro::Task<void> queueOperation(QString entityType, QString entityId, QString operation, std::optional<QJsonObject> data);
    QCoro::Task<void> performSync();
    QCoro::Task<void> runPass();
    QCoro::Task<void> processSyncOperation(SyncOperation op);
    QCoro::Task<void> refreshPendingCount();
    bool mayContinue(const QString& owner) const;

    QPointer<UserDataCache> m_cache;
    QPointer<ConnectivityService> m_connectivity;
    QPointer<ConvexClientProvider> m_convex;
    Clock* m_clock;
    SyncStatus m_status = SyncStatus::synced;
    int m_pendingCount = -1;
    bool m_syncing = false;
    bool m_passRequested = false;
    Clock::TimerId m_debounce = 0;
    QMetaObject::Connection m_connectivityConnection;
    // The pilot whose queue the running pass sends.
    std::optional<QString> m_passOwner;
    SyncHandlerRegistry m_handlers = SyncHandlerRegistry::standard();
};

} // namespace qm
