#include "data/connectivity/connectivity_service.h"

#include "support/fake_network.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace qm {
namespace {

using Kind = NetworkInterfaceKind;

using test::FakeMonitor;
using test::FakeResolver;

class ConnectivityServiceTest : public ::testing::Test {
protected:
    ConnectivityServiceTest()
    {
        auto monitor = std::make_unique<FakeMonitor>();
        auto resolver = std::make_unique<FakeResolver>();
        m_monitor = monitor.get();
        m_resolver = resolver.get();
        m_service = std::make_unique<ConnectivityService>(QStringLiteral("probe.example"), std::move(monitor), std::move(resolver), m_clock);
        QObject::connect(m_service.get(), &ConnectivityService::connectivityChanged, [this](bool c) { m_changes.append(c); });
    }
    ~ConnectivityServiceTest() override { m_resolver->release(); }

    void start(QList<Kind> interfaces, std::deque<FakeResolver::Outcome> script)
    {
        m_monitor->interfaces = std::move(interfaces);
        m_resolver->script = std::move(script);
        test::runTask(m_service->initialize());
    }
    void tick() { m_clock.advance(ConnectivityService::kCheckIntervalMs); }

    ManualClock m_clock;
    FakeMonitor* m_monitor;
    FakeResolver* m_resolver;
    std::unique_ptr<ConnectivityService> m_service;
    QList<bool> m_changes;
};

TEST_F(ConnectivityServiceTest, StartsFromTheFirstProbeWithoutAChangeSignal)
{
    EXPECT_TRUE(m_service->isConnected()); // before initialize
    test::LogCapture logs;
    m_monitor->interfaces = {Kind::ethernet};
    m_resolver->script = {FakeResolver::holds};
    auto first = m_service->initialize();
    auto second = m_service->initialize(); // waits for the first
    EXPECT_FALSE(second.isReady());
    m_resolver->release();
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    test::runTask(m_service->initialize()); // later calls return at once
    EXPECT_EQ(m_resolver->lookups, 1);
    EXPECT_EQ(m_resolver->lastHost, QStringLiteral("probe.example"));
    EXPECT_TRUE(m_service->isConnected());
    EXPECT_EQ(logs.lines(), QStringList{QStringLiteral("ConnectivityService: Initial state - connected")});
    EXPECT_TRUE(m_changes.isEmpty());
}

TEST_F(ConnectivityServiceTest, AFailedFirstProbeStartsOffline)
{
    test::LogCapture logs;
    start({Kind::wifi}, {FakeResolver::fails});
    EXPECT_FALSE(m_service->isConnected());
    EXPECT_TRUE(logs.contains(QStringLiteral("ConnectivityService: Initial state - offline")));
    EXPECT_TRUE(m_changes.isEmpty());
}

TEST_F(ConnectivityServiceTest, OneFailedProbeStaysOnlineTwoGoOffline)
{
    start({Kind::wifi}, {FakeResolver::resolves, FakeResolver::fails, FakeResolver::throws, FakeResolver::fails, FakeResolver::resolves});
    test::LogCapture logs;
    tick();
    EXPECT_TRUE(m_service->isConnected());
    EXPECT_EQ(m_service->failedProbes(), 1);
    tick();
    EXPECT_FALSE(m_service->isConnected());
    tick();
    EXPECT_EQ(m_changes, QList<bool>{false}); // one value, not one per failure
    EXPECT_EQ(logs.count(QStringLiteral("ConnectivityService: Connectivity changed - offline")), 1);
    tick();
    EXPECT_TRUE(m_service->isConnected()); // the first success is enough
    EXPECT_EQ(m_changes, (QList<bool>{false, true}));
    EXPECT_EQ(m_resolver->lookups, 5);
}

TEST_F(ConnectivityServiceTest, ALookupPastFiveSecondsCountsAsFailed)
{
    start({Kind::wifi}, {FakeResolver::resolves, FakeResolver::holds});
    tick();
    m_clock.advance(ConnectivityService::kProbeTimeoutMs - 1);
    EXPECT_EQ(m_service->failedProbes(), 0);
    m_clock.advance(1);
    EXPECT_EQ(m_service->failedProbes(), 1);
    EXPECT_TRUE(m_service->isConnected());
    m_clock.advance(ConnectivityService::kCheckIntervalMs - ConnectivityService::kProbeTimeoutMs);
    m_clock.advance(ConnectivityService::kProbeTimeoutMs);
    EXPECT_FALSE(m_service->isConnected());
    m_resolver->release(); // answers after the limit are dropped
    EXPECT_FALSE(m_service->isConnected());
}

TEST_F(ConnectivityServiceTest, OnlyWifiMobileAndEthernetCount)
{
    start({Kind::vpn}, {FakeResolver::resolves});
    EXPECT_FALSE(m_service->isConnected());
    EXPECT_EQ(m_resolver->lookups, 0); // no usable interface: no probe
    m_monitor->change({Kind::vpn, Kind::bluetooth, Kind::other});
    EXPECT_FALSE(m_service->isConnected());
    m_monitor->change({Kind::vpn, Kind::mobile});
    EXPECT_TRUE(m_service->isConnected());
    m_monitor->change({Kind::ethernet});
    m_monitor->change({});
    EXPECT_FALSE(m_service->isConnected()); // the last usable interface gone: offline at once
    EXPECT_EQ(m_changes, (QList<bool>{true, false}));
    EXPECT_EQ(m_service->failedProbes(), 0);
}

TEST_F(ConnectivityServiceTest, AnExplicitCheckHasNoTolerance)
{
    start({Kind::ethernet}, {FakeResolver::resolves, FakeResolver::fails, FakeResolver::fails, FakeResolver::resolves});
    EXPECT_FALSE(test::runTask(m_service->checkConnectivity()));
    EXPECT_FALSE(m_service->isConnected());
    EXPECT_EQ(m_service->failedProbes(), 2);
    EXPECT_FALSE(test::runTask(m_service->checkConnectivity()));
    EXPECT_EQ(m_changes, QList<bool>{false});
    tick();
    EXPECT_TRUE(m_service->isConnected());
    EXPECT_EQ(m_changes, (QList<bool>{false, true}));
    m_monitor->interfaces = {Kind::vpn};
    EXPECT_FALSE(test::runTask(m_service->checkConnectivity()));
    EXPECT_EQ(m_resolver->lookups, 4);
}

} // namespace
} // namespace qm
