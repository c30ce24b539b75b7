#include "errors/error_tracking_service.h"

#include "common/json_reply.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace qm::services {
namespace {

bool carriesKey(const QByteArray& auth, const QString& key)
{
    for (QByteArray part : auth.split(',')) {
        part = part.trimmed();
        if (part.startsWith("Sentry ")) {
            part = part.mid(7).trimmed();
        }
        if (part == "sentry_key=" + key.toUtf8()) {
            return true;
        }
    }
    return false;
}

} // namespace

ErrorTrackingService::ErrorTrackingService(QString dataDir) : m_dataDir(std::move(dataDir)) {}

QString ErrorTrackingService::folder() const { return QDir(m_dataDir).filePath(QStringLiteral("error_reports")); }

HostReply ErrorTrackingService::handle(const HttpRequest& request)
{
    static const QRegularExpression envelopePath(QStringLiteral(R"(^/api/\d{1,10}/envelope/?$)"));
    if (!envelopePath.match(request.path).hasMatch()) {
        return detailReply(404, QStringLiteral("Not found"));
    }
    if (request.method != "POST") {
        return detailReply(405, QStringLiteral("Method not allowed"));
    }
    const QByteArray auth = request.header("x-sentry-auth");
    if (!carriesKey(auth.isEmpty() ? request.header("authorization") : auth, kPublicKey)) {
        return detailReply(401, QStringLiteral("Unauthorized: the DSN's key is missing or unknown"));
    }
    // The first line is the envelope's header: a JSON object that names the event.
    const QByteArray headerLine = request.body.left(request.body.indexOf('\n'));
    QJsonParseError error{};
    const QJsonDocument header = QJsonDocument::fromJson(headerLine, &error);
    if (request.body.isEmpty() || error.error != QJsonParseError::NoError || !header.isObject()) {
        return detailReply(400, QStringLiteral("The envelope's header is not a JSON object"));
    }
    QString eventId = header.object().value(QStringLiteral("event_id")).toString();
    static const QRegularExpression hexId(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!hexId.match(eventId).hasMatch()) {
        eventId = randomToken(32).toLower();
    }
    const qint64 stamp = nowMs();
    m_sequence = stamp == m_lastStamp ? m_sequence + 1 : 0;
    m_lastStamp = stamp;
    QDir().mkpath(folder());
    QSaveFile file(QDir(folder()).filePath(
        QStringLiteral("%1-%2.envelope").arg(stamp, 13, 10, QLatin1Char('0')).arg(m_sequence, 4, 10, QLatin1Char('0'))));
    if (!file.open(QIODevice::WriteOnly) || file.write(request.body) != request.body.size() || !file.commit()) {
        return detailReply(500, QStringLiteral("The report could not be stored"));
    }
    return jsonReply(200, QJsonObject{{QStringLiteral("id"), eventId}});
}

} // namespace qm::services
