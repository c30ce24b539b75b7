#pragma once

#include <functional>

class QWidget;

namespace qm {

class AuthenticatedHttpClient;
class ClerkClient;
class Clock;
class ConnectivityService;
class ConvexClientProvider;
class HolderScope;
class PersistedAuthSession;
class SyncService;
class UserDataCache;

// What the sign-in gate works with: the application's services (which outlive it) and the two
// builders of the main app that the composition root supplies.
struct AuthGateContext {
    ClerkClient& clerk;
    PersistedAuthSession& persisted;
    ConnectivityService& connectivity;
    ConvexClientProvider& convex;
    AuthenticatedHttpClient& authHttp;
    SyncService& sync;
    UserDataCache& userData;
    Clock& clock;
    // Puts the session's holders into the session scope; once each time the main app is entered.
    std::function<void(HolderScope& session)> provideSessionHolders;
    // Builds the application view (router, pages, map) below the session scope's widget; again
    // whenever the identity changes while the main app stays shown.
    std::function<QWidget*(QWidget* sessionView)> buildApplicationView;
    // Run each time the main app is shown for a live session (a repeat must be harmless), and
    // when a dead session is dropped: the filing alert checks start and stop here.
    std::function<void()> onLiveSession = {};
    std::function<void()> onDeadSession = {};
};

} // namespace qm
