#pragma once

#include "core/utils/clock.h"
#include "platform/auth/auth_session.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <optional>

namespace qm {

// The session token under the "convex" template as the backend client and the bearer-token
// provider each cache it: served until AuthenticatedHttpClient::tokenExpiryFor of the token.
// A fetch records the cache's generation when it starts; a token it brings back after the cache
// was invalidated (a new session, a clear, a recovery) answers its callers but is not kept.
class SessionTokenCache {
public:
    static inline const QString kTemplate = QStringLiteral("convex");
    static constexpr qint64 kFetchTimeoutMs = 10'000;

    std::optional<QString> valid(const Clock& clock) const;
    quint64 generation() const { return m_generation; }
    // Keeps the token unless the cache was invalidated since `generation` was read.
    void store(const QString& token, quint64 generation, const Clock& clock);
    // Drops the token; fetches already running no longer fill the cache.
    void invalidate();
    // Drops the token only (a refused token); a fetch already running may still fill the cache.
    void evict();

    // Asks the session for a token, at most 10 s. A failure or time-out is logged as
    // "<logSource>: Failed to get token: <error>" and gives none; it never throws.
    static QCoro::Task<std::optional<QString>> fetch(QPointer<AuthSession> session, Clock& clock, QString logSource);

private:
    std::optional<QString> m_token;
    std::optional<QDateTime> m_expiry;
    quint64 m_generation = 0;
};

} // namespace qm
