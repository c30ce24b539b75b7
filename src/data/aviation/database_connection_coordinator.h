#pragma once

#include "core/database/database.h"
#include "core/utils/run_in_worker.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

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
class DatabaseConnectionCoordinator : public QObject {
    Q_OBJECT
public:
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

Q_SIGNALS:
    // Wake-ups for requests waiting on an exclusive section, and on workers; not for other use.
    void exclusiveFinished();
    void workersFinished();

private:
    class WorkerLease;

    QCoro::Task<> waitWhileExclusive();

    Opener m_open;
    Opener m_openReader;
    std::unique_ptr<Database> m_db;
    // One small object per import or clear.
    std::vector<std::unique_ptr<Database>> m_retired;
    std::map<QString, std::shared_ptr<const void>> m_derived;
    quint64 m_generation = 0;
    bool m_exclusive = false;
    int m_activeWorkers = 0;
};

// Both live in coroutine frames, which a worker's end or a reply may resume after the
// coordinator's owner has been torn down: they touch the coordinator only while it exists.
class DatabaseConnectionCoordinator::ExclusiveGuard {
public:
    explicit ExclusiveGuard(DatabaseConnectionCoordinator& coordinator) : m_coordinator(&coordinator) {}
    ~ExclusiveGuard()
    {
        if (m_coordinator) {
            m_coordinator->m_exclusive = false;
            Q_EMIT m_coordinator->exclusiveFinished();
        }
    }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

private:
    QPointer<DatabaseConnectionCoordinator> m_coordinator;
};

class DatabaseConnectionCoordinator::WorkerLease {
public:
    explicit WorkerLease(DatabaseConnectionCoordinator* coordinator) : m_coordinator(coordinator)
    {
        ++m_coordinator->m_activeWorkers;
    }
    ~WorkerLease()
    {
        if (m_coordinator && --m_coordinator->m_activeWorkers == 0) {
            Q_EMIT m_coordinator->workersFinished();
        }
    }
    WorkerLease(const WorkerLease&) = delete;
    WorkerLease& operator=(const WorkerLease&) = delete;

private:
    QPointer<DatabaseConnectionCoordinator> m_coordinator;
};

template <typename Fn>
auto DatabaseConnectionCoordinator::readOnWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&, Database&>>
{
    // Opens (or creates) the file first and waits for a running exclusive section.
    co_await database();
    WorkerLease lease(this);
    auto read = [open = m_openReader, fn = std::move(fn)]() mutable {
        std::unique_ptr<Database> db = open();
        return fn(*db);
    };
    auto task = runInWorker(std::move(read));
    co_return co_await std::move(task);
}

} // namespace qm
