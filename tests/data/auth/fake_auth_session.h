#pragma once

#include "platform/auth/auth_error.h"
#include "platform/auth/auth_session.h"
#include "support/coroutine_gate.h"

namespace qm::test {

// An authentication session whose answers a test scripts; a call can be held until release().
class FakeAuthSession : public AuthSession {
public:
    QString token = QStringLiteral("header.payload.signature");
    bool failTokens = false;
    bool holdTokens = false;
    bool activeSession = true;
    int tokenCalls = 0;
    int refreshCalls = 0;
    int signOutCalls = 0;

    ~FakeAuthSession() override { release(); }

    QCoro::Task<QString> sessionToken(const QString&) override
    {
        ++tokenCalls;
        const QString answer = token;
        const bool fail = failTokens;
        if (holdTokens) {
            auto held = m_gate.wait();
            co_await held;
        }
        if (fail) {
            throw AuthException(AuthError{AuthErrorKind::networkFailure, QStringLiteral("network error: connection refused"), {}, {}, 0});
        }
        co_return answer;
    }
    QCoro::Task<void> refreshClient() override
    {
        ++refreshCalls;
        co_return;
    }
    bool hasActiveSession() const override { return activeSession; }
    QCoro::Task<void> signOut() override
    {
        ++signOutCalls;
        activeSession = false;
        co_return;
    }

    // Resumes every held call.
    void release() { m_gate.open(); }

private:
    CoroutineGate m_gate;
};

} // namespace qm::test
