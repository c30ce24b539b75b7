/*
 * Turns a row of the sync queue into an operation and decodes its JSON arguments on demand.
 * Reading the row leaves the JSON as text, so a damaged payload doesn't stop the row from loading;
 * the error appears only when data() is called.
 */
#include "data/sync/sync_operation.h"

#include "core/database/row.h"
#include "domain/common/lenient_json.h"

#include <QJsonDocument>

namespace qm {

QJsonObject SyncOperation::data() const
{
    if (!dataJson) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(dataJson->toUtf8(), &error);
    // Valid JSON is not enough: an array such as [1] parses without error and still throws, since
    // arguments need names.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw JsonFormatError(QStringLiteral("queued data of %1:%2 is not a JSON object").arg(entityType, entityId));
    }
    return document.object();
}

SyncOperation SyncOperation::fromMap(const Row& row)
{
    SyncOperation op;
    op.id = row.integer(QStringLiteral("id"));
    op.entityType = row.text(QStringLiteral("entity_type"));
    op.entityId = row.text(QStringLiteral("entity_id"));
    op.operation = row.text(QStringLiteral("operation"));
    op.dataJson = row.optText(QStringLiteral("data_json"));
    op.createdAt = row.integer(QStringLiteral("created_at"));
    // A NULL retry count reads as 0, matching how markSyncFailed counts.
    op.retryCount = row.optInt(QStringLiteral("retry_count")).value_or(0);
    op.lastError = row.optText(QStringLiteral("last_error"));
    return op;
}

} // namespace qm
