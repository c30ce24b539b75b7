#include "data/flight_plan/flight_plan_repository.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/local_change_writer.h"
#include "data/sync/local_id.h"
#include "data/sync/sync_operation.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "domain/common/lenient_json.h"


#include <exception>

namespace qm {
namespace {

void logFlightPlanRepository(const QString& message) { AppLogger::debug(QStringLiteral("FlightPlanRepository"), message); }

QString flightPlanErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString flightPlanStorageLog(const QString& what);
QString flightPlanStorageText(const QString& what);

// A local storage failure of a write: the pilot must learn the plan was not kept.
CacheFailure flightPlanStorageFailure(const QString& what, const std::exception& e)
{
    logFlightPlanRepository(flightPlanStorageLog(what) + flightPlanErrorText(e));
    return CacheFailure(flightPlanStorageText(what) + flightPlanErrorText(e));
}

// The log and failure prefixes of a local storage failure, as flightPlanStorageFailure words them.
QString flightPlanStorageLog(const QString& what) { return QStringLiteral("Storage error, ") + what + QStringLiteral(": "); }
QString flightPlanStorageText(const QString& what) { return QStringLiteral("Could not ") + what + QStringLiteral(" on this device: "); }

} // namespace

FlightPlanRepository::FlightPlanRepository(FlightPlanServices services, Clock& clock)
    : m_convex(&services.convex), m_cache(&services.cache), m_connectivity(&services.connectivity), m_sync(&services.sync),
      m_clock(&clock),
      // No sync service: the plans' queued operations go out with the next pass.
      m_writer(&services.cache, nullptr, {.logSource = QStringLiteral("FlightPlanRepository")})
{
}

bool FlightPlanRepository::isOnline() const
{
    return m_connectivity && m_connectivity->isConnected() && m_convex && m_convex->hasAuthSession();
}

QJsonArray FlightPlanRepository::waypointsArgument(const std::vector<Waypoint>& waypoints)
{
    QJsonArray list;
    for (const Waypoint& waypoint : waypoints) {
        QJsonObject item;
        item.insert(QStringLiteral("type"), storedText(waypoint.type));
        item.insert(QStringLiteral("identifier"), waypoint.identifier);
        item.insert(QStringLiteral("lat"), waypoint.location.latitude);
        item.insert(QStringLiteral("lon"), waypoint.location.longitude);
        if (waypoint.altitude) {
            item.insert(QStringLiteral("altitude"), *waypoint.altitude);
        }
        list.append(item);
    }
    return list;
}

QJsonObject FlightPlanRepository::createArguments(const NewFlightPlan& plan)
{
    QJsonObject args;
    args.insert(QStringLiteral("name"), plan.name);
    if (plan.aircraftId) {
        args.insert(QStringLiteral("aircraftId"), *plan.aircraftId);
    }
    args.insert(QStringLiteral("departure"), plan.departure);
    args.insert(QStringLiteral("destination"), plan.destination);
    if (plan.alternate) {
        args.insert(QStringLiteral("alternate"), *plan.alternate);
    }
    args.insert(QStringLiteral("waypoints"), waypointsArgument(plan.waypoints));
    if (plan.departureTime) {
        args.insert(QStringLiteral("departureTime"), plan.departureTime->toMSecsSinceEpoch());
    }
    if (plan.cruiseAltitude) {
        args.insert(QStringLiteral("cruiseAltitude"), *plan.cruiseAltitude);
    }
    if (plan.remarks) {
        args.insert(QStringLiteral("remarks"), *plan.remarks);
    }
    args.insert(QStringLiteral("status"), storedText(FlightPlanStatus::draft));
    return args;
}

QJsonObject FlightPlanRepository::updateArguments(const QString& id, const FlightPlanChanges& changes)
{
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    const auto put = [&args](const char* key, const std::optional<QString>& value) {
        if (value) {
            args.insert(QLatin1String(key), *value);
        }
    };
    put("name", changes.name);
    put("aircraftId", changes.aircraftId);
    put("departure", changes.departure);
    put("destination", changes.destination);
    put("alternate", changes.alternate);
    if (changes.waypoints) {
        args.insert(QStringLiteral("waypoints"), waypointsArgument(*changes.waypoints));
    }
    if (changes.cruiseAltitude) {
        args.insert(QStringLiteral("cruiseAltitude"), *changes.cruiseAltitude);
    }
    put("remarks", changes.remarks);
    if (changes.status) {
        args.insert(QStringLiteral("status"), storedText(*changes.status));
    }
    return args;
}

std::vector<FlightPlan> FlightPlanRepository::plansFromValue(const QJsonValue& value, qint64 nowMs)
{
    if (value.isNull() || value.isUndefined()) {
        return {};
    }
    if (!value.isArray()) {
        throw JsonFormatError(QStringLiteral("the flight-plan list is not a list"));
    }
    std::vector<FlightPlan> plans;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject()) {
            throw JsonFormatError(QStringLiteral("a flight plan of the list is not an object"));
        }
        plans.push_back(FlightPlan::fromJson(item.toObject(), nowMs));
    }
    return plans;
}

