/*
 * Holds the gate's rules as functions of their arguments alone, with no stored state, so the same
 * inputs give the same answer.
 */
#include "presentation/app/auth_gate_decision.h"

#include "platform/auth/auth_error.h"

#include <QStringList>

namespace qm {

QString toString(AuthGateResult result)
{
    return enumToString(result);
}

AuthGateResult AuthGateDecision::decide(bool liveUser, bool offline, bool bridgeArmed, bool validPersistedSession)
{
    // Being offline or bridged is not enough by itself: (false, true, false, true) gives app, but
    // (false, true, false, false) gives login.
    if (liveUser || ((offline || bridgeArmed) && validPersistedSession)) {
        return AuthGateResult::app;
    }
    return AuthGateResult::login;
}

bool AuthGateDecision::isSessionFatalError(const AuthError& error)
{
    static const QStringList fatalCodes = {
        QStringLiteral("session_not_found"), QStringLiteral("session_token_expired"), QStringLiteral("session_expired"),
        QStringLiteral("session_removed"), QStringLiteral("session_revoked"), QStringLiteral("authentication_invalid"),
        QStringLiteral("client_not_found"), QStringLiteral("user_not_found"), QStringLiteral("signed_out"),
        QStringLiteral("resource_not_found")};
    // Other kinds of error, such as a failure to reach the service, say nothing certain about the
    // session and must not end it.
    if (error.kind != AuthErrorKind::serverErrorResponse) {
        return false;
    }
    // One fatal code among several is enough; an empty list is not fatal.
    for (const auto& serverError : error.serverErrors) {
        if (fatalCodes.contains(serverError.code)) {
            return true;
        }
    }
    return false;
}

} // namespace qm
