#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// Aircraft, flight plans and checklists: "<module>:create", ":update" and ":remove". A create's
// answer re-keys the cached record to the backend's id; checklists are not kept in the cache.
class RecordSyncHandler : public SyncHandler {
public:
    RecordSyncHandler(QString entityType, QString module);

    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;

private:
    static QCoro::Task<void> send(QString entityType, QString module, SyncOperation op, QJsonObject data, SyncHandlerContext context);

    QString m_entityType;
    QString m_module;
};

} // namespace qm