QCoro::Task<Result<std::vector<FlightPlan>>> FlightPlanRepository::getFlightPlans()
{
    if (isOnline()) {
        try {
            const QJsonObject noArguments;
            const QJsonValue value = co_await m_convex->query(kListFunction, noArguments);
            std::vector<FlightPlan> plans = plansFromValue(value, m_clock->nowMs());
            if (!m_cache) {
                co_return plans;
            }
            co_await m_cache->cacheFlightPlans(plans);
            logFlightPlanRepository(QStringLiteral("Loaded %1 flight plans from server").arg(plans.size()));
            co_return plans;
        } catch (const std::exception& e) {
            logFlightPlanRepository(QStringLiteral("Server error, falling back to cache: ") + flightPlanErrorText(e));
        }
    }
    try {
        if (!m_cache) {
            co_return CacheFailure(QStringLiteral("Failed to load cached flight plans: the cache is gone"));
        }
        std::vector<FlightPlan> plans = co_await m_cache->getCachedFlightPlans();
        logFlightPlanRepository(QStringLiteral("Loaded %1 flight plans from cache").arg(plans.size()));
        co_return plans;
    } catch (const std::exception& e) {
        logFlightPlanRepository(QStringLiteral("Cache error: ") + flightPlanErrorText(e));
        co_return CacheFailure(QStringLiteral("Failed to load cached flight plans: ") + flightPlanErrorText(e));
    }
}

std::unique_ptr<FlightPlanSubscription> FlightPlanRepository::subscribeToFlightPlans()
{
    if (!m_cache) {
        throw std::runtime_error("the user-data cache is gone");
    }
    auto subscription = std::make_unique<FlightPlanSubscription>(*m_cache, isOnline() ? m_convex.data() : nullptr, *m_clock);
    return subscription;
}

QCoro::Task<Result<QString>> FlightPlanRepository::createFlightPlan(NewFlightPlan fields)
{
    const QJsonObject args = createArguments(fields);
    const QDateTime now = m_clock->now();
    FlightPlan plan{
        .id = QString(),
        .name = fields.name,
        .aircraftId = fields.aircraftId,
        .departure = fields.departure,
        .destination = fields.destination,
        .alternate = fields.alternate,
        .waypoints = fields.waypoints,
        .departureTime = fields.departureTime,
        .cruiseAltitude = fields.cruiseAltitude,
        .remarks = fields.remarks,
        .status = FlightPlanStatus::draft,
        .createdAt = now,
        .updatedAt = now,
    };
    if (isOnline()) {
        std::optional<QString> id;
        try {
            const QJsonValue value = co_await m_convex->mutation(kCreateFunction, args);
            id = lenient_json::asText(value).value_or(QString());
        } catch (const std::exception& e) {
            logFlightPlanRepository(QStringLiteral("Server error, saving locally: ") + flightPlanErrorText(e));
        }
        if (id) {
            plan.id = *id;
            try {
                // Only the new plan is confirmed; the other rows keep whatever state they have.
                if (m_cache && !id->isEmpty()) {
                    co_await m_cache->cacheFlightPlan(plan);
                }
            } catch (const std::exception& e) {
                // The backend has the plan; the next list load brings it into the cache.
                logFlightPlanRepository(QStringLiteral("Cache error after create: ") + flightPlanErrorText(e));
            }
            logFlightPlanRepository(QStringLiteral("Created flight plan ") + *id);
            co_return *id;
        }
    }
    plan.id = newLocalId();
    co_return co_await createLocally(std::move(plan), args);
}

