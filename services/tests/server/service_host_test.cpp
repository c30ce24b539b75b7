// A host's own life: stopped the moment it has started.
#include "server/service_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace qm::services {
namespace {

std::unique_ptr<ServiceHost> boundHost()
{
    auto host = std::make_unique<ServiceHost>(
        QStringLiteral("probe"), [](const HttpRequest&) { return HostReply(ServiceReply{200, QByteArrayLiteral("text/plain"), QByteArrayLiteral("ok"), {}}); },
        nullptr, ServiceHost::Limits{});
    EXPECT_TRUE(host->bind(0));
    return host;
}

// Stops on a thread of its own, so that a stop that never returns fails the test instead of hanging the suite.
bool stopsWithin(ServiceHost& host, std::chrono::seconds limit)
{
    auto stopped = std::async(std::launch::async, [&host] { host.stop(); });
    const bool inTime = stopped.wait_for(limit) == std::future_status::ready;
    if (!inTime) {
        std::abort(); // the server thread would otherwise outlive the test
    }
    return inTime;
}

TEST(ServiceHostTest, AHostStoppedTheMomentItStartsStops)
{
    // The stop used to be lost when it came before the server thread had begun to listen,
    // and the join then waited for ever.
    for (int round = 0; round < 200; ++round) {
        auto host = boundHost();
        host->start();
        ASSERT_TRUE(stopsWithin(*host, std::chrono::seconds(10))) << "round " << round;
    }
}

} // namespace
} // namespace qm::services
