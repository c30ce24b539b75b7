#include "data/auth/authenticated_http_client.h"

#include "core/log/app_logger.h"
#include "core/utils/with_timeout.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace qm {

RevisionCounter& AuthenticatedHttpClient::sessionRevision()
{
    static auto* counter = new RevisionCounter();
    return *counter;
}

AuthenticatedHttpClient::AuthenticatedHttpClient(Clock& clock, QObject* parent) : QObject(parent), m_clock(&clock) {}

void AuthenticatedHttpClient::initialize(AuthSession* session)
{
    m_session = session;
    m_cache.invalidate();
    setSessionDead(false);
    AppLogger::debug(QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("Initialized with Clerk auth"));
}

std::optional<qint64> AuthenticatedHttpClient::decodeExpClaim(const QString& token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    QByteArray payload = parts[1].toLatin1();
    while (payload.size() % 4 != 0) {
        payload += '=';
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    const QJsonValue exp = doc.object().value(QStringLiteral("exp"));
    if (!exp.isDouble()) {
        return std::nullopt;
    }
    const double seconds = std::trunc(exp.toDouble());
    // Beyond what milliseconds since the epoch can hold is no usable claim.
    constexpr double limit = 9.0e15;
    if (!std::isfinite(seconds) || std::abs(seconds) > limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(seconds);
}

QDateTime AuthenticatedHttpClient::tokenExpiryFor(const QString& token, const Clock& clock)
{
    const qint64 nowMs = clock.nowMs();
    auto at = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); };
    const auto exp = decodeExpClaim(token);
    if (!exp) {
        return at(nowMs + 45'000);
    }
    // |exp| <= 9e15 s, so the product below stays within 64 bits only after this clamp.
    constexpr qint64 maxSeconds = std::numeric_limits<qint64>::max() / 1000 - 60;
    if (*exp > maxSeconds) {
        return at(nowMs + 3'000'000);
    }
    if (*exp < -maxSeconds) {
        return at(nowMs + 1'000);
    }
    const qint64 expiryMs = *exp * 1000 - 60'000;
    if (expiryMs < nowMs + 1'000) {
        return at(nowMs + 1'000);
    }
    if (expiryMs > nowMs + 3'000'000) {
        return at(nowMs + 3'000'000);
    }
    return at(expiryMs);
}

QCoro::Task<std::optional<QString>> AuthenticatedHttpClient::getToken()
{
    if (m_session.isNull()) {
        co_return std::nullopt;
    }
    std::optional<QString> cached = m_cache.valid(*m_clock);
    if (cached) {
        co_return cached;
    }
    const quint64 generation = m_cache.generation();
    co_return co_await m_refresh.run([this, generation] { return refreshToken(generation); });
}

QCoro::Task<std::optional<QString>> AuthenticatedHttpClient::refreshToken(quint64 generation)
{
    QPointer<AuthenticatedHttpClient> self(this);
    Clock* clock = m_clock;
    std::optional<QString> token = co_await SessionTokenCache::fetch(m_session, *clock, QStringLiteral("AuthenticatedHttpClient"));
    if (token && self) {
        self->m_cache.store(*token, generation, *clock);
    }
    co_return token;
}

QCoro::Task<QMap<QByteArray, QByteArray>> AuthenticatedHttpClient::getHeaders()
{
    QMap<QByteArray, QByteArray> headers;
    const std::optional<QString> token = co_await getToken();
    if (token) {
        headers.insert(QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8());
    }
    co_return headers;
}

QCoro::Task<RequestOptions> AuthenticatedHttpClient::getRequestOptions(std::optional<qint64> receiveTimeoutMs,
                                                                       std::optional<qint64> sendTimeoutMs)
{
    RequestOptions options;
    options.headers = co_await getHeaders();
    options.receiveTimeoutMs = receiveTimeoutMs;
    options.sendTimeoutMs = sendTimeoutMs;
    co_return options;
}

void AuthenticatedHttpClient::notifyAuthFailure(int httpStatus)
{
    if (httpStatus != 401 && httpStatus != 403) {
        return;
    }
    // The refused token goes; a fetch in flight brings a fresh one and may still fill the cache.
    m_cache.evict();
    setAuthFailureCount(m_authFailureCount + 1);
    AppLogger::debug(QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("auth failure #%1 (HTTP %2) — token evicted").arg(m_authFailureCount).arg(httpStatus));
}

void AuthenticatedHttpClient::notifyAuthSuccess()
{
    if (m_authFailureCount != 0) {
        setAuthFailureCount(0);
    }
}

QCoro::Task<AuthRecovery> AuthenticatedHttpClient::attemptRecovery()
{
    QPointer<AuthenticatedHttpClient> self(this);
    m_cache.invalidate();
    m_refresh.forget();
    QPointer<AuthSession> session = m_session;
    Clock* clock = m_clock;
    bool resyncFailed = false;
    if (session) {
        try {
            co_await withTimeout(*clock, kResyncTimeoutMs, session->refreshClient());
        } catch (const std::exception& error) {
            AppLogger::debug(QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("client re-sync failed: ") + QString::fromStdString(error.what()));
            resyncFailed = true;
        }
        if (!self) {
            co_return AuthRecovery::transient;
        }
    }
    const auto token = co_await getToken();
    if (!self) {
        co_return token ? AuthRecovery::recovered : AuthRecovery::transient;
    }
    if (token) {
        setAuthFailureCount(0);
        setSessionDead(false);
        sessionRevision().increment();
        AppLogger::debug(QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("session recovered"));
        co_return AuthRecovery::recovered;
    }
    if (resyncFailed || (session && session->hasActiveSession())) {
        co_return AuthRecovery::transient;
    }
    setSessionDead(true);
    AppLogger::debug(QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("session is DEAD — sign-in needed"));
    co_return AuthRecovery::needsSignIn;
}

QCoro::Task<void> AuthenticatedHttpClient::signOutForReauth()
{
    QPointer<AuthenticatedHttpClient> self(this);
    QPointer<AuthSession> session = m_session;
    Clock* clock = m_clock;
    if (session) {
        try {
            co_await withTimeout(*clock, kSignOutTimeoutMs, session->signOut());
        } catch (const std::exception& error) {
            AppLogger::debug(QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("signOutForReauth failed: ") + QString::fromStdString(error.what()));
        }
        if (!self) {
            co_return;
        }
    }
    setSessionDead(false);
    clearAuth();
}

void AuthenticatedHttpClient::clearAuth()
{
    m_cache.invalidate();
    m_refresh.forget();
    setAuthFailureCount(0);
    setSessionDead(false);
    AppLogger::debug(QStringLiteral("AuthenticatedHttpClient"), QStringLiteral("Auth cleared"));
}

void AuthenticatedHttpClient::setSessionDead(bool dead)
{
    if (m_sessionDead == dead) {
        return;
    }
    m_sessionDead = dead;
    Q_EMIT sessionDeadChanged(dead);
}

void AuthenticatedHttpClient::setAuthFailureCount(int count)
{
    if (m_authFailureCount == count) {
        return;
    }
    m_authFailureCount = count;
    Q_EMIT authFailureCountChanged(count);
}

} // namespace qm
