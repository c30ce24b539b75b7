/*
 * Serves cloud/visibility grids by forecast hour from two bounded lists, one of decoded grids and
 * one of raw archives, and from the network when neither will do. A request goes from get() or
 * refresh() through join(), which shares one load per hour, to fetch(), which decodes on a worker
 * and passes the result to admit(). Both lists run from least to most recently used, and both are
 * measured against m_newestCycle, the newest cycle admitted so far. A load that fails is logged at
 * debug level and yields a null grid, so callers must test what they get.
 */
#include "data/weather_grids/cloud_vis_grid_store.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/http_client_exception.h"
#include "data/weather_grids/cloud_vis_grid_decoder.h"
#include "data/weather_grids/grid_http.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

namespace qm {
namespace {

const QString kCloudVisStoreLog = QStringLiteral("CloudVisGridStore");

QCoro::Task<CloudVisGridStore::Grid> decodeCloudVisOnWorker(QByteArray bytes, QString cycle, int hour)
{
    // The bytes and cycle move into the closure, so the worker reads its own data and not the
    // store's. The grid comes back as a shared pointer to const, which lets the resident list and
    // callers hold the same one.
    auto decoding = runInWorker([bytes = std::move(bytes), cycle = std::move(cycle), hour]() -> CloudVisGridStore::Grid {
        return std::make_shared<const CloudVisGrid>(decodeCloudVisGridNpz(bytes, cycle, hour));
    });
    CloudVisGridStore::Grid grid = co_await std::move(decoding);
    co_return grid;
}

} // namespace

CloudVisGridStore::CloudVisGridStore(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent)
    : QObject(parent), m_baseUrl(weatherGridBaseUrl(std::move(apiHost))), m_tokens(&tokens), m_clock(&clock),
      m_network(new QNetworkAccessManager(this))
{
}

CloudVisGridStore::~CloudVisGridStore() = default;

// Reads year, month, day and hour from character positions 0, 4, 6 and 8, as UTC. Any other
// length, a part that is not a number, or an hour of 24 gives nullopt.
std::optional<QDateTime> CloudVisGridStore::cycleTimeOf(const QString& cycle)
{
    if (cycle.size() != 10) {
        return std::nullopt;
    }
    bool ok[4] = {};
    const int year = cycle.mid(0, 4).toInt(&ok[0], 10);
    const int month = cycle.mid(4, 2).toInt(&ok[1], 10);
    const int day = cycle.mid(6, 2).toInt(&ok[2], 10);
    const int hour = cycle.mid(8, 2).toInt(&ok[3], 10);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour >= 24) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return std::nullopt; // 30 February is no cycle
    }
    return QDateTime(date, QTime(hour, 0), Qt::UTC);
}

// A cycle may trail the newest one by up to and including kWalkbackMs; one millisecond more and it
// is refused. Until a first grid is admitted, any cycle that parses will do, and an unparseable
// one never does.
bool CloudVisGridStore::cycleAdmissible(const QString& cycle) const
{
    const std::optional<QDateTime> time = cycleTimeOf(cycle);
    if (!time) {
        return false;
    }
    return !m_newestCycle || time->toMSecsSinceEpoch() >= m_newestCycle->toMSecsSinceEpoch() - kWalkbackMs;
}

// One match is enough, because admit() removes the old entry of an hour before adding the new one.
std::list<CloudVisGridStore::Resident>::iterator CloudVisGridStore::findResident(int hour)
{
    return std::find_if(m_resident.begin(), m_resident.end(), [hour](const Resident& r) { return r.hour == hour; });
}

// A lookup that also maintains the list: the entry is taken out and goes back at the end, as the
// most recently used, only if it is still usable. An expired or inadmissible one is thereby
// dropped.
CloudVisGridStore::Grid CloudVisGridStore::resident(int hour)
{
    const auto it = findResident(hour);
    if (it == m_resident.end()) {
        return nullptr;
    }
    Resident entry = std::move(*it);
    m_resident.erase(it);
    if (m_clock->nowMs() - entry.loadedAtMs <= kFreshMs && cycleAdmissible(entry.grid->cycle)) {
        // Copied before the entry is moved into the list, which would leave entry.grid empty.
        Grid grid = entry.grid;
        m_resident.push_back(std::move(entry));
        return grid;
    }
    return nullptr;
}

