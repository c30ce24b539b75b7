#include "data/waypoints/user_waypoints_repository.h"

#include "core/database/row.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/sync/local_change_writer.h"
#include "data/sync/local_id.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

namespace qm {
namespace {

const QString kWaypointRepoLog = QStringLiteral("UserWaypointsRepository");
const QString kWaypointNameRule = QStringLiteral("Name must be 2-8 letters/digits");

// The time of the last refresh attempt, shared by every repository of the process.
std::optional<qint64>& lastWaypointRefreshMs()
{
    static std::optional<qint64> value;
    return value;
}

QString waypointErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString alreadyExists(const QString& name) { return QStringLiteral("Waypoint ") + name + QStringLiteral(" already exists"); }

QString jsonText(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

} // namespace

UserWaypointsRepository::UserWaypointsRepository(UserWaypointServices services, Clock& clock)
    : m_convex(&services.convex), m_cache(&services.cache), m_clock(&clock),
      m_writer(&services.cache, &services.sync, {.logSource = kWaypointRepoLog, .cacheGoneText = QStringLiteral("user-data cache is gone")})
{
}

RevisionCounter& UserWaypointsRepository::revision()
{
    static RevisionCounter counter;
    return counter;
}

void UserWaypointsRepository::forgetLastRefresh() { lastWaypointRefreshMs().reset(); }

std::optional<UserWaypoint> UserWaypointsRepository::fromRow(const Row& row)
{
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(row.optText(QStringLiteral("data_json")).value_or(QString()).toUtf8());
        if (!doc.isObject()) {
            return std::nullopt;
        }
        const qint64 updatedMs = row.optInteger(QStringLiteral("updated_at")).value_or(0);
        return UserWaypoint::fromJson(doc.object(), row.text(QStringLiteral("id")),
                                      QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC));
    } catch (const std::exception& e) {
        // One damaged row must not hide the pilot's other waypoints.
        AppLogger::warning(kWaypointRepoLog, QStringLiteral("skipping unreadable row: ") + waypointErrorText(e));
        return std::nullopt;
    }
}

QCoro::Task<Result<std::vector<UserWaypoint>>> UserWaypointsRepository::list()
{
    try {
        if (!m_cache) {
            throw std::runtime_error("user-data cache is gone");
        }
        const std::vector<Row> rows = co_await m_cache->getUserWaypointRows();
        std::vector<UserWaypoint> waypoints;
        waypoints.reserve(rows.size());
        for (const Row& row : rows) {
            if (auto waypoint = fromRow(row)) {
                waypoints.push_back(std::move(*waypoint));
            }
        }
        // Code-unit order, digits before letters; equal names keep the cache's order.
        std::stable_sort(waypoints.begin(), waypoints.end(),
                         [](const UserWaypoint& a, const UserWaypoint& b) { return QString::compare(a.name, b.name) < 0; });
        co_return waypoints;
    } catch (const std::exception& e) {
        AppLogger::debug(kWaypointRepoLog, QStringLiteral("list error: ") + waypointErrorText(e));
        co_return CacheFailure(QStringLiteral("Failed to load waypoints: ") + waypointErrorText(e));
    }
}

QCoro::Task<std::optional<UserWaypoint>> UserWaypointsRepository::findByName(QString name)
{
    const QString wanted = UserWaypoint::normalizeName(name);
    // One local returned by value: converting returns in coroutines are fragile under GCC 12.
    std::optional<UserWaypoint> found;
    if (!UserWaypoint::isValidName(wanted)) {
        co_return found;
    }
    try {
        if (!m_cache) {
            throw std::runtime_error("user-data cache is gone");
        }
        // The database picks the candidates; the same reading as the list decides, newest first.
        const std::vector<Row> rows = co_await m_cache->getUserWaypointRowsNamed(wanted);
        for (const Row& row : rows) {
            std::optional<UserWaypoint> waypoint = fromRow(row);
            if (waypoint && waypoint->name == wanted) {
                found = std::move(waypoint);
                break;
            }
        }
    } catch (const std::exception& e) {
        AppLogger::debug(kWaypointRepoLog, QStringLiteral("find error: ") + waypointErrorText(e));
    }
    co_return found;
}

