#pragma once

namespace qm {

class AppRouter;
class ClerkClient;
class Clock;
class ConnectivityService;
class PersistedAuthSession;

// "/login" inside the main app: the sign-in screen over the scaffold, for a pilot who is in the
// app on a recent offline sign-in and asked to sign in (the fuel-price report's "Sign in"). Once
// the authentication client holds a session the page closes itself.
class LoginRoute {
public:
    struct Services {
        ClerkClient& clerk;
        PersistedAuthSession& persisted;
        ConnectivityService& connectivity;
        Clock& clock;
    };

    static void registerOn(AppRouter& router, Services services);
};

} // namespace qm
