#include "data/auth/persisted_auth_session.h"

#include <QStringList>

namespace qm {

PersistedAuthSession::PersistedAuthSession(PreferencesStore& store, Clock& clock) : m_store(&store), m_clock(&clock) {}

void PersistedAuthSession::load()
{
    m_wasSignedIn = m_store->getBool(kWasSignedInKey).value_or(false);
    m_lastUserId = m_store->getString(kLastUserIdKey);
    const auto stamp = m_store->getInt(kLastOnlineKey);
    m_lastOnlineAt = stamp ? std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(*stamp)) : std::nullopt;
    m_displayName = m_store->getString(kDisplayNameKey);
    m_email = m_store->getString(kEmailKey);
}

void PersistedAuthSession::recordSignedIn(const QString& userId, const std::optional<QString>& displayName,
                                          const std::optional<QString>& email)
{
    if (signingOut()) {
        return;
    }
    auto require = [](bool written, const QString& key) {
        if (!written) {
            throw PreferencesWriteException(key);
        }
    };
    if (m_lastUserId && *m_lastUserId != userId) {
        // The previous pilot's name and address must never show under the new id.
        m_displayName.reset();
        m_email.reset();
        require(m_store->remove(kDisplayNameKey), kDisplayNameKey);
        require(m_store->remove(kEmailKey), kEmailKey);
    }
    const qint64 nowMs = m_clock->nowMs();
    require(m_store->setBool(kWasSignedInKey, true), kWasSignedInKey);
    require(m_store->setString(kLastUserIdKey, userId), kLastUserIdKey);
    require(m_store->setInt(kLastOnlineKey, nowMs), kLastOnlineKey);
    if (displayName) {
        require(m_store->setString(kDisplayNameKey, *displayName), kDisplayNameKey);
        m_displayName = displayName;
    }
    if (email) {
        require(m_store->setString(kEmailKey, *email), kEmailKey);
        m_email = email;
    }
    m_wasSignedIn = true;
    m_lastUserId = userId;
    m_lastOnlineAt = QDateTime::fromMSecsSinceEpoch(nowMs);
}

void PersistedAuthSession::forgetInMemory()
{
    m_wasSignedIn = false;
    m_lastUserId.reset();
    m_lastOnlineAt.reset();
    m_displayName.reset();
    m_email.reset();
}

void PersistedAuthSession::clear()
{
    forgetInMemory();
    // Every step is tried even when one fails, so that as little as possible of the departed
    // session stays on disk; the first failure is then reported.
    QStringList failed;
    if (!m_store->setBool(kWasSignedInKey, false)) {
        failed << kWasSignedInKey;
    }
    for (const QString& key : {kLastUserIdKey, kLastOnlineKey, kDisplayNameKey, kEmailKey}) {
        if (!m_store->remove(key)) {
            failed << key;
        }
    }
    forgetInMemory();
    if (!failed.isEmpty()) {
        throw PreferencesWriteException(failed.first());
    }
}

void PersistedAuthSession::beginSignOut()
{
    ++m_signOutDepth;
    // Shown nowhere while the session ends.
    m_displayName.reset();
    m_email.reset();
}

void PersistedAuthSession::endSignOut()
{
    if (m_signOutDepth > 0) {
        --m_signOutDepth;
    }
}

bool PersistedAuthSession::isValid() const
{
    if (!m_wasSignedIn || !m_lastOnlineAt) {
        return false;
    }
    // The stamp comes from the preferences file: one far outside any clock's range would
    // overflow the subtraction, and it is no more believable than a stamp in the future.
    qint64 ageMs = 0;
    if (!m_lastOnlineAt->isValid()
        || __builtin_sub_overflow(m_clock->nowMs(), m_lastOnlineAt->toMSecsSinceEpoch(), &ageMs)) {
        return false;
    }
    if (ageMs < 0) {
        return false; // recorded "in the future": the clock was set back
    }
    return ageMs < kOfflineValidityMs;
}

} // namespace qm
