#pragma once

// Row texts shared by the stores of "user_data.db"; not for other use.

#include <QJsonObject>
#include <QString>

namespace qm::user_data_rows {

inline const QString kSynced = QStringLiteral("synced");
inline const QString kPending = QStringLiteral("pending");
inline const QString kPendingDelete = QStringLiteral("pending_delete");

// The columns a record row is read with, in their stored order (owner_id stays inside the cache).
inline const QString kRecordColumns = QStringLiteral("id, convex_id, data_json, sync_state, updated_at, synced_at");
inline const QString kLogbookColumns = QStringLiteral("id, convex_id, client_id, data_json, sync_state, updated_at, synced_at");
inline const QString kQueueColumns =
    QStringLiteral("id, entity_type, entity_id, operation, data_json, created_at, retry_count, last_error");
inline const QString kCorrectionColumns = QStringLiteral(
    "client_id, airport_id, fbo_name, fuel_type, service_type, price, unavailable, status, created_at_ms, fetched_at_ms");

// The log source of every store of the file: their lines read as the cache's own.
inline const QString kLogSource = QStringLiteral("UserDataCache");

QString jsonText(const QJsonObject& object);
// The object of a stored JSON text; throws JsonFormatError naming `what` when it is not one.
QJsonObject parseObject(const QString& text, const QString& what);
// "?, ?, ?" for n parameters.
QString placeholders(int n);

} // namespace qm::user_data_rows
