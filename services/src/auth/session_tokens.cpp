#include "auth/session_tokens.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

#include <stdexcept>

namespace qm::services {
namespace {

constexpr int kKeyBytes = 32;
const QString kKeyFile = QStringLiteral("session_signing.key");
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray base64Url(const QByteArray& bytes) { return bytes.toBase64(kBase64Url); }

std::optional<QByteArray> fromBase64Url(const QByteArray& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Only the one form a signer writes: another spelling of the same bytes (the unused low bits
    // of the last character set, padding) is refused, so a token has exactly one accepted text.
    if (!decoded || base64Url(*decoded) != text) {
        return std::nullopt;
    }
    return *decoded;
}

// Compares without stopping at the first difference, so that the time taken says nothing about
// how much of a forged signature was right.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

Caller refused(Caller::TokenProblem problem)
{
    Caller caller;
    caller.problem = problem;
    return caller;
}

} // namespace

SessionTokens SessionTokens::openInFolder(const QString& dataDir, qint64 lifetimeSeconds)
{
    if (!QDir().mkpath(dataDir)) {
        throw std::runtime_error("cannot create the data folder");
    }
    const QString path = QDir(dataDir).filePath(kKeyFile);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = existing.readAll();
        if (key.size() == kKeyBytes) {
            return SessionTokens(key, lifetimeSeconds);
        }
        throw std::runtime_error("the session signing key file is damaged; remove it to start afresh");
    }
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()), reinterpret_cast<quint32*>(key.data() + key.size()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the session signing key");
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key);
    if (!file.commit()) {
        throw std::runtime_error("cannot write the session signing key");
    }
    return SessionTokens(key, lifetimeSeconds);
}

SessionTokens::SessionTokens(QByteArray key, qint64 lifetimeSeconds) : m_key(std::move(key)), m_lifetimeSeconds(lifetimeSeconds) {}

QByteArray SessionTokens::sign(const QByteArray& signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, m_key, QCryptographicHash::Sha256);
}

QString SessionTokens::issue(const QString& userId, const QString& sessionId, const QString& issuer, const QString& audience,
                             qint64 nowSeconds) const
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    QJsonObject claims{{QStringLiteral("sub"), userId},
                       {QStringLiteral("sid"), sessionId},
                       {QStringLiteral("iss"), issuer},
                       {QStringLiteral("iat"), nowSeconds},
                       {QStringLiteral("nbf"), nowSeconds},
                       {QStringLiteral("exp"), nowSeconds + m_lifetimeSeconds}};
    if (!audience.isEmpty()) {
        claims.insert(QStringLiteral("aud"), audience);
    }
    const QByteArray input = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
                             + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(input + '.' + base64Url(sign(input)));
}

QJsonObject SessionTokens::claimsOf(const QByteArray& jwt) const
{
    const QList<QByteArray> parts = jwt.split('.');
    if (parts.size() != 3) {
        return {};
    }
    const auto header = fromBase64Url(parts[0]);
    const auto payload = fromBase64Url(parts[1]);
    const auto signature = fromBase64Url(parts[2]);
    if (!header || !payload || !signature) {
        return {};
    }
    // Only the one algorithm this service signs with: "none" or another one is a forgery.
    const QJsonDocument headerDoc = QJsonDocument::fromJson(*header);
    if (!headerDoc.isObject() || headerDoc.object().value(QStringLiteral("alg")).toString() != QLatin1String("HS256")) {
        return {};
    }
    if (!sameBytes(sign(parts[0] + '.' + parts[1]), *signature)) {
        return {};
    }
    const QJsonDocument claims = QJsonDocument::fromJson(*payload);
    return claims.isObject() ? claims.object() : QJsonObject();
}

Caller SessionTokens::verify(const QByteArray& jwt, qint64 nowSeconds) const
{
    if (jwt.isEmpty()) {
        return refused(Caller::TokenProblem::missing);
    }
    const QJsonObject claims = claimsOf(jwt);
    const QString subject = claims.value(QStringLiteral("sub")).toString();
    const QJsonValue exp = claims.value(QStringLiteral("exp"));
    const QJsonValue nbf = claims.value(QStringLiteral("nbf"));
    if (subject.isEmpty() || !exp.isDouble()) {
        return refused(Caller::TokenProblem::invalid);
    }
    if (nbf.isDouble() && static_cast<qint64>(nbf.toDouble()) > nowSeconds) {
        return refused(Caller::TokenProblem::invalid);
    }
    if (static_cast<qint64>(exp.toDouble()) <= nowSeconds) {
        return refused(Caller::TokenProblem::expired);
    }
    Caller caller;
    caller.userId = subject;
    caller.problem = Caller::TokenProblem::none;
    return caller;
}

Caller SessionTokens::verifyHeader(const QByteArray& authorization, qint64 nowSeconds) const
{
    const QByteArray value = authorization.trimmed();
    if (value.isEmpty()) {
        return refused(Caller::TokenProblem::missing);
    }
    if (!value.startsWith("Bearer ") && !value.startsWith("bearer ")) {
        return refused(Caller::TokenProblem::invalid);
    }
    return verify(value.mid(7).trimmed(), nowSeconds);
}

} // namespace qm::services
