#include "app/app_services.h"
#include "app/create_root_view.h"
#include "app/start_up.h"
#include "data/auth/persisted_auth_session.h"
#include "data/downloads/background_download_service.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/quillmarsh_app.h"
#include "support/app_data_dir_test.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/fake_wake_lock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSet>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace qm {
namespace {

// How the hosts answer while the app is closed.
enum class Hosts {
    blackHoled, // every connection is taken and never answered
    slow,       // headers and a first few bytes, then nothing more
};

struct QuitCase {
    const char* name;
    Hosts hosts;
    bool seenRecently; // a pilot signed in two days ago, else a newcomer
};

// The application quit (the root view, then the composition root, as main() tears them down)
// while requests to every hosted service are on their way: afterwards their time limits run
// out, and then the hosts close the connections. Nothing that waited on them may touch what was
// torn down; under the sanitizers a late write into a deleted service is a failure.
class ShutdownTest : public test::AppDataDirTest, public testing::WithParamInterface<QuitCase> {
protected:
    void SetUp() override
    {
        AppDataDirTest::SetUp();
        ASSERT_TRUE(m_server.start());
        const Hosts hosts = GetParam().hosts;
        for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
            m_server.onRequest(method, QStringLiteral("/*"), [hosts](const test::FakeHttpServer::Request&) {
                test::FakeHttpServer::Response response;
                if (hosts == Hosts::blackHoled) {
                    response.held = true;
                } else {
                    response.body = QByteArray(64 * 1024, 'x');
                    response.stallAfterBytes = 16;
                }
                return response;
            });
        }
        const QString url = m_server.baseUrl();
        m_endpoints = Endpoints::builtIn();
        m_endpoints.dataHost = m_endpoints.weatherApiHost = m_endpoints.backendUrl = m_endpoints.authFrontendApi = url;
        m_endpoints.shareLinkHost = url;
        m_endpoints.authPublishableKey = QStringLiteral("pk_test");
        m_endpoints.errorTrackingDsn = QStringLiteral("http://public@127.0.0.1:%1/1").arg(m_server.port());
        m_endpoints.streetMapTiles = url + QStringLiteral("/osm/{z}/{x}/{y}.png");
        m_endpoints.worldImageryTiles = url + QStringLiteral("/imagery/{z}/{x}/{y}.png");
        m_endpoints.reachabilityProbeHost = QStringLiteral("127.0.0.1");
    }

    AppServices::Platform platform()
    {
        AppServices::Platform p = AppServices::Platform::system();
        p.interfaceMonitor = [] {
            auto monitor = std::make_unique<test::FakeMonitor>();
            monitor->interfaces = {NetworkInterfaceKind::ethernet};
            return monitor;
        };
        p.hostResolver = [] { return std::make_unique<test::FakeResolver>(); };
        p.wakeLock = [] { return std::make_unique<test::FakeWakeLock>(); };
        return p;
    }

    // Runs the event loop with the clock moving stepMs per turn, until done() or the real time
    // limit.
    void run(ManualClock& clock, qint64 stepMs, int limitMs, const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limitMs && !done()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            clock.advance(stepMs);
        }
    }

    test::FakeHttpServer m_server;
    Endpoints m_endpoints;
};

TEST_P(ShutdownTest, QuittingWithRequestsOnTheirWayLeavesNothingToRunIntoTheTornDownServices)
{
    const QuitCase& c = GetParam();
    ManualClock clock(Clock::system().nowMs());
    if (c.seenRecently) {
        ManualClock then(clock.nowMs() - 2LL * 24 * 3600 * 1000);
        AppServices earlier(m_endpoints, dir().path(), then, platform());
        earlier.persistedAuthSession().recordSignedIn(QStringLiteral("user_quit"), QStringLiteral("Quit Pilot"),
                                                      QStringLiteral("pilot@example.com"));
    }

    warmUpSqlite();
    auto services = std::make_unique<AppServices>(m_endpoints, dir().path(), clock, platform());
    QCoro::waitFor(services->backgroundDownloads().initialize());
    std::unique_ptr<QuillmarshApp> root = createRootView(*services);
    root->show();
    const auto past = [&] { return root->gate() && root->gate()->shown() != AuthAwareApp::Shown::splash; };
    run(clock, 50, 20'000, past);
    ASSERT_TRUE(past()) << "the first screen past the splash shows";
    const AuthAwareApp::Shown expected = c.seenRecently ? AuthAwareApp::Shown::app : AuthAwareApp::Shown::login;
    EXPECT_EQ(root->gate()->shown(), expected);

    if (!c.seenRecently) {
        // The newcomer asks for a sign-in code: the authentication service's request is on its way.
        auto* email = root->findChild<QLineEdit*>(QStringLiteral("key_login_email_field"));
        auto* next = root->findChild<QAbstractButton*>(QStringLiteral("key_login_continue"));
        ASSERT_TRUE(email && next);
        QTest::keyClicks(email, QStringLiteral("pilot@example.com"));
        next->click();
    }
    // Let the screens and services send what they send at start, without letting any time limit
    // pass.
    run(clock, 0, 1500, [] { return false; });
    QSet<QString> asked;
    for (const auto& request : m_server.requests()) {
        asked.insert(request.path);
    }
    if (c.seenRecently) {
        EXPECT_TRUE(asked.contains(QStringLiteral("/quillmarsh-data/aviation-data/versions.json"))) << "the update check";
    }
    EXPECT_FALSE(asked.isEmpty()) << "requests are on their way when the app quits";
    const auto askedFor = [&](const QString& prefix) {
        return std::any_of(asked.begin(), asked.end(), [&](const QString& path) { return path.startsWith(prefix); });
    };
    if (c.seenRecently) {
        EXPECT_TRUE(askedFor(QStringLiteral("/api/"))) << "the backend";
        EXPECT_TRUE(askedFor(QStringLiteral("/osm/"))) << "the street map's tiles";
        EXPECT_TRUE(askedFor(QStringLiteral("/quillmarsh-data/fbo/"))) << "the FBO directory";
    } else {
        EXPECT_TRUE(askedFor(QStringLiteral("/v1/"))) << "the authentication service";
    }

    // Quit as main() does: the window first, then the services.
    root.reset();
    services.reset();

    // Every time limit of the requests and sign-in calls runs out; then the hosts hang up.
    run(clock, 1000, 3000, [] { return false; });
    m_server.stop();
    run(clock, 1000, 1500, [] { return false; });
    // What ran late found its owners gone: under the sanitizers any touch of them fails here.
}

INSTANTIATE_TEST_SUITE_P(Quits, ShutdownTest,
                         testing::Values(QuitCase{"PilotBlackHoled", Hosts::blackHoled, true},
                                         QuitCase{"PilotSlow", Hosts::slow, true},
                                         QuitCase{"NewcomerBlackHoled", Hosts::blackHoled, false},
                                         QuitCase{"NewcomerSlow", Hosts::slow, false}),
                         [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qm
