// Start-up without a network, as main() runs it: from the SQLite warm-up through the services, the
// download tasks' restore and the root view to the first screen past the splash. A newcomer must
// reach the login screen, and a pilot seen two days ago the offline main app, within 1 s when the
// machine has no interface and within 6 s when every host is black-holed (the probe's name lookup
// and every connection never answer).
#include "app/app_services.h"
#include "app/create_root_view.h"
#include "app/start_up.h"
#include "core/utils/clock.h"
#include "data/auth/persisted_auth_session.h"
#include "data/downloads/background_download_service.h"
#include "platform/network/host_resolver.h"
#include "platform/network/network_interface_monitor.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/quillmarsh_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace qm;

class StartUpBenchInterfaces : public NetworkInterfaceMonitor {
public:
    explicit StartUpBenchInterfaces(QList<NetworkInterfaceKind> up) : m_up(std::move(up)) {}
    QList<NetworkInterfaceKind> currentInterfaces() override { return m_up; }

private:
    QList<NetworkInterfaceKind> m_up;
};

// A lookup that answers nothing for far longer than any start-up may wait.
class StartUpBenchBlackHoleResolver : public HostResolver {
public:
    QCoro::Task<QList<QHostAddress>> lookup(const QString&) override
    {
        QTimer never;
        never.setSingleShot(true);
        never.start(std::chrono::minutes(10));
        co_await qCoro(never).waitForTimeout();
        co_return QList<QHostAddress>{};
    }
};

// A non-routable address: connections to it neither succeed nor fail, like a black-holed network.
Endpoints blackHoledEndpoints()
{
    Endpoints e = Endpoints::builtIn();
    const QString hole = QStringLiteral("http://10.255.255.1");
    e.dataHost = e.weatherApiHost = e.backendUrl = e.authFrontendApi = e.shareLinkHost = hole;
    e.errorTrackingDsn = QStringLiteral("http://public@10.255.255.1/1");
    e.streetMapTiles = e.worldImageryTiles = hole + QStringLiteral("/{z}/{x}/{y}.png");
    return e;
}

enum class StartUpNetwork { noInterface, blackHoled };

// Returns the milliseconds from the first start-up step to the first screen past the splash, or -1
// when none came within 20 s.
double startUpOnce(bool seenRecently, StartUpNetwork network, AuthAwareApp::Shown& shown)
{
    QTemporaryDir dir;
    AppServices::Platform platform = AppServices::Platform::system();
    const bool up = network == StartUpNetwork::blackHoled;
    platform.interfaceMonitor = [up] {
        return std::make_unique<StartUpBenchInterfaces>(up ? QList<NetworkInterfaceKind>{NetworkInterfaceKind::ethernet}
                                                           : QList<NetworkInterfaceKind>{});
    };
    platform.hostResolver = [] { return std::make_unique<StartUpBenchBlackHoleResolver>(); };
    if (seenRecently) {
        // The facts an earlier online sign-in left behind, two days ago.
        ManualClock then(Clock::system().nowMs() - 2LL * 24 * 3600 * 1000);
        AppServices earlier(blackHoledEndpoints(), dir.path(), then, platform);
        earlier.persistedAuthSession().recordSignedIn(QStringLiteral("user_bench"), QStringLiteral("Bench Pilot"),
                                                      QStringLiteral("pilot@example.com"));
    }

    QElapsedTimer timer;
    timer.start();
    warmUpSqlite();
    AppServices services(blackHoledEndpoints(), dir.path(), Clock::system(), platform);
    QCoro::waitFor(services.backgroundDownloads().initialize());
    std::unique_ptr<QuillmarshApp> root = createRootView(services);
    root->show();
    while (timer.elapsed() < 20'000 && (!root->gate() || root->gate()->shown() == AuthAwareApp::Shown::splash)) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    shown = root->gate() ? root->gate()->shown() : AuthAwareApp::Shown::splash;
    root.reset();
    return shown == AuthAwareApp::Shown::splash ? -1 : ms;
}

void BM_StartUpOffline(benchmark::State& state)
{
    const bool seenRecently = state.range(0) != 0;
    const auto network = static_cast<StartUpNetwork>(state.range(1));
    const AuthAwareApp::Shown expected = seenRecently ? AuthAwareApp::Shown::app : AuthAwareApp::Shown::login;
    for (auto _ : state) {
        AuthAwareApp::Shown shown = AuthAwareApp::Shown::splash;
        const double ms = startUpOnce(seenRecently, network, shown);
        if (ms < 0 || shown != expected) {
            state.SkipWithError(seenRecently ? "the offline main app did not show" : "the login screen did not show");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
// Arguments: seen within 14 days (0 newcomer, 1 pilot); network (0 no interface, 1 black-holed).
BENCHMARK(BM_StartUpOffline)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"seen", "blackholed"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
