#pragma once

#include "auth/session_tokens.h"
#include "server/host_reply.h"
#include "server/http_request.h"

#include <QString>

#include <memory>

namespace qm::services {

class BackendService;

// The backend's port: "/api/query" and "/api/mutation" posted with a JSON body, the caller read
// from the bearer token and handed with the body to the backend's functions. Bodies over 8 MB
// are refused, except a logbook batch import, which may reach the host's own bound.
class BackendRouter {
public:
    static constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaxBatchBytes = 64 * 1024 * 1024;
    static inline const QString kBatchFunction = QStringLiteral("logbook:importBatch");

    BackendRouter(const QString& databasePath, const SessionTokens& tokens);
    ~BackendRouter();

    HostReply handle(const HttpRequest& request);
    static ServiceReply error(int status, const QString& message);

private:
    const SessionTokens& m_tokens;
    std::unique_ptr<BackendService> m_backend;
};

} // namespace qm::services
