#pragma once

#include "server/host_reply.h"
#include "server/http_request.h"

#include <QString>

#include <mutex>

namespace qm::services {

// Error tracking: envelopes posted to "/api/<project>/envelope/" with the DSN's public key in
// X-Sentry-Auth, each kept whole as a file in "<dataDir>/error_reports" (named so that the newest
// sorts last), answered with the event's id.
class ErrorTrackingService {
public:
    static inline const QString kPublicKey = QStringLiteral("public");

    explicit ErrorTrackingService(QString dataDir);

    HostReply handle(const HttpRequest& request);
    QString folder() const;

private:
    QString m_dataDir;
    qint64 m_lastStamp = 0;
    int m_sequence = 0;
};

} // namespace qm::services
