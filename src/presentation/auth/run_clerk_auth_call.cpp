#include "presentation/auth/run_clerk_auth_call.h"

#include "core/utils/clock.h"
#include "platform/auth/clerk_client.h"

#include <QPointer>

#include <memory>

namespace qm {
namespace {

constexpr int kAuthCallPollRounds = 20;
constexpr qint64 kAuthCallPollMs = 20;

// Ends the error-signal subscription however the call ends.
struct AuthCallSubscription {
    QMetaObject::Connection connection;
    ~AuthCallSubscription() { QObject::disconnect(connection); }
};

} // namespace

QCoro::Task<std::optional<AuthError>> runClerkAuthCall(ClerkClient* client, std::function<QCoro::Task<void>()> call,
                                                       bool expectSession, Clock& clock)
{
    QPointer<ClerkClient> guard(client);
    auto captured = std::make_shared<std::optional<AuthError>>();
    AuthCallSubscription subscription{QObject::connect(client, &ClerkClient::errorOccurred, client, [captured](const AuthError& error) {
        if (!*captured) {
            *captured = error;
        }
    })};
    try {
        co_await call();
    } catch (const AuthException& error) {
        if (!*captured) {
            *captured = error.error();
        }
    } catch (const std::exception& error) {
        if (!*captured) {
            AuthError clientError;
            clientError.kind = AuthErrorKind::clientSide;
            clientError.message = QString::fromStdString(error.what());
            *captured = clientError;
        }
    }
    const auto hasSession = [&guard] { return guard && guard->hasActiveSession(); };
    for (int round = 0; round < kAuthCallPollRounds; ++round) {
        if (*captured) {
            break;
        }
        if (expectSession && hasSession()) {
            co_return std::nullopt;
        }
        co_await clock.sleep(kAuthCallPollMs);
    }
    if (expectSession && hasSession()) {
        co_return std::nullopt;
    }
    if (*captured) {
        co_return **captured;
    }
    if (expectSession) {
        AuthError noSession;
        noSession.kind = AuthErrorKind::noSessionTokenRetrieved;
        noSession.message = QStringLiteral("Verification didn’t complete — please try again.");
        co_return noSession;
    }
    co_return std::nullopt;
}

} // namespace qm
