#pragma once

#include "core/utils/clock.h"
#include "domain/downloads/data_manifest.h"
#include "domain/downloads/installed_data.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qm {

class DataRepositoryImpl;
class DataUpdateService;

// What a foreground download came to.
struct ForegroundDownloadOutcome {
    enum class Kind { done, failed, dropped };
    Kind kind = Kind::dropped;
    // done: the installed-data record afterwards, or none where it could not be read back.
    std::optional<InstalledData> installed;
    QString message; // failed: the download's failure message
};

// The downloads that run in this process rather than the background downloader: the aviation
// database of the current cycle, and a pre-release cycle that is kept as pending until it is
// effective. A cancel drops the running one: it stops at its next piece and imports nothing.
class ForegroundDataDownloads : public QObject {
    Q_OBJECT
public:
    // A report of the running download: its fraction and status text.
    using Progress = std::function<void(double fraction, const QString& status)>;

    ForegroundDataDownloads(DataRepositoryImpl& repository, DataUpdateService& updates, Clock& clock, std::function<bool()> closed,
                            QObject* parent = nullptr);

    QCoro::Task<ForegroundDownloadOutcome> aviationData(DataManifest manifest, Progress progress);
    QCoro::Task<ForegroundDownloadOutcome> preRelease(DataManifest manifest, Progress progress);
    void cancel();

private:
    static bool gone(const QPointer<ForegroundDataDownloads>& self) { return !self || self->m_closed(); }

    DataRepositoryImpl& m_repository;
    DataUpdateService& m_updates;
    Clock& m_clock;
    std::function<bool()> m_closed;
    quint64 m_run = 0;
    quint64 m_cancelledRun = 0;
};

} // namespace qm
