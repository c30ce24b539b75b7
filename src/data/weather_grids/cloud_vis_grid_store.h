#pragma once

#include "core/utils/clock.h"
#include "core/utils/single_flight.h"
#include "domain/weather/cloud_vis_grid.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <list>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qm {

class AuthenticatedHttpClient;

// The map's cloud-base and visibility grids by forecast hour: fetched from the weather API
// ("/cloud-vis-grids/<hour>", an .npz with the model cycle in "x-cloudvis-cycle"), decoded on a
// worker, at most 4 resident for 30 minutes and 16 raw archives kept to decode again without the
// network. Grids of a cycle more than 3 hours older than the newest seen are never admitted.
// One load per hour at a time, shared by every caller. Never fails its callers: every fault
// yields nothing (with a debug line). Nothing is persisted.
class CloudVisGridStore : public QObject {
    Q_OBJECT
public:
    using Grid = std::shared_ptr<const CloudVisGrid>;

    static constexpr int kMaxResident = 4;
    static constexpr int kMaxArchives = 16;
    static constexpr qint64 kFreshMs = 1'800'000;
    static constexpr qint64 kAgingMs = 1'500'000;
    static constexpr qint64 kWalkbackMs = 10'800'000;
    static constexpr qint64 kConnectTimeoutMs = 10'000;
    static constexpr qint64 kReceiveTimeoutMs = 45'000;

    CloudVisGridStore(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent = nullptr);
    ~CloudVisGridStore() override;

    // The resident grid at once, else the hour's load (kept archive first, then the network).
    QCoro::Task<Grid> get(int hour);
    // Like get, but the load goes to the network.
    QCoro::Task<Grid> refresh(int hour);
    // The fresh (at most 30 minutes old), admissible resident grid, made the most recent; a stale
    // or inadmissible one is dropped.
    Grid resident(int hour);
    // Resident, admissible and over 25 (up to 30) minutes old; does not touch the order.
    bool isAging(int hour) const;
    // Empties grids and archives; loads in flight yield nothing. The newest cycle stays.
    void evictAll();
    void dispose();

    int loadingCount() const { return m_loadingCount; }
    int residentCount() const { return static_cast<int>(m_resident.size()); }
    int archiveCount() const { return static_cast<int>(m_archives.size()); }

    // A "YYYYMMDDHH" cycle text as a UTC date-time; none for anything else.
    static std::optional<QDateTime> cycleTimeOf(const QString& cycle);

Q_SIGNALS:
    void loadingCountChanged(int count);

private:
    struct Resident {
        int hour = 0;
        Grid grid;
        qint64 loadedAtMs = 0;
    };
    struct Archive {
        QString key;
        QByteArray bytes;
        QString cycle;
        int hour = 0;
    };

    QCoro::Task<Grid> join(int hour, bool force);
    QCoro::Task<Grid> fetch(int hour, bool force);
    bool cycleAdmissible(const QString& cycle) const;
    Grid admit(Grid grid);
    void admitBytes(const QByteArray& bytes, const QString& cycle, int hour);
    void evictBeyondWalkback();
    void setLoadingCount(int count);
    std::list<Resident>::iterator findResident(int hour);

    QString m_baseUrl;
    AuthenticatedHttpClient* m_tokens;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
    // Least recently used first.
    std::list<Resident> m_resident;
    std::list<Archive> m_archives;
    QHash<int, SingleFlight<Grid>> m_loads;
    std::optional<QDateTime> m_newestCycle;
    int m_generation = 0;
    bool m_disposed = false;
    int m_loadingCount = 0;
};

} // namespace qm
