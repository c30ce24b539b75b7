/*
 * Runs the real cache, connectivity and sync objects against fakes, so a test controls time,
 * network and server replies. The constructor wires them from the bottom up: server, connectivity,
 * client, cache, signed-in user, then the sync service, which takes the others by reference. Tests
 * usually write through the cache, read back raw rows or the queue, and can drive a pass with the
 * manual clock.
 */
#pragma once

#include "core/utils/clock.h"
#include "data/sync/user_data_cache.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/auth/fake_auth_session.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <memory>

namespace qm::test {

// A user-data cache in a temporary folder signed in as "user_a", and a sync service sending to a
// fake backend on 127.0.0.1, online, on a manual clock.
class SyncTestFixture : public ::testing::Test {
protected:
    SyncTestFixture()
    {
        EXPECT_TRUE(m_server.start());
        auto monitor = std::make_unique<FakeMonitor>();
        auto resolver = std::make_unique<FakeResolver>();
        m_monitor = monitor.get();
        m_resolver = resolver.get();
        m_monitor->interfaces = {NetworkInterfaceKind::wifi};
        m_connectivity = std::make_unique<ConnectivityService>(QStringLiteral("probe.example"), std::move(monitor), std::move(resolver), m_clock);
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl(), m_clock);
        m_convex->initialize(&m_auth);
        m_cache = std::make_unique<UserDataCache>(m_dir.path(), m_clock);
        m_cache->setCurrentUser(QStringLiteral("user_a"));
        m_sync = std::make_unique<SyncService>(*m_cache, *m_connectivity, *m_convex, m_clock);
    }
    // The body runs before any member is destroyed, so m_resolver still points into the live
    // connectivity service. m_sync must not be null here; a test that resets it has to build a new
    // one.
    ~SyncTestFixture() override
    {
        waitUntil([this] { return !m_sync->isSyncing(); });
        m_resolver->release();
    }

    template <typename T>
    T run(QCoro::Task<T>&& task)
    {
        return runTask(std::move(task));
    }

    // Requests a pass and waits until it (and any pass that follows it) has ended.
    void syncAndWait()
    {
        m_sync->syncNow();
        // Time moves only when told to, so the debounce delay has to be stepped over by hand
        // before the pass can be awaited.
        m_clock.advance(SyncService::kDebounceMs);
        EXPECT_TRUE(waitUntil([this] { return !m_sync->isSyncing(); }));
    }

    std::vector<SyncOperation> queue() { return run(m_cache->getPendingSyncOperations()); }

    // The raw rows of a table, every column.
    std::vector<Row> rows(const QString& table)
    {
        Database* db = run(m_cache->database());
        return db->query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    }
    Database& db() { return *run(m_cache->database()); }

    // Text that is not a JSON object yields an empty object, not an error.
    static QJsonObject object(const QString& json) { return QJsonDocument::fromJson(json.toUtf8()).object(); }
    static FlightPlan plan(const QString& json) { return FlightPlan::fromJson(object(json), 0); }

    // Members are destroyed in reverse order, so the sync service goes before everything it refers
    // to and the folder outlasts the cache.
    TempDir m_dir;
    ManualClock m_clock;
    FakeHttpServer m_server;
    FakeConvexBackend m_backend{m_server};
    FakeAuthSession m_auth;
    FakeMonitor* m_monitor = nullptr;
    FakeResolver* m_resolver = nullptr;
    std::unique_ptr<ConnectivityService> m_connectivity;
    std::unique_ptr<ConvexClientProvider> m_convex;
    std::unique_ptr<UserDataCache> m_cache;
    std::unique_ptr<SyncService> m_sync;
};

} // namespace qm::test
