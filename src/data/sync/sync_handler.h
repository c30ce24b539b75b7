#pragma once

#include "data/sync/sync_handler_context.h"
#include "data/sync/sync_operation.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace qm {

class Row;

// Sends the queued operations of one entity kind: one backend call per operation, and the answer
// written back into the user-data cache. A handler keeps no state of a pass: it may be asked
// again before an earlier call has ended, and it touches nothing of its own after a wait.
class SyncHandler {
public:
    virtual ~SyncHandler() = default;

    // Throws on failure; the operation then stays queued with the error recorded on it. `data`
    // is op.data(), decoded once by the service.
    virtual QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const = 0;

protected:
    // Every line of a handler is the sync service's own.
    static const QString& logSource();

    // The answer as the text the error messages show; empty for null.
    static QString answerText(const QJsonValue& answer);
    // The id a create answers with: a text (or a number written as text). Anything else is no id.
    static QString answerId(const QJsonValue& answer);
    // A stored record; a damaged one fails its operation (which stays queued) rather than upload
    // empty content over the backend's copy.
    static QJsonObject storedRecord(const Row& row);
    // "id" first, then every key of the data, so a key "id" of the data wins.
    static QJsonObject updateArgs(const QString& entityId, const QJsonObject& data);
    static QString textOr(const QJsonObject& data, const QString& key, const QString& fallback);
};

} // namespace qm
