#pragma once

#include "auth/session_tokens.h"
#include "server/host_reply.h"
#include "server/http_request.h"

#include <QString>

#include <memory>

namespace qm::services {

class BackendService;
class FilingLedger;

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
    // Flight Service's ledger of filed plans, when it runs in the same process; before start.
    void setFilingLedger(const FilingLedger* ledger);
    static ServiceReply error(int status, const QString& message);

private:
    const SessionTokens& m_tokens;
    std::unique_ptr<BackendService> m_backend;
};

} // namespace qm::services