QCoro::Task<Result<QString>> FlightPlanRepository::createLocally(FlightPlan plan, QJsonObject args)
{
    const LocalChange change = [plan, args](UserDataCache& cache) { return cache.saveFlightPlanWithQueuedOp(plan, sync_op::create, args); };
    const QString what = QStringLiteral("save the flight plan");
    // Named tasks, not temporaries inside the co_await: GCC 12 may destroy such temporaries twice.
    QCoro::Task<Result<>> saving = m_writer.write(change, flightPlanStorageLog(what), flightPlanStorageText(what));
    const Result<> saved = co_await std::move(saving);
    if (saved.isFailure()) {
        co_return saved.failure();
    }
    logFlightPlanRepository(QStringLiteral("Created flight plan locally ") + plan.id);
    co_return plan.id;
}

QCoro::Task<Result<>> FlightPlanRepository::updateFlightPlan(QString id, FlightPlanChanges changes)
{
    const QJsonObject args = updateArguments(id, changes);
    bool cached = false;
    FlightPlan updated;
    try {
        if (!m_cache) {
            throw std::runtime_error("the user-data cache is gone");
        }
        if (const std::optional<FlightPlan> existing = co_await m_cache->getCachedFlightPlanById(id)) {
            updated = existing->copyWith({
                .name = changes.name,
                .aircraftId = changes.aircraftId,
                .departure = changes.departure,
                .destination = changes.destination,
                .alternate = changes.alternate,
                .waypoints = changes.waypoints,
                .cruiseAltitude = changes.cruiseAltitude,
                .remarks = changes.remarks,
                .status = changes.status,
                .updatedAt = m_clock->now(),
            });
            cached = true;
            co_await m_cache->saveFlightPlanLocal(updated);
        }
    } catch (const std::exception& e) {
        co_return flightPlanStorageFailure(QStringLiteral("update the flight plan"), e);
    }
    if (isOnline() && !isLocalId(id)) {
        try {
            co_await m_convex->mutation(kUpdateFunction, args);
            logFlightPlanRepository(QStringLiteral("Updated flight plan ") + id);
            co_return Result<>::success();
        } catch (const std::exception& e) {
            logFlightPlanRepository(QStringLiteral("Server error, queuing update: ") + flightPlanErrorText(e));
        }
    }
    co_return co_await queueUpdate(std::move(id), args, cached, std::move(updated));
}

QCoro::Task<Result<>> FlightPlanRepository::queueUpdate(QString id, QJsonObject args, bool cached, FlightPlan updated)
{
    QPointer<SyncService> sync = m_sync;
    const LocalChange change = [id, args, cached, updated, sync](UserDataCache& cache) -> QCoro::Task<void> {
        if (cached) {
            // The row and its queued update in one transaction.
            return cache.saveFlightPlanWithQueuedOp(updated, sync_op::update, args);
        }
        if (sync) {
            return sync->queueUpdate(sync_entity::flightPlan, id, args);
        }
        throw std::runtime_error("the sync service is gone");
    };
    const QString what = QStringLiteral("queue the flight plan's change");
    QCoro::Task<Result<>> queueing = m_writer.write(change, flightPlanStorageLog(what), flightPlanStorageText(what));
    const Result<> queued = co_await std::move(queueing);
    if (queued.isFailure()) {
        co_return queued.failure();
    }
    logFlightPlanRepository(QStringLiteral("Queued update for flight plan ") + id);
    co_return Result<>::success();
}

