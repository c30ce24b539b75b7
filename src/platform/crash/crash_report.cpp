#include "platform/crash/crash_report.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QUuid>

namespace qm {

QString CrashReport::newEventId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QJsonObject CrashReport::toEventJson() const
{
    // The service lists frames oldest first.
    QJsonArray frameArray;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        QJsonObject frame{{QStringLiteral("function"), it->function}};
        if (!it->module.isEmpty()) {
            frame.insert(QStringLiteral("package"), it->module);
        }
        if (!it->address.isEmpty()) {
            frame.insert(QStringLiteral("instruction_addr"), it->address);
        }
        frameArray.append(frame);
    }
    QJsonObject exception{
        {QStringLiteral("type"), type},
        {QStringLiteral("value"), message},
        {QStringLiteral("mechanism"), QJsonObject{{QStringLiteral("type"), mechanism}, {QStringLiteral("handled"), handled}}},
    };
    if (!frameArray.isEmpty()) {
        exception.insert(QStringLiteral("stacktrace"), QJsonObject{{QStringLiteral("frames"), frameArray}});
    }
    QJsonObject event{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("timestamp"), static_cast<double>(timestampMs) / 1000.0},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), level},
        {QStringLiteral("release"), release},
        {QStringLiteral("environment"), environment},
        {QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), QJsonArray{exception}}}},
        {QStringLiteral("contexts"),
            QJsonObject{{QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), osName}, {QStringLiteral("version"), osVersion}}}}},
    };
    if (!context.isEmpty()) {
        event.insert(QStringLiteral("extra"), QJsonObject{{QStringLiteral("context"), context}});
    }
    return event;
}

QByteArray CrashReport::envelope(const QByteArray& eventJson, const QString& eventId, qint64 sentAtMs)
{
    const QJsonObject header{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("sent_at"), QDateTime::fromMSecsSinceEpoch(sentAtMs, Qt::UTC).toString(Qt::ISODateWithMs)},
    };
    const QJsonObject itemHeader{
        {QStringLiteral("type"), QStringLiteral("event")},
        {QStringLiteral("length"), eventJson.size()},
        {QStringLiteral("content_type"), QStringLiteral("application/json")},
    };
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' + QJsonDocument(itemHeader).toJson(QJsonDocument::Compact)
        + '\n' + eventJson + '\n';
}

std::optional<CrashReport> CrashReport::fromSignalText(const QByteArray& text, const QString& eventId)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "QMCRASH 1") {
        return std::nullopt;
    }
    CrashReport report;
    report.eventId = eventId;
    report.level = QStringLiteral("fatal");
    report.mechanism = QStringLiteral("signalhandler");
    report.handled = false;
    report.type = QStringLiteral("fatal signal");
    bool inFrames = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (inFrames) {
            report.frames.push_back(StackTrace::parseSymbolLine(line));
            continue;
        }
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString key = space < 0 ? line : line.left(space);
        const QString value = space < 0 ? QString() : line.mid(space + 1);
        if (key == QStringLiteral("frames")) {
            inFrames = true;
        } else if (key == QStringLiteral("signal")) {
            // "signal <number> <name>"
            const QString name = value.section(QLatin1Char(' '), 1);
            report.type = name.isEmpty() ? QStringLiteral("signal ") + value : name;
            report.message = QStringLiteral("The application was ended by signal ") + report.type;
        } else if (key == QStringLiteral("time_ms")) {
            report.timestampMs = value.toLongLong();
        } else if (key == QStringLiteral("release")) {
            report.release = value;
        } else if (key == QStringLiteral("environment")) {
            report.environment = value;
        } else if (key == QStringLiteral("os_name")) {
            report.osName = value;
        } else if (key == QStringLiteral("os_version")) {
            report.osVersion = value;
        }
    }
    return report;
}

} // namespace qm
