// The application's backend client, offline queue and a repository over it against the real
// quillmarsh-services: what one device stores reaches the pilot's other devices and nobody else's.
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_query_exception.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "platform/auth/clerk_client.h"
#include "platform/auth/file_session_storage.h"
#include "support/fake_network.h"
#include "support/local_services.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <memory>

namespace qm {
namespace {

// One installation of the app: its own folder, sign-in, backend client, cache and queue.
class Device {
public:
    Device(const test::LocalServices& services, const QString& folder, Clock& clock)
        : m_clerk(services.endpoints(), std::make_unique<FileSessionStorage>(folder + QStringLiteral("/session.json")), clock),
          m_convex(services.endpoints().backendUrl, clock), m_cache(folder, clock)
    {
        auto monitor = std::make_unique<test::FakeMonitor>();
        monitor->interfaces = {NetworkInterfaceKind::wifi};
        m_connectivity = std::make_unique<ConnectivityService>(QStringLiteral("localhost"), std::move(monitor),
                                                               std::make_unique<test::FakeResolver>(), clock);
        m_sync = std::make_unique<SyncService>(m_cache, *m_connectivity, m_convex, clock);
    }
    ~Device() { test::waitUntil([this] { return !m_sync->isSyncing(); }); }

    // Signs up (or in, when the address has an account) by the code the services "e-mailed".
    void signIn(const test::LocalServices& services, const QString& email, bool newAccount)
    {
        test::runTask(m_clerk.initialize());
        if (newAccount) {
            test::runTask(m_clerk.startEmailCodeSignUp(email));
            test::runTask(m_clerk.attemptEmailCodeSignUp(services.latestCode(email)));
        } else {
            test::runTask(m_clerk.startEmailCodeSignIn(email));
            test::runTask(m_clerk.attemptEmailCodeSignIn(services.latestCode(email)));
        }
        ASSERT_TRUE(m_clerk.hasActiveSession());
        m_convex.initialize(&m_clerk);
        m_cache.setCurrentUser(m_clerk.user()->id);
        m_sync->signedIn(m_clerk.user()->id);
    }

    UserWaypointsRepository waypoints() { return UserWaypointsRepository({m_convex, m_cache, *m_sync}, m_sync->clock()); }

    // Requests a pass and waits until it and any pass after it have ended; answers what is left.
    int syncAndWait()
    {
        m_sync->syncNow();
        test::waitUntil([this] { return m_sync->isSyncing(); }, 3'000);
        EXPECT_TRUE(test::waitUntil([this] { return !m_sync->isSyncing(); }));
        return test::runTask(m_sync->pendingCount());
    }

    // The names the repository lists after a forced refresh from the backend.
    QStringList refreshedNames()
    {
        EXPECT_TRUE(test::runTask(waypoints().refreshFromServer(true)));
        QStringList names;
        const auto listed = test::runTask(waypoints().list());
        for (const UserWaypoint& waypoint : listed.value()) {
            names << waypoint.name;
        }
        return names;
    }

    ClerkClient& clerk() { return m_clerk; }
    ConvexClientProvider& convex() { return m_convex; }

private:
    ClerkClient m_clerk;
    ConvexClientProvider m_convex;
    UserDataCache m_cache;
    std::unique_ptr<ConnectivityService> m_connectivity;
    std::unique_ptr<SyncService> m_sync;
};

class BackendLocalServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserWaypointsRepository::forgetLastRefresh();
        QString output;
        ASSERT_TRUE(m_services.start({}, &output)) << output.toStdString();
    }

    std::unique_ptr<Device> device(const QString& name)
    {
        return std::make_unique<Device>(m_services, m_dir.filePath(name), m_clock);
    }

