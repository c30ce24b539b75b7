#include "server/backend_router.h"

#include "common/json_reply.h"

#if __has_include("backend/backend_service.h")
#include "backend/backend_service.h"
#define QMS_WITH_BACKEND 1
#else
#define QMS_WITH_BACKEND 0
namespace qm::services {
class BackendService {};
} // namespace qm::services
#endif

namespace qm::services {
namespace {

// Whether a body names the batch import as its function, read from its first bytes only: the
// body may be large and is parsed whole by the backend alone.
bool namesBatchImport(const QByteArray& body)
{
    const QByteArray head = body.left(4096);
    const QByteArray quoted = '"' + BackendRouter::kBatchFunction.toUtf8() + '"';
    const qsizetype at = head.indexOf(quoted);
    if (at < 0) {
        return false;
    }
    const QByteArray before = head.left(at).simplified();
    return before.endsWith("\"path\":") || before.endsWith("\"path\" :");
}

} // namespace

BackendRouter::BackendRouter(const QString& databasePath, const SessionTokens& tokens) : m_tokens(tokens)
{
#if QMS_WITH_BACKEND
    m_backend = std::make_unique<BackendService>(databasePath);
#else
    Q_UNUSED(databasePath);
#endif
}

BackendRouter::~BackendRouter() = default;

bool BackendRouter::hasBackend() { return QMS_WITH_BACKEND != 0; }

ServiceReply BackendRouter::error(int status, const QString& message)
{
    return jsonReply(status, QJsonObject{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("errorMessage"), message}});
}

HostReply BackendRouter::handle(const HttpRequest& request)
{
    const bool query = request.path == QLatin1String("/api/query");
    const bool mutation = request.path == QLatin1String("/api/mutation");
    if (!query && !mutation) {
        return error(404, QStringLiteral("Not found"));
    }
    if (request.method != "POST") {
        return error(405, QStringLiteral("Use POST"));
    }
    if (request.body.size() > kMaxBodyBytes && !(mutation && namesBatchImport(request.body))) {
        return error(413, QStringLiteral("The request body is too large"));
    }
    const Caller caller = m_tokens.verifyHeader(request.header("authorization"), nowMs() / 1000);
#if QMS_WITH_BACKEND
    return m_backend->handle(mutation, caller, request.body);
#else
    Q_UNUSED(caller);
    return error(503, QStringLiteral("The backend's functions are not part of this build"));
#endif
}

} // namespace qm::services
