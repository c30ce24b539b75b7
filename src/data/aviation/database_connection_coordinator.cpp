#include "data/aviation/database_connection_coordinator.h"

namespace qm {

DatabaseConnectionCoordinator::DatabaseConnectionCoordinator(Opener open, Opener openReader, QObject* parent)
    : QObject(parent), m_open(std::move(open)), m_openReader(std::move(openReader))
{
}

DatabaseConnectionCoordinator::~DatabaseConnectionCoordinator() = default;

QCoro::Task<> DatabaseConnectionCoordinator::waitWhileExclusive()
{
    while (m_exclusive) {
        auto finished = qCoro(this, &DatabaseConnectionCoordinator::exclusiveFinished);
        co_await std::move(finished);
    }
}

QCoro::Task<> DatabaseConnectionCoordinator::acquireExclusive()
{
    auto wait = waitWhileExclusive();
    co_await std::move(wait);
    m_exclusive = true;
}

QCoro::Task<> DatabaseConnectionCoordinator::waitForWorkers()
{
    while (m_activeWorkers > 0) {
        auto finished = qCoro(this, &DatabaseConnectionCoordinator::workersFinished);
        co_await std::move(finished);
    }
}

QCoro::Task<Database*> DatabaseConnectionCoordinator::database()
{
    if (m_exclusive) {
        auto wait = waitWhileExclusive();
        co_await std::move(wait);
    }
    if (!m_db) {
        // Runs to the end without waiting, so requests made meanwhile cannot open a second
        // connection.
        m_db = m_open();
    }
    co_return m_db.get();
}

void DatabaseConnectionCoordinator::retire()
{
    m_derived.clear();
    ++m_generation;
    if (!m_db) {
        return;
    }
    m_db->close();
    m_retired.push_back(std::move(m_db));
}

Database* DatabaseConnectionCoordinator::adopt(std::unique_ptr<Database> db)
{
    if (m_db) {
        retire();
    }
    m_db = std::move(db);
    return m_db.get();
}

} // namespace qm
