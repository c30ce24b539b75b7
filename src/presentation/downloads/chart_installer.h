#pragma once

#include "core/utils/clock.h"
#include "domain/downloads/installed_data.h"
#include "presentation/downloads/download_type.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qm {

class ChartReleaseHandOff;
class DataRepositoryImpl;

// What a chart install came to.
struct ChartInstallOutcome {
    enum class Kind {
        installed,
        failed,
        // A cancel came while the file moved: the record is kept, the download state is the next one's.
        cancelledInstalled,
        cancelledFailed,
        // Cancelled while it waited for the map, or the owner closed: nothing to show.
        dropped,
    };
    Kind kind = Kind::dropped;
    std::optional<InstalledData> installed;
    QString message; // failed: the download's failure message
};

// Installs a downloaded chart file into the charts folder. A chart that replaces one the map
// shows waits for the map to let go of the files first (ChartReleaseHandOff), then moves the file
// and records the kind with the charts manifest's version. A cancel drops an install that waits;
// one whose file already moves finishes its record.
class ChartInstaller : public QObject {
    Q_OBJECT
public:
    // `ask` asks the map to let go of the chart files; `chartsVersion` is the held manifest's
    // version when the install records; `closed` whether the owner no longer wants answers.
    ChartInstaller(DataRepositoryImpl& repository, QString chartsDirectory, Clock& clock, qint64 releaseTimeoutMs, std::function<void()> ask,
                   std::function<std::optional<QString>()> chartsVersion, std::function<bool()> closed, QObject* parent = nullptr);

    static bool installs(DownloadType kind)
    {
        return kind == DownloadType::vfrCharts || kind == DownloadType::ifrLowCharts || kind == DownloadType::ifrHighCharts;
    }

    QCoro::Task<ChartInstallOutcome> install(QString source, DownloadType kind);
    // Drops a waiting install (true) or marks a moving one cancelled (false).
    bool cancel();
    enum class Answer { ended, moving, unexpected };
    // The map's answer: ends the wait, or comes while the file moves, or finds no install.
    Answer providersReleased();
    // Delete-all waits for the map to let go of the files before removing them.
    QCoro::Task<void> releaseForDelete();
    // Ends the open wait without an answer (the owner closes).
    void abandon();

private:
    struct PendingChartInstall {
        QString source;
        QString target;
        DownloadType kind = DownloadType::none;
        quint64 run = 0;
        bool moving = false;
        bool cancelled = false;
    };
    static bool gone(const QPointer<ChartInstaller>& self) { return !self || self->m_closed(); }
    // Moves the pending file into place and records it. `afterRelease`: the map had let go first.
    QCoro::Task<ChartInstallOutcome> place(quint64 run, bool afterRelease);
    QCoro::Task<void> moveIntoPlace(QString source, QString target);
    // Marks the kind installed with the held manifest's version; answers the new record.
    QCoro::Task<InstalledData> record(DownloadType kind);

    DataRepositoryImpl& m_repository;
    QString m_chartsDirectory;
    Clock& m_clock;
    ChartReleaseHandOff* m_release;
    std::function<void()> m_ask;
    std::function<std::optional<QString>()> m_chartsVersion;
    std::function<bool()> m_closed;
    // The install that waits for the map or moves its file; cleared by a cancel, so a wait that
    // ends after it moves nothing.
    std::optional<PendingChartInstall> m_pending;
    quint64 m_run = 0;
};

} // namespace qm
