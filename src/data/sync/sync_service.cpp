/*
 * Drives the passes that send queued operations: a request restarts a debounce timer, the timer
 * starts a pass, and the pass takes a snapshot of the queue and works through it one operation at
 * a time. The flags for a running pass and for a requested one keep passes from overlapping.
 * Status and pending count are computed from connectivity and the cache's queue, and are emitted
 * when they change. Members are held through QPointer and checked again after a co_await, because
 * the service or the cache may be destroyed while a coroutine is suspended.
 */
#include "data/sync/sync_service.h"

#include "data/sync/user_data_cache.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"

#include "core/log/app_logger.h"

#include <exception>

namespace qm {
namespace {

void syncServiceLog(const QString& line) { AppLogger::debug(QStringLiteral("SyncService"), line); }

QString syncServiceErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

SyncService::SyncService(UserDataCache& cache, ConnectivityService& connectivity, ConvexClientProvider& convex, Clock& clock, QObject* parent)
    : QObject(parent), m_cache(&cache), m_connectivity(&connectivity), m_convex(&convex), m_clock(&clock)
{
    connect(&cache, &UserDataCache::queueChanged, this, [this] { refreshPendingCount(); });
}

// A timer still pending is cancelled here; coroutines still suspended notice the destruction
// through their own QPointer.
SyncService::~SyncService()
{
    if (m_debounce != 0) {
        m_clock->cancel(m_debounce);
    }
}

QCoro::Task<void> SyncService::initialize()
{
    QPointer<SyncService> self(this);
    QPointer<ConnectivityService> connectivity = m_connectivity;
    if (!connectivity) {
        co_return;
    }
    co_await connectivity->initialize();
    if (!self || !connectivity) {
        co_return;
    }
    updateStatus();
    // The connection is kept so that a repeated initialize() does not connect twice, which would
    // run the lambda twice for each connectivity change.
    if (!m_connectivityConnection) {
        m_connectivityConnection = connect(connectivity, &ConnectivityService::connectivityChanged, this, [this](bool connected) {
            if (connected) {
                syncServiceLog(QStringLiteral("Back online, triggering sync"));
                syncNow();
            } else {
                setStatus(SyncStatus::offline);
            }
        });
    }
    syncServiceLog(QStringLiteral("Initialized"));
}

QCoro::Task<int> SyncService::pendingCount()
{
    QPointer<UserDataCache> cache = m_cache;
    if (!cache) {
        co_return 0;
    }
    co_return co_await cache->getPendingSyncCount();
}

void SyncService::signedIn(const QString& userId)
{
    if (!m_cache) {
        return;
    }
    // The user must be set before the next calls: the status count and the pass both work on the
    // cache's current user.
    m_cache->setCurrentUser(userId);
    syncServiceLog(QStringLiteral("Signed in, triggering sync"));
    updateStatus();
    syncNow();
}

void SyncService::signedOut()
{
    if (m_debounce != 0) {
        m_clock->cancel(m_debounce);
        m_debounce = 0;
    }
    // A pass already running is not interrupted here. It stops at its next mayContinue(), since an
    // empty current user no longer equals the pass's owner, and with this flag cleared no further
    // pass follows it.
    m_passRequested = false;
    if (m_cache) {
        m_cache->setCurrentUser(std::nullopt);
    }
}

// The arguments are taken by value because the coroutine may outlive the caller's strings. The
// status is recomputed once the row is queued, but no pass is requested.
QCoro::Task<void> SyncService::queueOperation(QString entityType, QString entityId, QString operation, std::optional<QJsonObject> data)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    co_await cache->queueSync(entityType, entityId, operation, data);
    if (self) {
        updateStatus();
    }
}

QCoro::Task<void> SyncService::queueCreate(QString entityType, QString entityId, QJsonObject data)
{
    co_await queueOperation(std::move(entityType), std::move(entityId), sync_op::create, std::move(data));
}

QCoro::Task<void> SyncService::queueUpdate(QString entityType, QString entityId, QJsonObject data)
{
    co_await queueOperation(std::move(entityType), std::move(entityId), sync_op::update, std::move(data));
}

QCoro::Task<void> SyncService::queueDelete(QString entityId)
{
    co_await queueOperation(sync_entity::flightPlan, std::move(entityId), sync_op::remove, std::nullopt);
}

void SyncService::syncNow()
{
    // Each request replaces the waiting timer. With requests at 0 ms and 300 ms, one pass starts
    // at 800 ms.
    if (m_debounce != 0) {
        m_clock->cancel(m_debounce);
    }
    QPointer<SyncService> self(this);
    m_debounce = m_clock->schedule(kDebounceMs, [self] {
        if (!self) {
            return;
        }
        // Cleared before the pass starts, so that a later syncNow() or the destructor does not
        // cancel a timer that has already fired.
        self->m_debounce = 0;
        // A QCoro task starts at once and runs on when the returned object is dropped, so the pass
        // needs no one to await it.
        self->performSync();
    });
}

void SyncService::setStatus(SyncStatus status)
{
    if (status == m_status) {
        return;
    }
    m_status = status;
    syncServiceLog(QStringLiteral("Status changed to ") + toString(status));
    Q_EMIT statusChanged(status);
}

QCoro::Task<void> SyncService::updateStatus()
{
    QPointer<SyncService> self(this);
    if (!m_connectivity || m_connectivity->isOffline()) {
        setStatus(SyncStatus::offline);
        co_return;
    }
    if (m_syncing) {
        // The pass sets the status when it ends.
        co_return;
    }
    int count = 0;
    try {
        count = co_await pendingCount();
    } catch (const std::exception& e) {
        if (self) {
            syncServiceLog(QStringLiteral("Could not count queued operations: ") + syncServiceErrorText(e));
        }
        co_return;
    }
    // A pass may have started while the count was read; its "syncing" status must not be
    // overwritten.
    if (self && !m_syncing) {
        setStatus(count < 1 ? SyncStatus::synced : SyncStatus::pending);
    }
}

// Without a signed-in user the count is 0. As m_pendingCount starts at -1, the first result is
// emitted even when it is 0. A failed count leaves the last value in place.
QCoro::Task<void> SyncService::refreshPendingCount()
{
    QPointer<SyncService> self(this);
    int count = 0;
    try {
        if (m_cache && m_cache->currentUser()) {
            count = co_await pendingCount();
        }
    } catch (const std::exception& e) {
        if (self) {
            syncServiceLog(QStringLiteral("Could not count queued operations: ") + syncServiceErrorText(e));
        }
        co_return;
    }
    if (self && count != m_pendingCount) {
        m_pendingCount = count;
        Q_EMIT pendingCountChanged(count);
    }
}

// Asked before each operation, so a change of pilot, session or connection takes effect between
// two operations and not in the middle of one.
bool SyncService::mayContinue(const QString& owner) const
{
    return m_cache && m_cache->currentUser() == owner && m_convex && m_convex->hasAuthSession() && m_connectivity
        && m_connectivity->isConnected();
}

QCoro::Task<void> SyncService::performSync()
{
    if (m_syncing) {
        // Remembered: the changes that asked for it are sent by a pass right after this one.
        syncServiceLog(QStringLiteral("Already syncing, another pass follows"));
        m_passRequested = true;
        co_return;
    }
    if (!m_connectivity || m_connectivity->isOffline()) {
        syncServiceLog(QStringLiteral("Offline, cannot sync"));
        setStatus(SyncStatus::offline);
        co_return;
    }
    if (!m_convex || !m_convex->hasAuthSession()) {
        syncServiceLog(QStringLiteral("Convex not initialized, skipping sync"));
        co_return;
    }
    if (!m_cache || !m_cache->currentUser()) {
        syncServiceLog(QStringLiteral("No signed-in user, skipping sync"));
        co_return;
    }
    QPointer<SyncService> self(this);
    // Set before the first co_await. The checks above and this line run without suspending, so a
    // second call cannot slip in between and start a parallel pass.
    m_syncing = true;
    m_passRequested = false;
    m_passOwner = m_cache->currentUser();
    setStatus(SyncStatus::syncing);
    co_await runPass();
    if (!self) {
        co_return;
    }
    // Must be cleared before the follow-up call below, which would otherwise see a running pass
    // and merely set the request flag again. Three requests during one pass lead to a single
    // further pass.
    m_syncing = false;
    m_passOwner.reset();
    if (m_passRequested) {
        m_passRequested = false;
        performSync();
    }
}

// Catches every std::exception itself, so that performSync() gets to clear m_syncing; an escaping
// one would block all later passes.
QCoro::Task<void> SyncService::runPass()
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    // A local copy: the comparison in mayContinue() must stay with the pilot this pass began for.
    const QString owner = *m_passOwner;
    try {
        const std::vector<SyncOperation> ops = co_await cache->getPendingSyncOperations();
        if (!self || !cache) {
            co_return;
        }
        if (ops.empty()) {
            syncServiceLog(QStringLiteral("No pending operations"));
            setStatus(SyncStatus::synced);
            co_return;
        }
        syncServiceLog(QStringLiteral("Processing %1 pending operations").arg(ops.size()));
        for (const SyncOperation& op : ops) {
            if (!mayContinue(owner)) {
                // Another pilot signed in, the session ended or the connection went: the rest
                // waits, untouched, for a pass of its owner.
                syncServiceLog(QStringLiteral("Stopping this pass: the session or the connection changed"));
                break;
            }
            // Read again: an answer earlier in this pass may have moved it to a backend id, and a
            // save may have replaced it (the replacement waits for the next pass).
            const std::optional<SyncOperation> current = co_await cache->getSyncOperation(op.id);
            if (!self || !cache) {
                co_return;
            }
            // Removed or replaced since the snapshot was taken, so there is nothing left to send
            // under this id.
            if (!current) {
                continue;
            }
            std::optional<QString> failure;
            try {
                co_await processSyncOperation(*current);
                if (!self || !cache) {
                    co_return;
                }
                // Reached when the handler returned without throwing. If the removal itself
                // throws, the operation is recorded as failed although the backend has taken it.
                co_await cache->removeSyncOperation(current->id);
            } catch (const std::exception& e) {
                // Only the text is kept here, because C++ does not allow co_await inside a catch
                // block; markSyncFailed() therefore runs after it.
                failure = syncServiceErrorText(e);
            }
            if (!self || !cache) {
                co_return;
            }
            if (failure) {
                syncServiceLog(QStringLiteral("Operation failed: ") + *failure);
                co_await cache->markSyncFailed(current->id, *failure);
                if (!self || !cache) {
                    co_return;
                }
            }
        }
        const int count = co_await cache->getPendingSyncCount();
        if (!self) {
            co_return;
        }
        // Counts what is still queued, not just failures. If one of three operations fails, the
        // count is 1 and the status is "error"; an operation queued during the pass has the same
        // effect.
        setStatus(count < 1 ? SyncStatus::synced : SyncStatus::error);
    } catch (const std::exception& e) {
        if (self) {
            syncServiceLog(QStringLiteral("Sync failed: ") + syncServiceErrorText(e));
            setStatus(SyncStatus::error);
        }
    }
}

QCoro::Task<void> SyncService::processSyncOperation(SyncOperation op)
{
    const QJsonObject data = op.data();
    syncServiceLog(QStringLiteral("Processing %1 for %2:%3").arg(op.operation, op.entityType, op.entityId));
    const SyncHandler* handler = m_handlers.find(op.entityType);
    if (!handler) {
        // Returning normally counts as success, so runPass() removes the row.
        syncServiceLog(QStringLiteral("Unknown entity type: ") + op.entityType);
        co_return;
    }
    // Named, not a temporary of the co_await expression: GCC 12 was seen to destroy that twice.
    const SyncHandlerContext context{this, m_cache, m_convex};
    co_await handler->process(op, data, context);
}

} // namespace qm
