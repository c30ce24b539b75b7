#pragma once

#include "core/database/database.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

class UserDataDatabase;

// One cache of records the app names with its own client id and the backend upserts by it:
// scratchpad pads (`scratchpads_cache`) and user waypoints (`user_waypoints_cache`). Rows: id,
// convex_id, data_json, sync_state, updated_at, synced_at. A save queues one "upsert", a delete
// leaves a tombstone and queues one "delete"; the handler reads the row at sending time.
class ClientRecordStore {
public:
    struct Kind {
        QString table;
        QString entityType;
        // Whether a server list marks deletions ("deletedAt") that the merge applies.
        bool listsDeletions = false;
    };
    static Kind scratchpads();
    static Kind userWaypoints();

    ClientRecordStore(UserDataDatabase& database, Clock& clock, Kind kind);

    QCoro::Task<void> saveWithQueuedUpsert(QString id, QString dataJson);
    QCoro::Task<void> tombstone(QString id);
    // The signed-in pilot's row.
    QCoro::Task<std::optional<Row>> ownedRow(QString id);
    // The signed-in pilot's rows without tombstones, newest first.
    QCoro::Task<std::vector<Row>> visibleRows();
    // The visible rows whose "name" reads `upperName` once trimmed and upper-cased (ASCII), newest
    // first: a lookup by name without reading every record.
    QCoro::Task<std::vector<Row>> visibleRowsNamed(QString upperName);
    QCoro::Task<void> mergeFromServer(std::vector<QJsonObject> records);

    // The row a handler sends, whoever is signed in now (tombstones included).
    QCoro::Task<std::optional<Row>> rowForSync(QString id);
    // A row saved again since the upload read it keeps "pending" and only takes the id.
    QCoro::Task<void> markSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt,
                                 std::optional<qint64> processingQueueId);
    QCoro::Task<void> purgeTombstone(QString id);

private:
    UserDataDatabase& m_database;
    Clock& m_clock;
    Kind m_kind;
};

} // namespace qm
