#pragma once

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/persisted_auth_session.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/auth/clerk_client.h"
#include "platform/auth/file_session_storage.h"
#include "support/fake_clerk_frontend_api.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/temp_dir.h"

#include <QTest>

#include <functional>
#include <memory>

namespace qm::test {

// Everything the sign-in screens and the gate work with, over the fake authentication service and
// backend on one 127.0.0.1 server, with time on a manual clock. The machine starts online.
class SignInWorld {
public:
    static inline const QString kPilotEmail = QStringLiteral("pilot@example.com");
    static inline const QString kPilotId = QStringLiteral("user_pilot");
    static inline const QString kCode = QStringLiteral("424242");
    static constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

    SignInWorld()
    {
        if (!server.start()) {
            throw std::runtime_error("fake server did not start");
        }
        clerkApi.addUser(kPilotEmail, kPilotId, QStringLiteral("Amelia"), QStringLiteral("Earhart"));
        auto ownMonitor = std::make_unique<FakeMonitor>();
        ownMonitor->interfaces = {NetworkInterfaceKind::wifi};
        monitor = ownMonitor.get();
        auto ownResolver = std::make_unique<FakeResolver>();
        resolver = ownResolver.get();
        connectivity = std::make_unique<ConnectivityService>(QStringLiteral("probe.test"), std::move(ownMonitor), std::move(ownResolver), clock);
        clerk = std::make_unique<ClerkClient>(clerkApi.endpoints(), std::make_unique<FileSessionStorage>(dir.filePath(QStringLiteral("clerk.json"))),
                                              clock);
        convex = std::make_unique<ConvexClientProvider>(server.baseUrl(), clock);
        sync = std::make_unique<SyncService>(userData, *connectivity, *convex, clock);
    }

    ~SignInWorld()
    {
        sync.reset();
        convex.reset();
        clerk.reset();
        connectivity.reset();
    }

    // Starts the machine without any network interface.
    void startOffline() { monitor->interfaces = {}; }

    // Records a sign-in of the pilot `ageMs` before now.
    void recordSignIn(qint64 ageMs)
    {
        const qint64 now = clock.nowMs();
        clock.setNowMs(now - ageMs);
        persisted.recordSignedIn(kPilotId, QStringLiteral("Amelia Earhart"), kPilotEmail);
        clock.setNowMs(now);
    }

    // Turns the event loop and moves the manual clock on in small steps until the condition
    // holds; false when it never did.
    bool settle(const std::function<bool()>& done, int rounds = 600)
    {
        for (int i = 0; i < rounds; ++i) {
            if (done()) {
                return true;
            }
            QTest::qWait(2);
            clock.advance(10);
        }
        return done();
    }

    // Signs the pilot in through the client directly.
    bool signInDirectly()
    {
        bool done = false;
        [](ClerkClient* client, bool* finished) -> QCoro::Task<void> {
            try {
                co_await client->startEmailCodeSignIn(kPilotEmail);
                co_await client->attemptEmailCodeSignIn(kCode);
            } catch (const std::exception&) {
            }
            *finished = true;
        }(clerk.get(), &done);
        return settle([&] { return done; }) && clerk->hasActiveSession();
    }

    TempDir dir;
    ManualClock clock;
    FakeHttpServer server;
    FakeClerkFrontendApi clerkApi{server};
    FakeConvexBackend backend{server};
    PreferencesStore preferences{dir.filePath(QStringLiteral("preferences.json"))};
    PersistedAuthSession persisted{preferences, clock};
    AuthenticatedHttpClient authHttp{clock};
    UserDataCache userData{dir.path(), clock};
    FakeMonitor* monitor = nullptr;
    FakeResolver* resolver = nullptr;
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<ClerkClient> clerk;
    std::unique_ptr<ConvexClientProvider> convex;
    std::unique_ptr<SyncService> sync;
};

} // namespace qm::test