QCoro::Task<Result<>> FlightPlanRepository::updateFlightPlanStatus(QString id, FlightPlanStatus status)
{
    FlightPlanChanges changes;
    changes.status = status;
    co_return co_await updateFlightPlan(std::move(id), std::move(changes));
}

QCoro::Task<Result<QString>> FlightPlanRepository::duplicateFlightPlan(QString id, QString newName)
{
    std::optional<FlightPlan> source;
    try {
        if (m_cache) {
            source = co_await m_cache->getCachedFlightPlanById(id);
        }
    } catch (const std::exception& e) {
        co_return flightPlanStorageFailure(QStringLiteral("read the flight plan"), e);
    }
    if (!source) {
        co_return CacheFailure(kNotFoundMessage);
    }
    // A named value, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    NewFlightPlan copy{
        .name = newName,
        .aircraftId = source->aircraftId,
        .departure = source->departure,
        .destination = source->destination,
        .alternate = source->alternate,
        .waypoints = source->waypoints,
        .departureTime = source->departureTime,
        .cruiseAltitude = source->cruiseAltitude,
        .remarks = source->remarks,
    };
    co_return co_await createFlightPlan(std::move(copy));
}

QCoro::Task<Result<>> FlightPlanRepository::deleteFlightPlan(QString id)
{
    if (isLocalId(id)) {
        // The backend has never seen it: dropping its queued create and updates with the row
        // keeps sync from creating it afterwards.
        const LocalChange change = [id](UserDataCache& cache) { return cache.deleteFlightPlanAndQueuedOps(id); };
        QCoro::Task<Result<>> deleting = deleteLocally(change);
        const Result<> deleted = co_await std::move(deleting);
        if (deleted.isFailure()) {
            co_return deleted.failure();
        }
        logFlightPlanRepository(QStringLiteral("Deleted local flight plan ") + id);
        co_return Result<>::success();
    }
    if (isOnline()) {
        const LocalChange change = [id](UserDataCache& cache) { return cache.deleteFlightPlanLocal(id); };
        QCoro::Task<Result<>> deleting = deleteLocally(change);
        const Result<> deleted = co_await std::move(deleting);
        if (deleted.isFailure()) {
            co_return deleted.failure();
        }
        try {
            QJsonObject args;
            args.insert(QStringLiteral("id"), id);
            co_await m_convex->mutation(kRemoveFunction, args);
            logFlightPlanRepository(QStringLiteral("Deleted flight plan ") + id);
            co_return Result<>::success();
        } catch (const std::exception& e) {
            logFlightPlanRepository(QStringLiteral("Server error, queuing delete: ") + flightPlanErrorText(e));
        }
    }
    // The row (if still there) and the queued delete in one transaction.
    const LocalChange change = [id](UserDataCache& cache) { return cache.deleteFlightPlanWithQueuedOp(id); };
    QCoro::Task<Result<>> deleting = deleteLocally(change);
    const Result<> deleted = co_await std::move(deleting);
    if (deleted.isFailure()) {
        co_return deleted.failure();
    }
    logFlightPlanRepository(QStringLiteral("Queued delete for flight plan ") + id);
    co_return Result<>::success();
}

QCoro::Task<Result<>> FlightPlanRepository::deleteLocally(LocalChange change)
{
    const QString what = QStringLiteral("delete the flight plan");
    QCoro::Task<Result<>> deleting = m_writer.write(change, flightPlanStorageLog(what), flightPlanStorageText(what));
    co_return co_await std::move(deleting);
}

} // namespace qm
