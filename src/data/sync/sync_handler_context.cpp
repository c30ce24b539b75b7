/*
 * Forwards a handler's call to the backend client's mutation. A destroyed client raises an
 * exception, so a handler can't mistake it for a null answer.
 */
#include "data/sync/sync_handler_context.h"

#include "data/backend/convex_client_provider.h"
#include "data/sync/sync_protocol_exception.h"
#include "data/sync/user_data_cache.h"

namespace qm {

QCoro::Task<QJsonValue> SyncHandlerContext::call(QString functionPath, QJsonObject args) const
{
    QPointer<ConvexClientProvider> client = convex;
    if (!client) {
        throw SyncProtocolException(QStringLiteral("the backend client is gone"));
    }
    co_return co_await client->mutation(functionPath, args);
}

} // namespace qm
