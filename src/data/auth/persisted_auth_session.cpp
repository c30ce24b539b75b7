#include "data/auth/persisted_auth_session.h"

#include "core/log/app_logger.h"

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
    auto require = [](bool written, const QString& key) {
        if (!written) {
            throw PreferencesWriteException(key);
        }
    };
    record(userId, displayName, email,
           {[&](const QString& key) { require(m_store->remove(key), key); },
            [&](const QString& key, bool value) { require(m_store->setBool(key, value), key); },
            [&](const QString& key, const QString& value) { require(m_store->setString(key, value), key); },
            [&](const QString& key, qint64 value) { require(m_store->setInt(key, value), key); }});
}

namespace {

// The gate's writes go off the UI thread; a failed one is logged when it ends.
QCoro::Task<void> logFailedSignInWrite(QCoro::Task<bool> saving, QString key)
{
    const bool written = co_await std::move(saving);
    if (!written) {
        AppLogger::warning(QStringLiteral("PersistedAuthSession"), QStringLiteral("could not store ") + key);
    }
}

} // namespace

void PersistedAuthSession::recordSignedInInBackground(const QString& userId, const std::optional<QString>& displayName,
                                                      const std::optional<QString>& email)
{
    PreferencesStore* store = m_store;
    record(userId, displayName, email,
           {[store](const QString& key) { logFailedSignInWrite(store->removeOffThread(key), key); },
            [store](const QString& key, bool value) { logFailedSignInWrite(store->setBoolOffThread(key, value), key); },
            [store](const QString& key, const QString& value) { logFailedSignInWrite(store->setStringOffThread(key, value), key); },
            [store](const QString& key, qint64 value) { logFailedSignInWrite(store->setIntOffThread(key, value), key); }});
}

void PersistedAuthSession::record(const QString& userId, const std::optional<QString>& displayName, const std::optional<QString>& email,
                                  const Writes& writes)
{
    if (signingOut()) {
        return;
    }
    if (m_lastUserId && *m_lastUserId != userId) {
        // The previous pilot's name and address must never show under the new id.
        m_displayName.reset();
        m_email.reset();
        writes.remove(kDisplayNameKey);
        writes.remove(kEmailKey);
    }
    const qint64 nowMs = m_clock->nowMs();
    writes.setBool(kWasSignedInKey, true);
    writes.setString(kLastUserIdKey, userId);
    writes.setInt(kLastOnlineKey, nowMs);
    if (displayName) {
        writes.setString(kDisplayNameKey, *displayName);
        m_displayName = displayName;
    }
    if (email) {
        writes.setString(kEmailKey, *email);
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
