#pragma once

#include "common/service_reply.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace qm::services {

// Session tokens: JWTs signed with HMAC-SHA256 under a key made on first start and kept in the
// data folder (owner-only), so that tokens stay good across restarts and a token signed with any
// other key is refused. Signing and checking are both here, written for the services alone.
class SessionTokens {
public:
    static constexpr qint64 kDefaultLifetimeSeconds = 60;

    // Reads "<dataDir>/session_signing.key", or writes a new random key there. Throws
    // std::runtime_error when the folder cannot hold it.
    static SessionTokens openInFolder(const QString& dataDir, qint64 lifetimeSeconds = kDefaultLifetimeSeconds);
    SessionTokens(QByteArray key, qint64 lifetimeSeconds);

    qint64 lifetimeSeconds() const { return m_lifetimeSeconds; }

    // A token for the user's session, issued now: "sub", "sid", "iat", "nbf", "exp", "iss" and,
    // for a template, "aud" naming it.
    QString issue(const QString& userId, const QString& sessionId, const QString& issuer, const QString& audience, qint64 nowSeconds) const;
    // The caller an "Authorization: Bearer <jwt>" header names, or why it names none.
    Caller verifyHeader(const QByteArray& authorization, qint64 nowSeconds) const;
    Caller verify(const QByteArray& jwt, qint64 nowSeconds) const;
    // The claims of a token whose signature holds; empty otherwise. For the services' tests.
    QJsonObject claimsOf(const QByteArray& jwt) const;

private:
    QByteArray sign(const QByteArray& signingInput) const;

    QByteArray m_key;
    qint64 m_lifetimeSeconds;
};

} // namespace qm::services
