#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {
class Database;
}

namespace qm::services {

// The authentication service's records in one SQLite file: users, device clients (their
// credentials kept only as SHA-256 hashes), sessions, and the sign-ins and sign-ups waiting for
// their code (the code kept as a hash too). Every change is one statement or one transaction.
class AuthStore {
public:
    struct User {
        QString id;
        QString email;
        QString firstName;
        QString lastName;
    };
    struct Session {
        QString id;
        QString clientId;
        QString userId;
        QString status;
    };
    struct Client {
        QString id;
        QString lastActiveSessionId;
    };
    enum class AttemptKind { signIn, signUp };
    struct Attempt {
        QString id;
        QString clientId;
        AttemptKind kind = AttemptKind::signIn;
        QString email;
        QString userId;
        QString codeHash;
        qint64 codeExpiresMs = 0;
        int failures = 0;
        QString status;
    };

    explicit AuthStore(const QString& path);
    ~AuthStore();

    static QString hashOf(const QString& secret);

    QString createClient(const QString& credential, qint64 nowMs);
    std::optional<Client> clientByCredential(const QString& credential);
    // Ends the client's sessions and forgets the client.
    void removeClient(const QString& clientId);
    void setLastActiveSession(const QString& clientId, const QString& sessionId);
    QString lastActiveSession(const QString& clientId);

    std::optional<User> userByEmail(const QString& email);
    std::optional<User> userById(const QString& id);
    User createUser(const QString& email, qint64 nowMs);
    // Removes the user and ends every session of it, on every client.
    void removeUser(const QString& userId);

    QString createSession(const QString& clientId, const QString& userId, qint64 nowMs);
    std::optional<Session> session(const QString& id);
    std::vector<Session> activeSessions(const QString& clientId);

    QString createAttempt(const QString& clientId, AttemptKind kind, const QString& email, const QString& userId, qint64 nowMs);
    std::optional<Attempt> attempt(const QString& id);
    void setAttemptCode(const QString& id, const QString& code, qint64 expiresMs);
    void countFailure(const QString& id);
    // Marks the attempt complete and, for a sign-up, makes its user; then makes the session.
    // One transaction: a code is never spent without the session it earned.
    QString completeAttempt(const Attempt& attempt, qint64 nowMs);

private:
    std::unique_ptr<Database> m_db;
};

} // namespace qm::services
