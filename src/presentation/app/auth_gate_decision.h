#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

struct AuthError;

// Which application view the sign-in gate shows once it has loaded.
enum class AuthGateResult { app, login };

template <>
struct EnumNames<AuthGateResult> {
    static constexpr std::string_view type = "AuthGateResult";
    static constexpr std::array<std::string_view, 2> members = {"app", "login"};
};

// "AuthGateResult.app", "AuthGateResult.login".
QString toString(AuthGateResult result);

// The sign-in gate's two pure rules: which view to show, and which errors of the authentication
// client mean that the session is positively dead.
class AuthGateDecision {
public:
    // The main app with a live user, or offline or bridged on a valid persisted session.
    static AuthGateResult decide(bool liveUser, bool offline, bool bridgeArmed, bool validPersistedSession);
    // Only a service error response carrying one of the session-ending codes.
    static bool isSessionFatalError(const AuthError& error);
};

} // namespace qm
