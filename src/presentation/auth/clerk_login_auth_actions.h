#pragma once

#include "platform/auth/auth_error.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace qm {

class ClerkClient;
class Clock;

// The login screen's four calls to the authentication client, each run through runClerkAuthCall:
// sending a sign-in or sign-up code needs no session; verifying one does.
class ClerkLoginAuthActions {
public:
    ClerkLoginAuthActions(ClerkClient& client, Clock& clock) : m_client(&client), m_clock(&clock) {}

    QCoro::Task<std::optional<AuthError>> sendSignInCode(QString email);
    QCoro::Task<std::optional<AuthError>> sendSignUpCode(QString email);
    QCoro::Task<std::optional<AuthError>> verifySignInCode(QString code);
    QCoro::Task<std::optional<AuthError>> verifySignUpCode(QString code);

private:
    ClerkClient* m_client;
    Clock* m_clock;
};

} // namespace qm
