#pragma once

#include "backend/backend_registry.h"
#include "backend/record_store.h"

#include <QJsonArray>

namespace qm::services {

// Steps the families' functions share.
namespace record_functions {

// The records as the app reads them, in order.
QJsonArray documents(const std::vector<StoredRecord>& records);
// The caller's live record of the family under that id; another user's id is as unknown as none.
StoredRecord own(BackendCall& call, const QString& family, const QString& id, const QString& notFoundMessage);
// The stored fields with the given ones written over them (a partial update).
QJsonObject merged(QJsonObject fields, const QJsonObject& changes);
// Removes the caller's record of that id if there is one: a removal sent twice is no error.
QJsonValue removeOwn(BackendCall& call, const QString& family, const QString& id);

// The two functions most families have: a list of the caller's live records (no arguments) and
// a removal by {"id"}.
BackendHandler listHandler(const QString& family);
BackendHandler removeByIdHandler(const QString& family);

} // namespace record_functions
} // namespace qm::services