QCoro::Task<Result<UserWaypoint>> UserWaypointsRepository::create(QString name, std::optional<QString> note, double lat, double lng)
{
    if (!UserWaypoint::isValidName(name)) {
        co_return CacheFailure(kWaypointNameRule);
    }
    const QString normalized = UserWaypoint::normalizeName(name);
    try {
        if (co_await findByName(normalized)) {
            co_return CacheFailure(alreadyExists(normalized));
        }
        UserWaypoint waypoint;
        waypoint.id = newLocalId();
        waypoint.name = normalized;
        waypoint.lat = lat;
        waypoint.lng = lng;
        if (note && !note->trimmed().isEmpty()) {
            waypoint.note = note->trimmed();
        }
        waypoint.updatedAt = m_clock->now();
        const Result<> stored = co_await store(waypoint, QStringLiteral("create"));
        if (stored.isFailure()) {
            co_return stored.failure();
        }
        co_return waypoint;
    } catch (const std::exception& e) {
        AppLogger::debug(kWaypointRepoLog, QStringLiteral("create error: ") + waypointErrorText(e));
        co_return CacheFailure(QStringLiteral("Failed to save waypoint: ") + waypointErrorText(e));
    }
}

QCoro::Task<Result<>> UserWaypointsRepository::update(UserWaypoint waypoint)
{
    if (!UserWaypoint::isValidName(waypoint.name)) {
        co_return CacheFailure(kWaypointNameRule);
    }
    try {
        const std::optional<UserWaypoint> holder = co_await findByName(waypoint.name);
        if (holder && holder->id != waypoint.id) {
            co_return CacheFailure(alreadyExists(waypoint.name));
        }
    } catch (const std::exception& e) {
        AppLogger::debug(kWaypointRepoLog, QStringLiteral("update error: ") + waypointErrorText(e));
        co_return CacheFailure(QStringLiteral("Failed to save waypoint: ") + waypointErrorText(e));
    }
    waypoint.name = UserWaypoint::normalizeName(waypoint.name);
    co_return co_await store(std::move(waypoint), QStringLiteral("update"));
}

QCoro::Task<Result<>> UserWaypointsRepository::store(UserWaypoint waypoint, QString what)
{
    const QString id = waypoint.id;
    const QString json = jsonText(waypoint.toJson());
    const LocalChange change = [id, json](UserDataCache& cache) {
        return cache.saveUserWaypointWithQueuedOp(id, json);
    };
    // Named tasks, not temporaries inside the co_await: GCC 12 may destroy such temporaries twice.
    QCoro::Task<Result<>> saving = m_writer.write(change, what + QStringLiteral(" error: "), QStringLiteral("Failed to save waypoint: "));
    const Result<> saved = co_await std::move(saving);
    if (saved.isSuccess()) {
        revision().increment();
    }
    co_return saved;
}

QCoro::Task<Result<>> UserWaypointsRepository::remove(QString id)
{
    const LocalChange change = [id](UserDataCache& cache) { return cache.tombstoneUserWaypoint(id); };
    QCoro::Task<Result<>> deleting = m_writer.write(change, QStringLiteral("delete error: "), QStringLiteral("Failed to delete waypoint: "));
    const Result<> deleted = co_await std::move(deleting);
    if (deleted.isSuccess()) {
        revision().increment();
    }
    co_return deleted;
}

QCoro::Task<bool> UserWaypointsRepository::refreshFromServer(bool force)
{
    const qint64 now = m_clock->nowMs();
    std::optional<qint64>& last = lastWaypointRefreshMs();
    if (!force && last && now - *last < kRefreshThrottleMs) {
        co_return false;
    }
    last = now;
    const qint64 before = revision().value();
    try {
        if (!m_convex || !m_cache) {
            throw std::runtime_error("backend client is gone");
        }
        const QJsonValue answer = co_await m_convex->query(kListFunction, {});
        if (!answer.isArray()) {
            co_return false;
        }
        if (revision().value() != before) {
            AppLogger::debug(kWaypointRepoLog, QStringLiteral("discarding stale server refresh (local writes during fetch)"));
            co_return false;
        }
        std::vector<QJsonObject> records = LocalChangeWriter::objectsOfList(answer.toArray(), "a waypoint record is not an object");
        if (!m_cache) {
            co_return false;
        }
        co_await m_cache->mergeUserWaypointsFromServer(std::move(records));
    } catch (const std::exception& e) {
        AppLogger::debug(kWaypointRepoLog, QStringLiteral("refresh error: ") + waypointErrorText(e));
        co_return false;
    }
    revision().increment();
    co_return true;
}

} // namespace qm
