#pragma once

#include "core/error/result.h"
#include "data/logbook/logbook_entries_subscription.h"
#include "data/logbook/logbook_entry_fields.h"
#include "data/sync/local_change_writer.h"
#include "domain/logbook/imported_flight.h"
#include "domain/logbook/logbook_entry.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Clock;
class Database;
class ConnectivityService;
class ConvexClientProvider;
class SyncService;
class UserDataCache;

// The process-wide services a logbook repository works with; all outlive it.
struct LogbookServices {
    ConvexClientProvider& convex;
    UserDataCache& cache;
    ConnectivityService& connectivity;
    SyncService& sync;
};

// The offline-first store of the pilot's logbook. Every change goes to the user-data cache with
// its queued operation in one transaction, and the sync service sends the queue later; reads come
// from the cache, refreshed from "logbook:list" while the backend is reachable. Nothing throws to
// the caller: failures come back as a CacheFailure (or an absent track).
//
// Construction starts the boot sweep, which queues again any pending row that has no queued
// operation: a row named by a queued "logbook" operation (by its id, client id or server id) or
// listed in the "ids" of a queued "logbook_batch" import is not an orphan and is left alone.
class LogbookRepositoryImpl {
public:
    static inline const QString kListFunction = QStringLiteral("logbook:list");
    static inline const QString kTrackFunction = QStringLiteral("logbook:getTrack");

    LogbookRepositoryImpl(LogbookServices services, Clock& clock);

    // The merged list, newest first, after a refresh when the backend is reachable.
    QCoro::Task<Result<std::vector<LogbookEntry>>> getEntries();
    // Unstarted; the caller connects, then calls start().
    std::unique_ptr<LogbookEntriesSubscription> subscribeToEntries();
    // The new entry's "local_" id.
    QCoro::Task<Result<QString>> createEntry(LogbookEntryFields fields);
    QCoro::Task<Result<>> updateEntry(QString id, LogbookEntryFields fields);
    QCoro::Task<Result<>> deleteEntry(QString id);
    // The duplicate scan and the store run on a worker thread with a connection of its own; the
    // rows and their batch operations are one transaction.
    QCoro::Task<Result<LogbookImportOutcome>> importFlights(std::vector<ImportedFlight> flights);
    QCoro::Task<std::optional<QString>> getTrack(QString id);

    // True once a "logbook:list" refresh has succeeded in this process.
    static bool refreshedThisSession();
    // Back to "not yet refreshed", as at the start of a process (tests that need a fresh session).
    static void resetRefreshedThisSession();

    // Whether the boot sweep started by the constructor has ended.
    bool bootSweepFinished() const { return *m_sweepDone; }

    static QJsonObject createPayload(const LogbookEntry& entry);
    static QJsonObject updatePayload(const LogbookEntryFields& fields);

private:
    bool isReachable() const;
    QCoro::Task<void> refreshLogged(QString logPrefix);

    QPointer<ConvexClientProvider> m_convex;
    QPointer<UserDataCache> m_cache;
    QPointer<ConnectivityService> m_connectivity;
    QPointer<SyncService> m_sync;
    Clock* m_clock;
    std::shared_ptr<bool> m_sweepDone;
    LocalChangeWriter m_writer;
};

} // namespace qm
