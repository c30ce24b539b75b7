#include "backend/backend_service.h"

#include "backend/aircraft_functions.h"
#include "backend/checklist_functions.h"
#include "backend/flight_functions.h"
#include "backend/logbook_functions.h"
#include "backend/personal_functions.h"
#include "backend/record_store.h"
#include "backend/shared_functions.h"

#include "core/database/database.h"
#include "core/database/open_versioned.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"

#include <QJsonDocument>

namespace qm::services {
namespace {

const QString kLog = QStringLiteral("BackendService");

QByteArray envelope(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

ServiceReply success(const QJsonValue& value)
{
    ServiceReply reply;
    reply.body = envelope({{QStringLiteral("status"), QStringLiteral("success")}, {QStringLiteral("value"), value}});
    return reply;
}

ServiceReply failure(int status, const QString& message)
{
    ServiceReply reply;
    reply.status = status;
    reply.body = envelope({{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("errorMessage"), message}});
    return reply;
}

std::unique_ptr<Database> openBackendDatabase(const QString& path)
{
    VersionedSchema schema;
    schema.version = 1;
    schema.create = [](Database& db) { RecordStore::createSchema(db); };
    schema.upgrade = [](Database& db, int) { RecordStore::createSchema(db); };
    std::unique_ptr<Database> db = openVersioned(path, schema);
    // A write-ahead log: a commit is whole once it returns, and a process killed mid-mutation
    // leaves the last commit standing, without a disk flush per call.
    db->query(QStringLiteral("PRAGMA journal_mode=WAL"));
    db->execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    db->execute(QStringLiteral("PRAGMA busy_timeout=5000"));
    return db;
}

} // namespace

BackendService::BackendService(const QString& databasePath) : BackendService(databasePath, Clock::system()) {}

BackendService::BackendService(const QString& databasePath, Clock& clock)
    : m_clock(&clock), m_db(openBackendDatabase(databasePath)), m_store(std::make_unique<RecordStore>(*m_db))
{
    AircraftFunctions::registerInto(m_registry);
    ChecklistFunctions::registerInto(m_registry);
    FlightFunctions::registerInto(m_registry);
    LogbookFunctions::registerInto(m_registry);
    PersonalFunctions::registerInto(m_registry);
    SharedFunctions::registerInto(m_registry);
}

BackendService::~BackendService() = default;

QString BackendService::unauthenticatedMessage() { return QStringLiteral("Unauthenticated: sign in to use this function"); }

QJsonValue BackendService::run(const BackendFunction& function, const QString& userId, const QJsonObject& args)
{
    const auto call = [&] {
        BackendCall backendCall{userId, args, *m_store, m_clock->nowMs(), m_filings};
        return function.handler(backendCall);
    };
    // A query reads one consistent state; a mutation is one transaction that a failure rolls back whole.
    return m_db->transaction(call, function.isMutation ? Database::TransactionKind::immediate : Database::TransactionKind::deferred);
}

ServiceReply BackendService::handle(bool isMutation, const Caller& caller, const QByteArray& requestBody)
{
    // The token is checked first: a caller without a user learns nothing, not even about its body.
    if (!caller.userId || caller.userId->isEmpty()) {
        return failure(kUnauthenticatedStatus, unauthenticatedMessage());
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(requestBody, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return failure(400, QStringLiteral("Malformed request body: ") + parseError.errorString());
    }
    if (!doc.isObject()) {
        return failure(400, QStringLiteral("Malformed request body: expected a JSON object with \"path\" and \"args\""));
    }
    const QJsonObject request = doc.object();
    const QJsonValue path = request.value(QStringLiteral("path"));
    if (!path.isString() || path.toString().isEmpty()) {
        return failure(400, QStringLiteral("Malformed request body: \"path\" must be a function name"));
    }
    const QJsonValue args = request.value(QStringLiteral("args"));
    if (!args.isUndefined() && !args.isObject()) {
        return failure(400, QStringLiteral("Malformed request body: \"args\" must be an object"));
    }
    const QString name = path.toString();
    const BackendFunction* function = m_registry.find(name);
    if (function == nullptr) {
        return failure(404, QStringLiteral("Could not find public function for '%1'").arg(name.left(200)));
    }
    if (function->isMutation != isMutation) {
        return failure(400, QStringLiteral("Trying to execute %1 as %2, but it is defined as %3")
                                .arg(name, isMutation ? QStringLiteral("Mutation") : QStringLiteral("Query"),
                                     function->isMutation ? QStringLiteral("Mutation") : QStringLiteral("Query")));
    }
    try {
        return success(run(*function, *caller.userId, args.toObject()));
    } catch (const BackendFailure& refused) {
        return failure(200, refused.message());
    } catch (const std::exception& error) {
        // The database's own words stay in the services' log; the app gets the hosted backend's plain refusal.
        AppLogger::warning(kLog, name + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
        return failure(500, QStringLiteral("Server Error"));
    }
}

} // namespace qm::services
