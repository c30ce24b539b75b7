#pragma once

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "data/sync/sync_operation.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

class UserDataDatabase;

// The queue of changes still to be sent to the backend (`sync_queue` of "user_data.db"). The
// pilot's reads see their own rows; the writes of the sync handlers act on a row by its id,
// whoever is signed in now. The static steps run inside a transaction of their caller, so a
// store can write a record and its queued operation together.
class SyncQueueStore {
public:
    SyncQueueStore(UserDataDatabase& database, Clock& clock);

    // Replaces the queued row of the same entity type, id and operation with a new one at the end
    // of the order, in one transaction.
    QCoro::Task<void> queueSync(QString entityType, QString entityId, QString operation, std::optional<QJsonObject> data);
    // The signed-in pilot's queue, by created_at, then id.
    QCoro::Task<std::vector<SyncOperation>> getPendingSyncOperations();
    QCoro::Task<std::vector<SyncOperation>> getPendingOperationsForType(QString entityType);
    QCoro::Task<int> getPendingSyncCount();
    // The queue row as stored, whoever owns it; none when gone.
    QCoro::Task<std::optional<SyncOperation>> getSyncOperation(qint64 id);
    QCoro::Task<void> removeSyncOperation(qint64 id);
    QCoro::Task<void> markSyncFailed(qint64 id, QString error);

    // Replaces the queued row of the same entity type, id and operation.
    static void insertRow(Database& db, const QString& owner, const QString& entityType, const QString& entityId,
                          const QString& operation, const std::optional<QJsonObject>& data, qint64 createdAt);
    // Drops every queued operation of the record (a record made on this machine and deleted before
    // it was ever sent leaves nothing for the backend).
    static void removeQueuedOperations(Database& db, const QString& entityType, const QString& entityId);
    // Whether another row than `exceptQueueId` is queued for the record (of that operation, when
    // given).
    static bool hasQueuedOperation(Database& db, const QString& entityType, const QString& id, qint64 exceptQueueId,
                                   const std::optional<QString>& operation = std::nullopt);
    // Moves the other queued operations of a record from localId to serverId; a queued second
    // "create" becomes an "update", so the record is not created twice.
    static void retargetQueuedOperations(Database& db, const QString& entityType, const QString& localId, const QString& serverId,
                                         qint64 processingQueueId);

private:
    UserDataDatabase& m_database;
    Clock& m_clock;
};

} // namespace qm
