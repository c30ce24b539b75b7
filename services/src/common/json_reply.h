#pragma once

#include "common/service_reply.h"

#include <QJsonObject>
#include <QString>

namespace qm::services {

// A JSON reply with this status.
ServiceReply jsonReply(int status, const QJsonObject& body);
// A JSON error reply the app reads as {"detail": text}.
ServiceReply detailReply(int status, const QString& text);
// Random text of letters and digits, from the system's random source: ids, credentials, codes.
QString randomToken(int length);
// Six random decimal digits.
QString randomDigits(int count);
// Seconds and milliseconds since the epoch, from the system clock.
qint64 nowMs();

} // namespace qm::services
