#pragma once

#include <QString>

namespace qm {

// An id made on this machine ("local_…") that the backend has not yet replaced with its own.
bool isLocalId(const QString& id);
// A new local id: "local_" and a random UUID.
QString newLocalId();

} // namespace qm
