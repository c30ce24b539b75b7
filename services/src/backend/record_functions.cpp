/*
 * Holds the steps that the handlers of several record families share: turning records into JSON,
 * finding or removing the caller's own record, merging a partial update, and making ready handlers
 * for one family. The lookups pass the call's user id to the store, which keeps a caller to their
 * own records.
 */
#include "backend/record_functions.h"

#include "backend/backend_args.h"

namespace qm::services::record_functions {

QJsonArray documents(const std::vector<StoredRecord>& records)
{
    QJsonArray list;
    for (const StoredRecord& record : records) {
        list.append(RecordStore::document(record));
    }
    return list;
}

StoredRecord own(BackendCall& call, const QString& family, const QString& id, const QString& notFoundMessage)
{
    std::optional<StoredRecord> record = call.store.byId(call.userId, family, id);
    if (!record) {
        throw BackendFailure(notFoundMessage);
    }
    return std::move(*record);
}

QJsonObject merged(QJsonObject fields, const QJsonObject& changes)
{
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        fields.insert(it.key(), it.value());
    }
    return fields;
}

QJsonValue removeOwn(BackendCall& call, const QString& family, const QString& id)
{
    // Deleted records are searched too, so a marked row can also be removed for good.
    if (const std::optional<StoredRecord> record = call.store.byId(call.userId, family, id, true)) {
        call.store.remove(*record);
    }
    return QJsonValue::Null;
}

BackendHandler listHandler(const QString& family)
{
    // The family is captured by value, because the handler is called long after this function has
    // returned.
    return [family](BackendCall& call) -> QJsonValue {
        validateArgs(call.args, {});
        return documents(call.store.list(call.userId, family));
    };
}

BackendHandler removeByIdHandler(const QString& family)
{
    return [family](BackendCall& call) -> QJsonValue {
        validateArgs(call.args, {required("id", ArgType::text)});
        return removeOwn(call, family, textArg(call.args, "id"));
    };
}

} // namespace qm::services::record_functions
