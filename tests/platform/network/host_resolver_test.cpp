#include "platform/network/host_resolver.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

namespace qm {

// Only the machine's own name is looked up: nothing leaves the host.
TEST(SystemHostResolverTest, ResolvesTheLocalHostName)
{
    SystemHostResolver resolver;
    const QList<QHostAddress> addresses = test::runTask(resolver.lookup(QStringLiteral("localhost")));
    ASSERT_FALSE(addresses.isEmpty());
    EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(), [](const QHostAddress& a) { return a.isLoopback(); }));
}

} // namespace qm
