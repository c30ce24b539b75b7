#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// A batch of imported logbook entries ("logbook:importBatch"): the entries named by the queued
// ids, read as stored now; each pair of client id and backend id in the answer re-keys its entry.
// An entry whose stored JSON is damaged stays pending; the rest of the batch goes.
class LogbookBatchSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;

private:
    // One entry of the call, from the stored entry JSON.
    static QJsonObject importObject(const QString& rowId, const QJsonObject& entry);
};

} // namespace qm
