#include "presentation/auth/clerk_login_auth_actions.h"

#include "platform/auth/clerk_client.h"
#include "presentation/auth/run_clerk_auth_call.h"

namespace qm {

QCoro::Task<std::optional<AuthError>> ClerkLoginAuthActions::sendSignInCode(QString email)
{
    ClerkClient* client = m_client;
    return runClerkAuthCall(client, [client, email] { return client->startEmailCodeSignIn(email); }, false, *m_clock);
}

QCoro::Task<std::optional<AuthError>> ClerkLoginAuthActions::sendSignUpCode(QString email)
{
    ClerkClient* client = m_client;
    return runClerkAuthCall(client, [client, email] { return client->startEmailCodeSignUp(email); }, false, *m_clock);
}

QCoro::Task<std::optional<AuthError>> ClerkLoginAuthActions::verifySignInCode(QString code)
{
    ClerkClient* client = m_client;
    return runClerkAuthCall(client, [client, code] { return client->attemptEmailCodeSignIn(code); }, true, *m_clock);
}

QCoro::Task<std::optional<AuthError>> ClerkLoginAuthActions::verifySignUpCode(QString code)
{
    ClerkClient* client = m_client;
    return runClerkAuthCall(client, [client, code] { return client->attemptEmailCodeSignUp(code); }, true, *m_clock);
}

} // namespace qm
