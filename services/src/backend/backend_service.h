#pragma once

#include "backend/backend_registry.h"
#include "common/service_reply.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace qm {
class Clock;
class Database;
}

namespace qm::services {

class FilingLedger;
class RecordStore;

// The hosted backend's half of the app's record calls: POST /api/query and /api/mutation with a
// JSON body {"path": "module:function", "args": {...}}, answered with {"status": "success",
// "value": ...} or {"status": "error", "errorMessage": ...}. Records live in one SQLite file;
// each mutation is one transaction, so a failing one leaves nothing behind. One database
// connection: call it from one thread (the server's event loop).
class BackendService {
public:
    explicit BackendService(const QString& databasePath);
    BackendService(const QString& databasePath, Clock& clock);
    ~BackendService();
    BackendService(const BackendService&) = delete;
    BackendService& operator=(const BackendService&) = delete;

    ServiceReply handle(bool isMutation, const Caller& caller, const QByteArray& requestBody);

    const BackendRegistry& registry() const { return m_registry; }
    // Flight Service's ledger, read by the filing functions; set before the first call.
    void setFilingLedger(const FilingLedger* ledger) { m_filings = ledger; }

    // The error every call without a valid user gets, before anything is read or written.
    static constexpr int kUnauthenticatedStatus = 401;
    static QString unauthenticatedMessage();

private:
    QJsonValue run(const BackendFunction& function, const QString& userId, const QJsonObject& args);

    Clock* m_clock;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RecordStore> m_store;
    BackendRegistry m_registry;
    const FilingLedger* m_filings = nullptr;
};

} // namespace qm::services
