#pragma once

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace qm {

// The result of a bearer-token recovery attempt.
enum class AuthRecovery { recovered, transient, needsSignIn };

template <>
struct EnumNames<AuthRecovery> {
    static constexpr std::string_view type = "AuthRecovery";
    static constexpr std::array<std::string_view, 3> members = {"recovered", "transient", "needsSignIn"};
};

// A fact of the persisted session could not be written to the preferences store.
class PreferencesWriteException : public std::runtime_error {
public:
    explicit PreferencesWriteException(const QString& key)
        : std::runtime_error(QStringLiteral("could not save preference \"%1\"").arg(key).toStdString())
    {
    }
};

// The app's own record of the last sign-in, kept in the preferences store so that a recently
// signed-in pilot can enter the app offline for up to 14 days and the cached identity can be shown
// while no live session exists.
class PersistedAuthSession {
public:
    static constexpr qint64 kOfflineValidityMs = 14LL * 24 * 60 * 60 * 1000;

    static inline const QString kWasSignedInKey = QStringLiteral("auth_was_signed_in");
    static inline const QString kLastUserIdKey = QStringLiteral("auth_last_user_id");
    static inline const QString kLastOnlineKey = QStringLiteral("auth_last_online_timestamp");
    static inline const QString kDisplayNameKey = QStringLiteral("auth_display_name");
    static inline const QString kEmailKey = QStringLiteral("auth_email");

    PersistedAuthSession(PreferencesStore& store, Clock& clock);

    // Reads the five facts into memory.
    void load();
    // Records a live sign-in; does nothing while a sign-out is under way. Throws
    // PreferencesWriteException when the store cannot be written.
    void recordSignedIn(const QString& userId, const std::optional<QString>& displayName, const std::optional<QString>& email);
    // The same facts, read back at once, with the file written on a worker: the sign-in gate
    // records every live rebuild and must not wait for the disk. A failed write is logged.
    void recordSignedInInBackground(const QString& userId, const std::optional<QString>& displayName,
                                    const std::optional<QString>& email);
    // Forgets the sign-in in memory and in the store; throws PreferencesWriteException when the
    // store cannot be written (memory is cleared all the same).
    void clear();

    // The sign-out bracket around every path that ends a session. Brackets may overlap: recording
    // stays suspended until the last one ends.
    void beginSignOut();
    void endSignOut();

    // A recorded sign-in whose last online time lies less than 14 days in the past. A time in the
    // future (the clock was set back) is not valid.
    bool isValid() const;

    bool wasSignedIn() const { return m_wasSignedIn; }
    const std::optional<QString>& lastUserId() const { return m_lastUserId; }
    const std::optional<QDateTime>& lastOnlineAt() const { return m_lastOnlineAt; }
    const std::optional<QString>& displayName() const { return m_displayName; }
    const std::optional<QString>& email() const { return m_email; }
    bool signingOut() const { return m_signOutDepth > 0; }

private:
    // How the facts reach the store: at once, or on a worker.
    struct Writes {
        std::function<void(const QString&)> remove;
        std::function<void(const QString&, bool)> setBool;
        std::function<void(const QString&, const QString&)> setString;
        std::function<void(const QString&, qint64)> setInt;
    };
    void record(const QString& userId, const std::optional<QString>& displayName, const std::optional<QString>& email,
                const Writes& writes);

    void forgetInMemory();

    PreferencesStore* m_store;
    Clock* m_clock;
    bool m_wasSignedIn = false;
    std::optional<QString> m_lastUserId;
    std::optional<QDateTime> m_lastOnlineAt;
    std::optional<QString> m_displayName;
    std::optional<QString> m_email;
    int m_signOutDepth = 0;
};

// Holds a sign-out bracket open for its lifetime, so that it ends whether the steps succeed or throw.
class SignOutBracket {
public:
    explicit SignOutBracket(PersistedAuthSession& session) : m_session(session) { m_session.beginSignOut(); }
    ~SignOutBracket() { m_session.endSignOut(); }
    SignOutBracket(const SignOutBracket&) = delete;
    SignOutBracket& operator=(const SignOutBracket&) = delete;

private:
    PersistedAuthSession& m_session;
};

} // namespace qm
