#include "app/app_services.h"
#include "platform/auth/file_session_storage.h"
#include "core/preferences/preferences_store.h"
#include "data/auth/persisted_auth_session.h"
#include "data/aviation/database_helper.h"
#include "data/sync/user_data_cache.h"
#include "support/app_data_dir_test.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include "support/fake_wake_lock.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Every hosted service at a fake server on 127.0.0.1, and fake operating-system network probes.
class AppServicesTest : public test::AppDataDirTest {
protected:
    void SetUp() override
    {
        AppDataDirTest::SetUp();
        ASSERT_TRUE(m_server.start());
        const QString url = m_server.baseUrl();
        m_endpoints.dataHost = url;
        m_endpoints.weatherApiHost = url;
        m_endpoints.backendUrl = url;
        m_endpoints.authFrontendApi = url;
        m_endpoints.authPublishableKey = QStringLiteral("pk_test");
        m_endpoints.shareLinkHost = url;
        m_endpoints.streetMapTiles = url + QStringLiteral("/osm/{z}/{x}/{y}.png");
        m_endpoints.worldImageryTiles = url + QStringLiteral("/imagery/{z}/{x}/{y}.png");
        m_endpoints.reachabilityProbeHost = QStringLiteral("127.0.0.1");
    }

    std::unique_ptr<AppServices> build()
    {
        AppServices::Platform platform{[] { return std::make_unique<test::FakeMonitor>(); },
            [] { return std::make_unique<test::FakeResolver>(); },
            [] { return std::make_unique<test::FakeWakeLock>(); }, {}};
        return std::make_unique<AppServices>(m_endpoints, dir().path(), Clock::system(), std::move(platform));
    }

    static QStringList linesAfter(const QStringList& lines, const QString& prefix)
    {
        QStringList names;
        for (const QString& line : lines) {
            if (line.startsWith(prefix)) {
                names << line.mid(prefix.size());
            }
        }
        return names;
    }

    test::FakeHttpServer m_server;
    Endpoints m_endpoints;
};

TEST_F(AppServicesTest, BuildsEachServiceAfterItsCollaboratorsAndTearsDownInReverse)
{
    test::LogCapture log;
    auto services = build();
    const QStringList built = linesAfter(log.lines(), QStringLiteral("AppServices: built "));
    // A service comes after everything it is given.
    const QStringList expected{QStringLiteral("PreferencesStore"), QStringLiteral("PersistedAuthSession"),
        QStringLiteral("ClerkClient"), QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("ConvexClientProvider"), QStringLiteral("ConnectivityService"),
        QStringLiteral("DatabaseHelper"), QStringLiteral("UserDataCache"), QStringLiteral("SyncService"), QStringLiteral("FboRepository"), QStringLiteral("TerrainService"),
        QStringLiteral("TileNetwork"), QStringLiteral("TileImageCache"), QStringLiteral("ChartTileManager"),
        QStringLiteral("WakeLock"), QStringLiteral("LocationService"), QStringLiteral("PendingFlightLocalDataSource"),
        QStringLiteral("LoggingErrorReporter"), QStringLiteral("InstalledDataStore"), QStringLiteral("BackgroundDownloader"),
        QStringLiteral("BackgroundDownloadService"), QStringLiteral("UrlLauncher"), QStringLiteral("ServiceContainer")};
    EXPECT_EQ(built, expected);
    EXPECT_TRUE(linesAfter(log.lines(), QStringLiteral("AppServices: tore down ")).isEmpty());

    services.reset();
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(linesAfter(log.lines(), QStringLiteral("AppServices: tore down ")), reversed);

    // Building and tearing down opened no database and sent nothing.
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_FALSE(QFile::exists(dir().filePath(QStringLiteral("quillmarsh.db"))));
    EXPECT_FALSE(QFile::exists(dir().filePath(UserDataCache::kFileName)));
    EXPECT_FALSE(QFile::exists(FileSessionStorage::filePathIn(dir().path())));
    EXPECT_FALSE(QFile::exists(dir().filePath(QStringLiteral("background_downloads.db"))));
}

TEST_F(AppServicesTest, ServicesShareTheirCollaboratorsAndFilesStayInTheDataFolder)
{
    auto services = build();
    EXPECT_EQ(services->preferences().filePath(), dir().filePath(QStringLiteral("preferences.json")));
    EXPECT_EQ(services->database().databasePath(), dir().filePath(QStringLiteral("quillmarsh.db")));
    EXPECT_EQ(services->userDataCache().databasePath(), dir().filePath(UserDataCache::kFileName));

    // The persisted session writes through the root's one preferences store.
    services->persistedAuthSession().recordSignedIn(QStringLiteral("user_1"), QStringLiteral("Pat"), std::nullopt);
    EXPECT_EQ(services->preferences().getString(PersistedAuthSession::kLastUserIdKey), QStringLiteral("user_1"));
    services.reset();

    // A second start reads what the first one kept.
    auto again = build();
    again->persistedAuthSession().load();
    EXPECT_EQ(again->persistedAuthSession().lastUserId(), QStringLiteral("user_1"));
    EXPECT_TRUE(m_server.requests().empty());
}

} // namespace
} // namespace qm
