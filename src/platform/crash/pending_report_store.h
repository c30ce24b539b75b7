#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace qm {

struct CrashReport;

// The reports not sent yet, one file each in a folder of their own, named so that the oldest
// sorts first: "<ms since epoch>-<id>.json" for an event's JSON, "<ms>-signal-<pid>.crash" for
// what the fatal-signal handler wrote. At most `maxReports` are kept; the oldest go first.
// Every call may run on any thread; the files are the only state.
class PendingReportStore {
public:
    struct Pending {
        QString path;
        QString eventId;
        QByteArray eventJson;
    };

    PendingReportStore(QString directory, int maxReports);

    const QString& directory() const { return m_directory; }

    // Writes the report (".tmp" then renamed) and drops the oldest beyond the limit. False when
    // the file could not be written.
    bool write(const CrashReport& report) const;

    // Every pending report, oldest first, after dropping the oldest beyond the limit. A signal
    // handler's file is turned into an event here; an unreadable file is deleted.
    std::vector<Pending> load() const;

    void remove(const QString& path) const;
    // The report files on disk, oldest first.
    QStringList files() const;
    void prune() const;

private:
    QString m_directory;
    int m_maxReports;
};

} // namespace qm