// True in the window after kAgingMs up to and including kFreshMs, when get() still serves the grid
// but a refresh() is due. Unlike resident(), it neither reorders nor drops entries.
bool CloudVisGridStore::isAging(int hour) const
{
    const auto it = std::find_if(m_resident.begin(), m_resident.end(), [hour](const Resident& r) { return r.hour == hour; });
    if (it == m_resident.end()) {
        return false;
    }
    const qint64 age = m_clock->nowMs() - it->loadedAtMs;
    return age <= kFreshMs && age > kAgingMs && cycleAdmissible(it->grid->cycle);
}

QCoro::Task<CloudVisGridStore::Grid> CloudVisGridStore::get(int hour)
{
    if (Grid grid = resident(hour)) {
        co_return grid;
    }
    auto loading = join(hour, false);
    Grid grid = co_await std::move(loading);
    co_return grid;
}

// Passes over both the resident grid and the kept archives. The resident grid is replaced only by
// a successful admit(), so a failed refresh leaves it in place.
QCoro::Task<CloudVisGridStore::Grid> CloudVisGridStore::refresh(int hour)
{
    auto loading = join(hour, true);
    Grid grid = co_await std::move(loading);
    co_return grid;
}

void CloudVisGridStore::setLoadingCount(int count)
{
    // After dispose() the count is frozen and no signal goes out, even as running loads finish.
    if (m_disposed || count == m_loadingCount) {
        return;
    }
    m_loadingCount = count;
    Q_EMIT loadingCountChanged(count);
}

QCoro::Task<CloudVisGridStore::Grid> CloudVisGridStore::join(int hour, bool force)
{
    // The hour's flight is shared: a caller arriving while it runs waits for it, force or not.
    SingleFlight<Grid> flight = m_loads[hour];
    QPointer<CloudVisGridStore> self(this);
    auto running = flight.run([self, hour, force]() -> QCoro::Task<Grid> {
        // Counted inside the flight, so two callers sharing one load of an hour raise the count by
        // 1, not 2.
        self->setLoadingCount(self->m_loadingCount + 1);
        auto fetching = self->fetch(hour, force);
        Grid grid = co_await std::move(fetching);
        // The store may be gone after the await. The decrement is reached after failures too,
        // because fetch() turns standard exceptions into a null grid.
        if (self) {
            self->setLoadingCount(self->m_loadingCount - 1);
        }
        co_return grid;
    });
    Grid grid = co_await std::move(running);
    co_return grid;
}

