#include "data/auth/persisted_auth_session.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QTest>

namespace qm {
namespace {

const QString kUserA = QStringLiteral("user_a");
const QString kUserB = QStringLiteral("user_b");

class PersistedAuthSessionTest : public ::testing::Test {
protected:
    QString storePath() const { return m_dir.filePath(QStringLiteral("preferences.json")); }

    test::TempDir m_dir;
    ManualClock m_clock;
    PreferencesStore m_store{storePath()};
    PersistedAuthSession m_session{m_store, m_clock};
};

TEST_F(PersistedAuthSessionTest, OfflineEntryLastsLessThanFourteenDaysAndNeverFromTheFuture)
{
    m_session.load();
    EXPECT_FALSE(m_session.wasSignedIn());
    EXPECT_FALSE(m_session.isValid()); // a first run

    const qint64 recordedAt = m_clock.nowMs();
    m_session.recordSignedIn(kUserA, QStringLiteral("Amelia"), QStringLiteral("a@example.com"));
    const struct {
        const char* name;
        qint64 nowMs;
        bool valid;
    } cases[] = {
        {"just recorded", recordedAt, true},
        {"13 days 23 hours", recordedAt + PersistedAuthSession::kOfflineValidityMs - 3'600'000, true},
        {"14 days less 1 s", recordedAt + PersistedAuthSession::kOfflineValidityMs - 1'000, true},
        {"exactly 14 days", recordedAt + PersistedAuthSession::kOfflineValidityMs, false},
        {"a year later", recordedAt + 365LL * 86'400'000, false},
        {"clock set back 1 ms", recordedAt - 1, false},
        {"clock set back a day", recordedAt - 86'400'000, false},
    };
    for (const auto& c : cases) {
        m_clock.setNowMs(c.nowMs);
        EXPECT_EQ(m_session.isValid(), c.valid) << c.name;
        // The same facts read back from the store decide the same way.
        PersistedAuthSession reloaded(m_store, m_clock);
        reloaded.load();
        EXPECT_EQ(reloaded.isValid(), c.valid) << c.name << " (reloaded)";
    }
}

TEST_F(PersistedAuthSessionTest, StoredFormsAndAChangeOfUser)
{
    m_session.recordSignedIn(kUserA, QStringLiteral("Amelia"), QStringLiteral("a@example.com"));
    EXPECT_EQ(m_store.getBool(PersistedAuthSession::kWasSignedInKey), true);
    EXPECT_EQ(m_store.getString(PersistedAuthSession::kLastUserIdKey), kUserA);
    EXPECT_EQ(m_store.getInt(PersistedAuthSession::kLastOnlineKey), m_clock.nowMs());
    EXPECT_EQ(m_store.getString(PersistedAuthSession::kDisplayNameKey), QStringLiteral("Amelia"));

    // Same user without a name: the stored name stays.
    m_session.recordSignedIn(kUserA, std::nullopt, std::nullopt);
    EXPECT_EQ(m_store.getString(PersistedAuthSession::kDisplayNameKey), QStringLiteral("Amelia"));

    // Another user without name or address: A's must not show under B.
    m_clock.advance(1'000);
    m_session.recordSignedIn(kUserB, std::nullopt, std::nullopt);
    EXPECT_FALSE(m_store.containsKey(PersistedAuthSession::kDisplayNameKey));
    EXPECT_FALSE(m_store.containsKey(PersistedAuthSession::kEmailKey));
    EXPECT_FALSE(m_session.displayName());
    EXPECT_EQ(m_session.lastUserId(), kUserB);
    EXPECT_EQ(m_session.lastOnlineAt()->toMSecsSinceEpoch(), m_clock.nowMs());
}

TEST_F(PersistedAuthSessionTest, SignOutBracketSuspendsRecordingAndClearForgetsEverything)
{
    m_session.recordSignedIn(kUserA, QStringLiteral("Amelia"), QStringLiteral("a@example.com"));
    const qint64 firstStamp = m_clock.nowMs();

    m_session.beginSignOut();
    EXPECT_FALSE(m_session.displayName()); // dropped from memory only
    EXPECT_EQ(m_store.getString(PersistedAuthSession::kDisplayNameKey), QStringLiteral("Amelia"));
    m_session.beginSignOut(); // a second path ending the session at the same time
    m_session.clear();
    m_session.endSignOut();
    m_clock.advance(5'000);
    m_session.recordSignedIn(kUserA, QStringLiteral("Amelia"), std::nullopt); // a rebuild during sign-out
    EXPECT_FALSE(m_session.wasSignedIn());
    EXPECT_EQ(m_store.getBool(PersistedAuthSession::kWasSignedInKey), false);
    m_session.endSignOut();

    PersistedAuthSession reloaded(m_store, m_clock);
    reloaded.load();
    EXPECT_FALSE(reloaded.wasSignedIn());
    EXPECT_FALSE(reloaded.isValid());
    for (const QString& key : {PersistedAuthSession::kLastUserIdKey, PersistedAuthSession::kLastOnlineKey,
                               PersistedAuthSession::kDisplayNameKey, PersistedAuthSession::kEmailKey}) {
        EXPECT_FALSE(m_store.containsKey(key)) << key.toStdString();
    }

    m_session.endSignOut(); // an unmatched end does not go below zero
    m_session.recordSignedIn(kUserA, std::nullopt, std::nullopt);
    EXPECT_TRUE(m_session.isValid());
    EXPECT_GT(m_session.lastOnlineAt()->toMSecsSinceEpoch(), firstStamp);
}

TEST_F(PersistedAuthSessionTest, AStoreThatCannotBeWrittenIsReportedToTheCaller)
{
    PreferencesStore broken(m_dir.mkdir(QStringLiteral("not_a_file.json")));
    PersistedAuthSession session(broken, m_clock);
    EXPECT_THROW(session.recordSignedIn(kUserA, std::nullopt, std::nullopt), PreferencesWriteException);
    EXPECT_FALSE(session.wasSignedIn());
    EXPECT_THROW(session.clear(), PreferencesWriteException);
    EXPECT_FALSE(session.isValid()); // memory is cleared all the same
}

TEST_F(PersistedAuthSessionTest, TheGatesRecordReadsBackAtOnceAndReachesTheFileFromAWorker)
{
    m_session.recordSignedIn(kUserA, QStringLiteral("Amelia"), QStringLiteral("a@example.com"));
    m_session.recordSignedInInBackground(kUserB, QStringLiteral("Bessie"), std::nullopt);
    // In memory at once, and the first pilot's address is gone with the change of pilot.
    EXPECT_EQ(m_session.lastUserId(), kUserB);
    EXPECT_EQ(m_store.getString(PersistedAuthSession::kLastUserIdKey), kUserB);
    EXPECT_FALSE(m_store.getString(PersistedAuthSession::kEmailKey));
    // On disk once the worker has saved: a store opened on the file reads the same.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        PreferencesStore reread(storePath());
        return reread.getString(PersistedAuthSession::kLastUserIdKey) == kUserB &&
               reread.getString(PersistedAuthSession::kDisplayNameKey) == QStringLiteral("Bessie") &&
               !reread.getString(PersistedAuthSession::kEmailKey) && reread.getInt(PersistedAuthSession::kLastOnlineKey);
    }, 5000));
}

} // namespace
} // namespace qm
