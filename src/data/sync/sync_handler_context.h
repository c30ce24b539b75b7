#pragma once

#include "data/backend/convex_client_provider.h"
#include "data/sync/user_data_cache.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

namespace qm {

// What a sync handler works with while it sends one operation: the backend client, the cache the
// answer is written into, and the service that runs the pass. A handler holds it by value; after
// every wait it checks alive() before it writes an answer back.
struct SyncHandlerContext {
    QPointer<QObject> service;
    QPointer<UserDataCache> cache;
    QPointer<ConvexClientProvider> convex;

    // The service and the cache are still there.
    bool alive() const { return service && cache; }
    // The backend mutation `functionPath` ("module:function") with the arguments; throws
    // SyncProtocolException when the client is gone and the client's error when the call fails.
    QCoro::Task<QJsonValue> call(QString functionPath, QJsonObject args) const;
};

} // namespace qm
