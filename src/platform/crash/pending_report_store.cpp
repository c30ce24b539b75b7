/*
 * Keeps unsent crash reports as files whose names carry their age, so that sorting names is enough
 * to find the oldest. write() adds an event and prunes; load() clears leftovers, prunes, turns
 * signal files into events and returns what can be sent. A returned entry carries its path, which
 * the caller gives to remove() once it is done with it.
 */
#include "platform/crash/pending_report_store.h"

#include "core/log/app_logger.h"
#include "platform/crash/crash_report.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace qm {

PendingReportStore::PendingReportStore(QString directory, int maxReports)
    : m_directory(std::move(directory)), m_maxReports(maxReports)
{
}

QStringList PendingReportStore::files() const
{
    // Names start with a fixed-width time, so the name order is the time order.
    return QDir(m_directory).entryList({QStringLiteral("*.json"), QStringLiteral("*.crash")}, QDir::Files, QDir::Name);
}

void PendingReportStore::prune() const
{
    const QStringList names = files();
    // Removes from the front, where the oldest are: with 12 files and a limit of 10, the indexes 0
    // and 1 go.
    for (qsizetype i = 0; i + m_maxReports < names.size(); ++i) {
        QFile::remove(QDir(m_directory).filePath(names[i]));
    }
}

bool PendingReportStore::write(const CrashReport& report) const
{
    if (!QDir().mkpath(m_directory)) {
        return false;
    }
    const QString name = QStringLiteral("%1-%2.json").arg(report.timestampMs, 13, 10, QLatin1Char('0')).arg(report.eventId);
    // The content appears under its final name only at commit(), so a failed write leaves no half
    // report for load() to find.
    QSaveFile file(QDir(m_directory).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(report.toEventJson()).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        return false;
    }
    prune();
    return true;
}

std::vector<PendingReportStore::Pending> PendingReportStore::load() const
{
    // A signal handler that died while writing leaves its file under the ".tmp" name.
    QDir folder(m_directory);
    for (const QString& name : folder.entryList({QStringLiteral("*.crash.tmp")}, QDir::Files)) {
        QFile::remove(folder.filePath(name));
    }
    // Pruning first saves reading and converting files that are about to go.
    prune();
    std::vector<Pending> pending;
    for (const QString& name : files()) {
        const QString path = QDir(m_directory).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened now stays on disk for a later load.
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (name.endsWith(QStringLiteral(".crash"))) {
            const auto report = CrashReport::fromSignalText(bytes, CrashReport::newEventId());
            if (!report) {
                AppLogger::warning(QStringLiteral("PendingReportStore"), QStringLiteral("Dropped an unreadable crash file"));
                QFile::remove(path);
                continue;
            }
            // Kept as an event from now on, so that a retry sends the same id.
            const QByteArray eventJson = QJsonDocument(report->toEventJson()).toJson(QJsonDocument::Compact);
            // Keeps the time prefix, so the event takes the signal file's place in the order:
            // "1700000000250-signal-4321.crash" becomes "1700000000250-<id>.json".
            const QString eventPath = QDir(m_directory).filePath(name.section(QLatin1Char('-'), 0, 0) + QLatin1Char('-') + report->eventId + QStringLiteral(".json"));
            QSaveFile converted(eventPath);
            // The signal file is deleted only once the event is committed. If that fails, the
            // entry points at the signal file, so the report is still handed out and remove()
            // deletes the right file.
            if (converted.open(QIODevice::WriteOnly) && converted.write(eventJson) == eventJson.size() && converted.commit()) {
                QFile::remove(path);
                pending.push_back({eventPath, report->eventId, eventJson});
            } else {
                pending.push_back({path, report->eventId, eventJson});
            }
            continue;
        }
        // Broken JSON yields an empty object and so an empty id, which means one check covers both
        // cases.
        const QJsonObject event = QJsonDocument::fromJson(bytes).object();
        const QString eventId = event.value(QStringLiteral("event_id")).toString();
        if (eventId.isEmpty()) {
            AppLogger::warning(QStringLiteral("PendingReportStore"), QStringLiteral("Dropped an unreadable report file"));
            QFile::remove(path);
            continue;
        }
        pending.push_back({path, eventId, bytes});
    }
    return pending;
}

void PendingReportStore::remove(const QString& path) const
{
    QFile::remove(path);
}

} // namespace qm
