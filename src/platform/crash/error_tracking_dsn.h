#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qm {

// The error-tracking service's DSN, "<scheme>://<publicKey>@<host>[:port][/path]/<projectId>":
// where reports go and the public key that lets them in (not a secret).
class ErrorTrackingDsn {
public:
    // Nothing for an empty or malformed DSN (no key, no project id, not http or https).
    static std::optional<ErrorTrackingDsn> parse(const QString& dsn);

    const QString& publicKey() const { return m_publicKey; }
    const QString& projectId() const { return m_projectId; }
    // "<scheme>://<host>[:port][/path]/api/<projectId>/envelope/"
    QUrl envelopeUrl() const { return m_envelopeUrl; }
    // The value of the ingest protocol's auth header for the given client name and version.
    QByteArray authHeader(const QString& clientName) const;

private:
    QString m_publicKey;
    QString m_projectId;
    QUrl m_envelopeUrl;
};

} // namespace qm
