#pragma once

#include "core/database/database.h"
#include "core/utils/run_in_worker.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm {

// Who holds the connection to one database file, and when. All calls come from the UI thread.
// The first opening is single-flight (the opener runs to the end without waiting); while an
// exclusive section (an import or a clear) runs, requests for the connection wait for it and
// then receive the new connection; worker reads have connections of their own, and an exclusive
// section can wait for them to finish. Closed connections are kept so that a pointer handed out
// earlier raises "database is closed" instead of touching freed memory.
//
// Torn down while requests wait on it (an import or a clear running, workers a section waits
// for), it wakes each of them from the event loop once it is gone, and they fail with
// DatabaseError closedMessage().
class DatabaseConnectionCoordinator : public QObject {
    Q_OBJECT
public:
    // "the aviation database is closed": what a request fails with once the database's owner is gone.
    static QString closedMessage();

    using Opener = std::function<std::unique_ptr<Database>()>;

    // `open` makes the shared connection (on the UI thread); `openReader` a read-only
    // connection of a worker read, called on that worker's thread.
    DatabaseConnectionCoordinator(Opener open, Opener openReader, QObject* parent = nullptr);
    ~DatabaseConnectionCoordinator() override;

    // The open connection; opens it on the first request and after it was closed. An error of
    // the opening reaches the caller and the next request tries again. The pointer is valid until
    // the next wait of the caller.
    QCoro::Task<Database*> database();

    // Runs fn(Database&) on a worker thread with a reader connection of its own; see
    // DatabaseHelper::readOnWorker.
    template <typename Fn>
    auto readOnWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&, Database&>>;

    // An exclusive section: `co_await acquireExclusive()`, then an ExclusiveGuard for its
    // duration, whose end wakes the requests that waited.
    class ExclusiveGuard;
    QCoro::Task<> acquireExclusive();
    // Returns once no worker read runs.
    QCoro::Task<> waitForWorkers();

    // Closes the open connection (if any) and drops the values derived from it.
    void retire();
    // Makes `db` the open connection, in place of none.
    Database* adopt(std::unique_ptr<Database> db);

    // Values derived from the file behind the open connection; see DatabaseHelper.
    quint64 generation() const { return m_generation; }
    template <typename T>
    std::optional<std::shared_ptr<const T>> derived(const QString& key) const
    {
        const auto it = m_derived.find(key);
        if (it == m_derived.end()) {
            return std::nullopt;
        }
        return std::static_pointer_cast<const T>(it->second);
    }
    template <typename T>
    void setDerived(const QString& key, quint64 generation, std::shared_ptr<const T> value)
    {
        if (generation == m_generation && m_db) {
            m_derived[key] = std::move(value);
        }
    }

private:
    class WorkerLease;
    struct WaitState;

    QCoro::Task<> waitWhileExclusive();

    Opener m_open;
    Opener m_openReader;
    std::unique_ptr<Database> m_db;
    // One small object per import or clear.
    std::vector<std::unique_ptr<Database>> m_retired;
    std::map<QString, std::shared_ptr<const void>> m_derived;
    quint64 m_generation = 0;
    std::shared_ptr<WaitState> m_state;
};

// What the coordinator shares with the requests waiting on it. It outlives the coordinator, so
// that a waiter resumed after the coordinator is gone finds it closed and touches nothing else.
struct DatabaseConnectionCoordinator::WaitState {
    bool closed = false;
    bool exclusive = false;
    int activeWorkers = 0;
    // Suspended frames: a QCoro task is never destroyed before it ends, so they stay valid.
    std::vector<std::coroutine_handle<>> exclusiveWaiters;
    std::vector<std::coroutine_handle<>> workerWaiters;

    // Resumes the waiters of the list (emptied) from the event loop, never from inside the caller:
    // the guard's or the coordinator's end.
    static void wake(const std::shared_ptr<WaitState>& state, std::vector<std::coroutine_handle<>>& waiters);
};

// Both live in coroutine frames, which a worker's end or a reply may resume after the
// coordinator's owner has been torn down: they touch only the shared wait state.
class DatabaseConnectionCoordinator::ExclusiveGuard {
public:
    explicit ExclusiveGuard(DatabaseConnectionCoordinator& coordinator) : m_state(coordinator.m_state) {}
    ~ExclusiveGuard()
    {
        // Once closed, the coordinator's end has woken the waiters already.
        if (!m_state->closed) {
            m_state->exclusive = false;
            WaitState::wake(m_state, m_state->exclusiveWaiters);
        }
    }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

private:
    std::shared_ptr<WaitState> m_state;
};

class DatabaseConnectionCoordinator::WorkerLease {
public:
    explicit WorkerLease(const std::shared_ptr<WaitState>& state) : m_state(state) { ++m_state->activeWorkers; }
    ~WorkerLease()
    {
        if (--m_state->activeWorkers == 0 && !m_state->closed) {
            WaitState::wake(m_state, m_state->workerWaiters);
        }
    }
    WorkerLease(const WorkerLease&) = delete;
    WorkerLease& operator=(const WorkerLease&) = delete;

private:
    std::shared_ptr<WaitState> m_state;
};

template <typename Fn>
auto DatabaseConnectionCoordinator::readOnWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&, Database&>>
{
    // Opens (or creates) the file first and waits for a running exclusive section.
    co_await database();
    WorkerLease lease(m_state);
    auto read = [open = m_openReader, fn = std::move(fn)]() mutable {
        std::unique_ptr<Database> db = open();
        return fn(*db);
    };
    auto task = runInWorker(std::move(read));
    co_return co_await std::move(task);
}

} // namespace qm
