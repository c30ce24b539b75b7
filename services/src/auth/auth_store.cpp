#include "auth/auth_store.h"

#include "common/json_reply.h"
#include "core/database/database.h"
#include "core/database/open_versioned.h"

#include <QCryptographicHash>

namespace qm::services {
namespace {

const char* const kAuthSchema = R"(
CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE,
                    first_name TEXT NOT NULL DEFAULT '', last_name TEXT NOT NULL DEFAULT '', created_ms INTEGER NOT NULL);
CREATE TABLE clients (id TEXT PRIMARY KEY, credential_hash TEXT NOT NULL UNIQUE, created_ms INTEGER NOT NULL,
                      last_active_session_id TEXT);
CREATE TABLE sessions (id TEXT PRIMARY KEY, client_id TEXT NOT NULL, user_id TEXT NOT NULL, status TEXT NOT NULL,
                       created_ms INTEGER NOT NULL);
CREATE INDEX sessions_by_client ON sessions (client_id);
CREATE INDEX sessions_by_user ON sessions (user_id);
CREATE TABLE attempts (id TEXT PRIMARY KEY, client_id TEXT NOT NULL, kind TEXT NOT NULL, email TEXT NOT NULL,
                       user_id TEXT NOT NULL DEFAULT '', code_hash TEXT NOT NULL DEFAULT '', code_expires_ms INTEGER NOT NULL DEFAULT 0,
                       failures INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL, created_ms INTEGER NOT NULL);
)";

const QString kSignIn = QStringLiteral("sign_in");
const QString kSignUp = QStringLiteral("sign_up");

AuthStore::User userFrom(const Row& row)
{
    return {row.text("id"), row.text("email"), row.text("first_name"), row.text("last_name")};
}

AuthStore::Session sessionFrom(const Row& row)
{
    return {row.text("id"), row.text("client_id"), row.text("user_id"), row.text("status")};
}

} // namespace

AuthStore::AuthStore(const QString& path)
{
    VersionedSchema schema;
    schema.version = 1;
    schema.create = [](Database& db) { db.executeScript(QString::fromLatin1(kAuthSchema)); };
    schema.upgrade = [](Database&, int) {};
    m_db = openVersioned(path, schema);
    m_db->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
}

AuthStore::~AuthStore() = default;

QString AuthStore::hashOf(const QString& secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AuthStore::createClient(const QString& credential, qint64 nowMs)
{
    const QString id = QStringLiteral("client_") + randomToken(24);
    m_db->execute(QStringLiteral("INSERT INTO clients (id, credential_hash, created_ms) VALUES (?, ?, ?)"), {id, hashOf(credential), nowMs});
    return id;
}

std::optional<AuthStore::Client> AuthStore::clientByCredential(const QString& credential)
{
    const auto row = m_db->queryOne(QStringLiteral("SELECT id, last_active_session_id FROM clients WHERE credential_hash = ?"),
                                    {hashOf(credential)});
    if (!row) {
        return std::nullopt;
    }
    return Client{row->text("id"), row->optText("last_active_session_id").value_or(QString())};
}

void AuthStore::removeClient(const QString& clientId)
{
    m_db->transaction([&] {
        m_db->execute(QStringLiteral("UPDATE sessions SET status = 'ended' WHERE client_id = ? AND status = 'active'"), {clientId});
        m_db->execute(QStringLiteral("DELETE FROM attempts WHERE client_id = ?"), {clientId});
        m_db->execute(QStringLiteral("DELETE FROM clients WHERE id = ?"), {clientId});
    });
}

void AuthStore::setLastActiveSession(const QString& clientId, const QString& sessionId)
{
    m_db->execute(QStringLiteral("UPDATE clients SET last_active_session_id = ? WHERE id = ?"), {sessionId, clientId});
}

QString AuthStore::lastActiveSession(const QString& clientId)
{
    const auto row = m_db->queryOne(QStringLiteral("SELECT last_active_session_id FROM clients WHERE id = ?"), {clientId});
    return row ? row->optText("last_active_session_id").value_or(QString()) : QString();
}

std::optional<AuthStore::User> AuthStore::userByEmail(const QString& email)
{
    const auto row = m_db->queryOne(QStringLiteral("SELECT * FROM users WHERE email = ?"), {email});
    return row ? std::optional<User>(userFrom(*row)) : std::nullopt;
}

std::optional<AuthStore::User> AuthStore::userById(const QString& id)
{
    const auto row = m_db->queryOne(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});
    return row ? std::optional<User>(userFrom(*row)) : std::nullopt;
}

