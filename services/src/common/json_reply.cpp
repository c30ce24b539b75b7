#include "common/json_reply.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace qm::services {

ServiceReply detailReply(int status, const QString& text)
{
    return jsonReply(status, QJsonObject{{QStringLiteral("detail"), text}});
}

ServiceReply jsonReply(int status, const QJsonObject& body)
{
    ServiceReply reply;
    reply.status = status;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

QString randomToken(int length)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        text += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]);
    }
    return text;
}

QString randomDigits(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QLatin1Char(static_cast<char>('0' + QRandomGenerator::system()->bounded(10)));
    }
    return text;
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace qm::services
