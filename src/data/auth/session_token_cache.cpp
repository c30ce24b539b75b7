/*
 * Keeps one bearer token with its expiry and asks the session for new ones. Fetching never touches
 * the cached state: a caller reads generation() first, awaits fetch(), then hands both to store().
 */
#include "data/auth/session_token_cache.h"

#include "core/log/app_logger.h"
#include "core/utils/with_timeout.h"
#include "data/auth/authenticated_http_client.h"


namespace qm {

std::optional<QString> SessionTokenCache::valid(const Clock& clock) const
{
    if (m_token && m_expiry && clock.nowMs() < m_expiry->toMSecsSinceEpoch()) {
        return m_token;
    }
    return std::nullopt;
}

void SessionTokenCache::store(const QString& token, quint64 generation, const Clock& clock)
{
    if (generation != m_generation) {
        return;
    }
    m_token = token;
    m_expiry = AuthenticatedHttpClient::tokenExpiryFor(token, clock);
}

void SessionTokenCache::invalidate()
{
    evict();
    // A store() that carries the old number now returns early: a fetch begun at generation 3 finds
    // 4, so its token is not kept. evict() leaves the number alone, so there the fetch still
    // counts.
    ++m_generation;
}

void SessionTokenCache::evict()
{
    m_token.reset();
    m_expiry.reset();
}

QCoro::Task<std::optional<QString>> SessionTokenCache::fetch(QPointer<AuthSession> session, Clock& clock, QString logSource)
{
    if (!session) {
        co_return std::nullopt;
    }
    try {
        QString token = co_await withTimeout(clock, kFetchTimeoutMs, session->sessionToken(kTemplate));
        co_return token;
    } catch (const std::exception& error) {
        // The error's text is the authentication client's own, which never carries a token.
        AppLogger::debug(logSource, QStringLiteral("Failed to get token: ") + QString::fromStdString(error.what()));
    }
    co_return std::nullopt;
}

} // namespace qm
