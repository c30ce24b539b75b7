#pragma once

#include "core/utils/clock.h"
#include "core/utils/revision_counter.h"
#include "core/utils/single_flight.h"
#include "data/auth/persisted_auth_session.h"
#include "data/auth/session_token_cache.h"
#include "platform/auth/auth_session.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace qm {

// Headers and typed time limits for a web-service request.
struct RequestOptions {
    QMap<QByteArray, QByteArray> headers;
    std::optional<qint64> receiveTimeoutMs;
    std::optional<qint64> sendTimeoutMs;
};

// Supplies the authentication service's bearer token to every request the app sends to its own
// web services, with one cached token shared by all callers and one token fetch at a time, and
// keeps the health of the sign-in (refusals since the last success, and whether the session is
// dead) for the auth health banner. It sends no requests itself: the web-service clients ask it
// for headers and report their outcome back.
class AuthenticatedHttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTokenFetchTimeoutMs = SessionTokenCache::kFetchTimeoutMs;
    static constexpr qint64 kResyncTimeoutMs = 12'000;
    static constexpr qint64 kSignOutTimeoutMs = 12'000;

    explicit AuthenticatedHttpClient(Clock& clock, QObject* parent = nullptr);

    // Takes the signed-in pilot's authentication session; drops the cached token and clears the
    // dead mark. The refusal count and a fetch in flight stay as they are.
    void initialize(AuthSession* session);
    bool hasAuthSession() const { return !m_session.isNull(); }

    // "Authorization: Bearer <token>", or nothing when no token can be had.
    QCoro::Task<QMap<QByteArray, QByteArray>> getHeaders();
    QCoro::Task<RequestOptions> getRequestOptions(std::optional<qint64> receiveTimeoutMs = std::nullopt,
                                                  std::optional<qint64> sendTimeoutMs = std::nullopt);

    // Until when a token may be served from the cache: its "exp" less 60 s, kept between 1 s and
    // 3000 s from now; 45 s for a token without a readable "exp".
    static QDateTime tokenExpiryFor(const QString& token, const Clock& clock);
    // The token's "exp" claim in seconds since the epoch (a fraction truncated), if any.
    static std::optional<qint64> decodeExpClaim(const QString& token);

    // Every failed web-service request reports its status; only 401 and 403 count.
    void notifyAuthFailure(int httpStatus);
    void notifyAuthSuccess();
    // Tries to bring the session back; never throws.
    QCoro::Task<AuthRecovery> attemptRecovery();
    // Signs out of the service so that the pilot can sign in again; never throws.
    QCoro::Task<void> signOutForReauth();
    // Forgets all token state and health; the authentication session stays.
    void clearAuth();

    bool sessionDead() const { return m_sessionDead; }
    int authFailureCount() const { return m_authFailureCount; }

    // Raised whenever a session begins or is recovered; the live-data screens reload on it.
    static RevisionCounter& sessionRevision();

Q_SIGNALS:
    void sessionDeadChanged(bool dead);
    void authFailureCountChanged(int count);

private:
    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<std::optional<QString>> refreshToken(quint64 generation);
    void setSessionDead(bool dead);
    void setAuthFailureCount(int count);

    Clock* m_clock;
    QPointer<AuthSession> m_session;
    SessionTokenCache m_cache;
    SingleFlight<std::optional<QString>> m_refresh;
    bool m_sessionDead = false;
    int m_authFailureCount = 0;
};

} // namespace qm