QCoro::Task<CloudVisGridStore::Grid> CloudVisGridStore::fetch(int hour, bool force)
{
    QPointer<CloudVisGridStore> self(this);
    // evictAll() raises m_generation, so a different value after a decode means the caches were
    // cleared meanwhile and the result must not refill them.
    const int generation = m_generation;
    const QString hourText = QString::number(hour);
    try {
        if (!force) {
            // The kept archive of the newest admissible cycle for this hour, if any.
            auto best = m_archives.end();
            for (auto it = m_archives.begin(); it != m_archives.end(); ++it) {
                // Cycles are fixed-width with the largest unit first, so text order is time order:
                // on the same day, one ending in 12 beats one ending in 06.
                if (it->hour == hour && cycleAdmissible(it->cycle) && (best == m_archives.end() || it->cycle > best->cycle)) {
                    best = it;
                }
            }
            if (best != m_archives.end()) {
                // Moves the archive to the recently used end, which is why back() is the chosen
                // one. It is then copied, since the list may change while the decode is awaited.
                m_archives.splice(m_archives.end(), m_archives, best);
                const Archive kept = m_archives.back();
                try {
                    auto decoding = decodeCloudVisOnWorker(kept.bytes, kept.cycle, hour);
                    Grid grid = co_await std::move(decoding);
                    if (!self || generation != self->m_generation) {
                        co_return Grid();
                    }
                    co_return admit(std::move(grid));
                } catch (const CloudVisGridDecodeException& e) {
                    if (!self) {
                        co_return Grid();
                    }
                    AppLogger::debug(kCloudVisStoreLog, QStringLiteral("cloud-vis grid ") + hourText + QStringLiteral(": ") + QString::fromUtf8(e.what()));
                    // An archive that does not decode would fail again on each later load, so it
                    // is dropped by key, and the code goes on to the network.
                    m_archives.remove_if([&](const Archive& a) { return a.key == kept.key; });
                }
            }
        }
        auto getting = weatherGridGet(*m_network, *m_clock, *m_tokens, QUrl(m_baseUrl + QStringLiteral("/cloud-vis-grids/") + hourText),
            kConnectTimeoutMs, kReceiveTimeoutMs);
        const HttpResponse response = co_await std::move(getting);
        if (!self) {
            co_return Grid();
        }
        // A 404 is an ordinary "no grid for this hour" and is not reported as a failure. Other
        // statuses are reported to the token provider, and the exception is caught and logged
        // below.
        if (response.status != 200 && response.status != 404) {
            m_tokens->notifyAuthFailure(response.status);
            throw HttpClientException::badResponse(response.status);
        }
        if (response.status != 200 || response.body.isEmpty()) {
            co_return Grid();
        }
        m_tokens->notifyAuthSuccess();
        const QString cycle = QString::fromLatin1(response.header(QByteArrayLiteral("x-cloudvis-cycle"))).trimmed();
        // Without a cycle the grid could not be ranked against others. One that is present but
        // unparseable gets through here and is refused by admit().
        if (cycle.isEmpty()) {
            co_return Grid();
        }
        auto decoding = decodeCloudVisOnWorker(response.body, cycle, hour);
        Grid grid = co_await std::move(decoding);
        if (!self || generation != self->m_generation) {
            co_return Grid();
        }
        // admit() returns null, a newer resident grid, or this very grid. Comparing pointers
        // singles out the last case, so the bytes of a refused or outdated grid are not kept.
        Grid admitted = admit(grid);
        if (admitted && admitted == grid) {
            admitBytes(response.body, cycle, hour);
        }
        co_return admitted;
    } catch (const CloudVisGridDecodeException& e) {
        if (self) {
            AppLogger::debug(kCloudVisStoreLog, QStringLiteral("cloud-vis grid ") + hourText + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    } catch (const HttpClientException& e) {
        if (self) {
            AppLogger::debug(kCloudVisStoreLog, QStringLiteral("cloud-vis grid ") + hourText + QStringLiteral(" fetch failed: ") + e.message());
        }
    } catch (const std::exception& e) {
        if (self) {
            AppLogger::debug(kCloudVisStoreLog, QStringLiteral("cloud-vis grid ") + hourText + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        }
    }
    co_return Grid();
}

// Decides whether a decoded grid enters the resident list and returns the grid the caller should
// use, which may be a newer one already held, or null for an inadmissible cycle.
CloudVisGridStore::Grid CloudVisGridStore::admit(Grid grid)
{
    const std::optional<QDateTime> time = cycleTimeOf(grid->cycle);
    if (!time || !cycleAdmissible(grid->cycle)) {
        return nullptr;
    }
    if (!m_newestCycle || *time > *m_newestCycle) {
        // Set before the eviction, which measures every entry against it.
        m_newestCycle = *time;
        evictBeyondWalkback();
    } else {
        const auto it = findResident(grid->forecastHour);
        if (it != m_resident.end()) {
            const std::optional<QDateTime> residentTime = cycleTimeOf(it->grid->cycle);
            // A late answer does not displace a newer grid: if the 12 o'clock cycle is resident
            // and the 06 one arrives, the caller gets the former. Equal cycles fall through and
            // replace the entry, restarting its age.
            if (residentTime && *residentTime > *time) {
                return it->grid;
            }
        }
    }
    const auto it = findResident(grid->forecastHour);
    if (it != m_resident.end()) {
        m_resident.erase(it);
    }
    m_resident.push_back(Resident{grid->forecastHour, grid, m_clock->nowMs()});
    // The front is the least recently used entry, because resident() moves each hit to the back.
    while (static_cast<int>(m_resident.size()) > kMaxResident) {
        m_resident.pop_front();
    }
    return grid;
}

// The key joins cycle and hour, so downloading the same pair again replaces its bytes instead of
// taking a second place, while different cycles of one hour can be held side by side.
void CloudVisGridStore::admitBytes(const QByteArray& bytes, const QString& cycle, int hour)
{
    const QString key = cycle + u'/' + QString::number(hour);
    m_archives.remove_if([&](const Archive& a) { return a.key == key; });
    m_archives.push_back(Archive{key, bytes, cycle, hour});
    while (static_cast<int>(m_archives.size()) > kMaxArchives) {
        m_archives.pop_front();
    }
}

void CloudVisGridStore::evictBeyondWalkback()
{
    m_resident.remove_if([this](const Resident& r) { return !cycleAdmissible(r.grid->cycle); });
    m_archives.remove_if([this](const Archive& a) { return !cycleAdmissible(a.cycle); });
}

// Also invalidates loads still running, through the generation. m_newestCycle stays, so cycles
// beyond the walkback are still refused afterwards.
void CloudVisGridStore::evictAll()
{
    ++m_generation;
    m_resident.clear();
    m_archives.clear();
}

void CloudVisGridStore::dispose()
{
    m_disposed = true;
    evictAll();
}

} // namespace qm
