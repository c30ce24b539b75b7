#include "data/sync/local_id.h"

#include <QUuid>

namespace qm {

bool isLocalId(const QString& id) { return id.startsWith(QStringLiteral("local_")); }

QString newLocalId() { return QStringLiteral("local_") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace qm
