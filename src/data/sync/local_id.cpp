#include "data/sync/local_id.h"

namespace qm {

bool isLocalId(const QString& id) { return id.startsWith(QStringLiteral("local_")); }

} // namespace qm