    test::LocalServices m_services;
    test::TempDir m_dir;
    SystemClock m_clock;
};

TEST_F(BackendLocalServicesTest, AWaypointStoredOnOneDeviceReachesThePilotsOtherDeviceAndNoOtherPilot)
{
    auto laptop = device(QStringLiteral("laptop"));
    laptop->signIn(m_services, QStringLiteral("pilot@example.com"), true);
    auto tablet = device(QStringLiteral("tablet"));
    tablet->signIn(m_services, QStringLiteral("pilot@example.com"), false);
    auto stranger = device(QStringLiteral("stranger"));
    stranger->signIn(m_services, QStringLiteral("other@example.com"), true);
    ASSERT_EQ(tablet->clerk().user()->id, laptop->clerk().user()->id);

    const auto created = test::runTask(laptop->waypoints().create(QStringLiteral("camp1"), QStringLiteral("gravel strip"), 37.46, -122.12));
    ASSERT_TRUE(created.isSuccess());
    EXPECT_EQ(laptop->syncAndWait(), 0);

    EXPECT_EQ(tablet->refreshedNames(), QStringList{QStringLiteral("CAMP1")});
    const auto onTablet = test::runTask(tablet->waypoints().findByName(QStringLiteral("CAMP1")));
    ASSERT_TRUE(onTablet);
    EXPECT_EQ(onTablet->note, QStringLiteral("gravel strip"));
    EXPECT_NEAR(onTablet->lat, 37.46, 1e-9);
    EXPECT_NEAR(onTablet->lng, -122.12, 1e-9);

    EXPECT_TRUE(stranger->refreshedNames().isEmpty());
    EXPECT_EQ(test::runTask(stranger->convex().query(UserWaypointsRepository::kListFunction)).toArray().size(), 0);
    // Another pilot's removal by the same client id leaves the first pilot's waypoint alone.
    test::runTask(stranger->convex().mutation(QStringLiteral("userWaypoints:removeByClientId"), {{"clientId", created.value().id}}));
    EXPECT_EQ(tablet->refreshedNames(), QStringList{QStringLiteral("CAMP1")});

    // Signed out, the device's client has no token and the backend refuses it.
    test::runTask(stranger->clerk().signOut());
    stranger->convex().clearAuth();
    const auto refused = test::exceptionOf<ConvexQueryException>(stranger->convex().query(UserWaypointsRepository::kListFunction));
    ASSERT_TRUE(refused);
    EXPECT_THAT(std::string(refused->what()), ::testing::HasSubstr("Unauthenticated"));
}

TEST_F(BackendLocalServicesTest, ChangesMadeWhileTheBackendIsDownReachItWhenItIsBack)
{
    auto laptop = device(QStringLiteral("laptop"));
    laptop->signIn(m_services, QStringLiteral("pilot@example.com"), true);
    auto tablet = device(QStringLiteral("tablet"));
    tablet->signIn(m_services, QStringLiteral("pilot@example.com"), false);
    ASSERT_TRUE(test::runTask(laptop->waypoints().create(QStringLiteral("lake"), std::nullopt, 38.0, -121.0)).isSuccess());
    ASSERT_EQ(laptop->syncAndWait(), 0);

    m_services.stop();
    ASSERT_TRUE(test::runTask(laptop->waypoints().create(QStringLiteral("ridge"), QStringLiteral("pass"), 38.2, -120.4)).isSuccess());
    const auto lake = test::runTask(laptop->waypoints().findByName(QStringLiteral("LAKE")));
    ASSERT_TRUE(lake);
    ASSERT_TRUE(test::runTask(laptop->waypoints().remove(lake->id)).isSuccess());
    // Both changes wait in the queue; the device shows them already.
    EXPECT_EQ(laptop->syncAndWait(), 2);
    EXPECT_EQ(laptop->syncAndWait(), 2);

    QString output;
    ASSERT_TRUE(m_services.restart(&output)) << output.toStdString();
    EXPECT_EQ(laptop->syncAndWait(), 0);
    EXPECT_EQ(tablet->refreshedNames(), QStringList{QStringLiteral("RIDGE")});
    // The backend keeps the removed one as a tombstone, for devices that still hold it.
    QMap<QString, QJsonObject> onServer;
    for (const QJsonValue& row : test::runTask(tablet->convex().query(UserWaypointsRepository::kListFunction)).toArray()) {
        onServer.insert(row.toObject().value(QStringLiteral("name")).toString(), row.toObject());
    }
    ASSERT_EQ(onServer.keys(), (QStringList{QStringLiteral("LAKE"), QStringLiteral("RIDGE")}));
    EXPECT_TRUE(onServer[QStringLiteral("LAKE")].contains(QStringLiteral("deletedAt")));
    EXPECT_FALSE(onServer[QStringLiteral("RIDGE")].contains(QStringLiteral("deletedAt")));
    EXPECT_EQ(onServer[QStringLiteral("RIDGE")].value(QStringLiteral("note")).toString(), QStringLiteral("pass"));
}

} // namespace
} // namespace qm
