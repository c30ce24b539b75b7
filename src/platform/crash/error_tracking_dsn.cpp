/*
 * Splits a DSN into its key and project id, and derives from them the address and the auth header
 * value a sender needs. The result is filled only after all the checks have passed.
 */
#include "platform/crash/error_tracking_dsn.h"

namespace qm {

std::optional<ErrorTrackingDsn> ErrorTrackingDsn::parse(const QString& dsn)
{
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))
        || url.host().isEmpty() || url.userName().isEmpty()) {
        return std::nullopt;
    }
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // The project id is the last path segment, and what precedes it stays as a prefix:
    // "/errors/42/" gives the id "42" and the path "/errors/api/42/envelope/".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString projectId = slash >= 0 ? path.mid(slash + 1) : QString();
    if (projectId.isEmpty()) {
        return std::nullopt;
    }
    ErrorTrackingDsn result;
    result.m_publicKey = url.userName();
    result.m_projectId = projectId;
    QUrl envelope;
    envelope.setScheme(url.scheme());
    envelope.setHost(url.host());
    // port() is -1 when the DSN names none, and setting -1 leaves the port out.
    envelope.setPort(url.port());
    envelope.setPath(path.left(slash) + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    result.m_envelopeUrl = envelope;
    return result;
}

QByteArray ErrorTrackingDsn::authHeader(const QString& clientName) const
{
    return QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2").arg(clientName, m_publicKey).toUtf8();
}

} // namespace qm