AuthStore::User AuthStore::createUser(const QString& email, qint64 nowMs)
{
    User user{QStringLiteral("user_") + randomToken(24), email, {}, {}};
    m_db->execute(QStringLiteral("INSERT INTO users (id, email, created_ms) VALUES (?, ?, ?)"), {user.id, email, nowMs});
    return user;
}

void AuthStore::removeUser(const QString& userId)
{
    m_db->transaction([&] {
        m_db->execute(QStringLiteral("UPDATE sessions SET status = 'removed' WHERE user_id = ? AND status = 'active'"), {userId});
        m_db->execute(QStringLiteral("DELETE FROM attempts WHERE user_id = ?"), {userId});
        m_db->execute(QStringLiteral("DELETE FROM users WHERE id = ?"), {userId});
    });
}

QString AuthStore::createSession(const QString& clientId, const QString& userId, qint64 nowMs)
{
    const QString id = QStringLiteral("sess_") + randomToken(24);
    m_db->transaction([&] {
        m_db->execute(QStringLiteral("INSERT INTO sessions (id, client_id, user_id, status, created_ms) VALUES (?, ?, ?, 'active', ?)"),
                      {id, clientId, userId, nowMs});
        setLastActiveSession(clientId, id);
    });
    return id;
}

std::optional<AuthStore::Session> AuthStore::session(const QString& id)
{
    const auto row = m_db->queryOne(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {id});
    return row ? std::optional<Session>(sessionFrom(*row)) : std::nullopt;
}

std::vector<AuthStore::Session> AuthStore::activeSessions(const QString& clientId)
{
    std::vector<Session> sessions;
    for (const Row& row : m_db->query(QStringLiteral("SELECT * FROM sessions WHERE client_id = ? AND status = 'active' ORDER BY created_ms, id"),
                                      {clientId})) {
        sessions.push_back(sessionFrom(row));
    }
    return sessions;
}

QString AuthStore::createAttempt(const QString& clientId, AttemptKind kind, const QString& email, const QString& userId, qint64 nowMs)
{
    const QString id = (kind == AttemptKind::signIn ? QStringLiteral("sia_") : QStringLiteral("sua_")) + randomToken(24);
    m_db->execute(QStringLiteral("INSERT INTO attempts (id, client_id, kind, email, user_id, status, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {id, clientId, kind == AttemptKind::signIn ? kSignIn : kSignUp, email, userId,
                   kind == AttemptKind::signIn ? QStringLiteral("needs_first_factor") : QStringLiteral("missing_requirements"), nowMs});
    return id;
}

std::optional<AuthStore::Attempt> AuthStore::attempt(const QString& id)
{
    const auto row = m_db->queryOne(QStringLiteral("SELECT * FROM attempts WHERE id = ?"), {id});
    if (!row) {
        return std::nullopt;
    }
    Attempt attempt;
    attempt.id = row->text("id");
    attempt.clientId = row->text("client_id");
    attempt.kind = row->text("kind") == kSignUp ? AttemptKind::signUp : AttemptKind::signIn;
    attempt.email = row->text("email");
    attempt.userId = row->text("user_id");
    attempt.codeHash = row->text("code_hash");
    attempt.codeExpiresMs = row->integer("code_expires_ms");
    attempt.failures = static_cast<int>(row->integer("failures"));
    attempt.status = row->text("status");
    return attempt;
}

void AuthStore::setAttemptCode(const QString& id, const QString& code, qint64 expiresMs)
{
    m_db->execute(QStringLiteral("UPDATE attempts SET code_hash = ?, code_expires_ms = ?, failures = 0 WHERE id = ?"),
                  {hashOf(code), expiresMs, id});
}

void AuthStore::countFailure(const QString& id)
{
    m_db->execute(QStringLiteral("UPDATE attempts SET failures = failures + 1 WHERE id = ?"), {id});
}

QString AuthStore::completeAttempt(const Attempt& attempt, qint64 nowMs)
{
    return m_db->transaction(
        [&] {
            QString userId = attempt.userId;
            if (attempt.kind == AttemptKind::signUp) {
                userId = createUser(attempt.email, nowMs).id;
            }
            m_db->execute(QStringLiteral("UPDATE attempts SET status = 'complete', code_hash = '', user_id = ? WHERE id = ?"),
                          {userId, attempt.id});
            return createSession(attempt.clientId, userId, nowMs);
        },
        Database::TransactionKind::immediate);
}

} // namespace qm::services
