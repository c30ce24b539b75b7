#include "server/backend_router.h"

#include "common/json_reply.h"

#include "backend/backend_service.h"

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

BackendRouter::BackendRouter(const QString& databasePath, const SessionTokens& tokens)
    : m_tokens(tokens), m_backend(std::make_unique<BackendService>(databasePath))
{
}

BackendRouter::~BackendRouter() = default;

void BackendRouter::setFilingLedger(const FilingLedger* ledger) { m_backend->setFilingLedger(ledger); }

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
    return m_backend->handle(mutation, caller, request.body);
}

} // namespace qm::services
