#include "data/aviation/database_connection_coordinator.h"

#include <QCoreApplication>

namespace qm {
namespace {

// Suspends the awaiting frame in a list of waiters, until WaitState::wake resumes it.
struct Enlist {
    std::vector<std::coroutine_handle<>>& waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { waiters.push_back(waiting); }
    void await_resume() const noexcept {}
};

} // namespace

QString DatabaseConnectionCoordinator::closedMessage() { return QStringLiteral("the aviation database is closed"); }

void DatabaseConnectionCoordinator::WaitState::wake(
    const std::shared_ptr<WaitState>& state, std::vector<std::coroutine_handle<>>& waiters)
{
    QCoreApplication* const app = QCoreApplication::instance();
    // Without an application there is no loop left to resume them on.
    if (waiters.empty() || !app) {
        return;
    }
    // The state stays alive while the frames run, whoever else lets it go meanwhile.
    QMetaObject::invokeMethod(
        app,
        [state, waiting = std::exchange(waiters, {})] {
            for (const std::coroutine_handle<> frame : waiting) {
                frame.resume();
            }
        },
        Qt::QueuedConnection);
}

DatabaseConnectionCoordinator::DatabaseConnectionCoordinator(Opener open, Opener openReader, QObject* parent)
    : QObject(parent), m_open(std::move(open)), m_openReader(std::move(openReader)), m_state(std::make_shared<WaitState>())
{
}

DatabaseConnectionCoordinator::~DatabaseConnectionCoordinator()
{
    // Woken only once this object is gone, they find the state closed and throw.
    m_state->closed = true;
    WaitState::wake(m_state, m_state->exclusiveWaiters);
    WaitState::wake(m_state, m_state->workerWaiters);
}

QCoro::Task<> DatabaseConnectionCoordinator::waitWhileExclusive()
{
    // Held by the frame, which may resume after the coordinator is gone: then only it is touched.
    const std::shared_ptr<WaitState> state = m_state;
    while (state->exclusive) {
        co_await Enlist{state->exclusiveWaiters};
        if (state->closed) {
            throw DatabaseError(closedMessage());
        }
    }
}

QCoro::Task<> DatabaseConnectionCoordinator::acquireExclusive()
{
    auto wait = waitWhileExclusive();
    co_await std::move(wait);
    m_state->exclusive = true;
}

QCoro::Task<> DatabaseConnectionCoordinator::waitForWorkers()
{
    const std::shared_ptr<WaitState> state = m_state;
    while (state->activeWorkers > 0) {
        co_await Enlist{state->workerWaiters};
        if (state->closed) {
            throw DatabaseError(closedMessage());
        }
    }
}

QCoro::Task<Database*> DatabaseConnectionCoordinator::database()
{
    if (m_state->exclusive) {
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
