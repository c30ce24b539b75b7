#include "data/aircraft/aircraft_repository.h"

#include "core/error/failure.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_subscription.h"
#include "data/sync/user_data_cache.h"

#include <QJsonArray>

#include <optional>
#include <stdexcept>

namespace qm {
namespace {

void logAircraftRepository(const QString& message) { AppLogger::debug(QStringLiteral("AircraftRepository"), message); }

QString aircraftErrorText(const std::exception& error) { return QString::fromStdString(error.what()); }

QJsonArray aircraftProfilesJson(const std::vector<PerformanceProfile>& profiles)
{
    QJsonArray list;
    for (const PerformanceProfile& profile : profiles) {
        list.append(profile.toJson());
    }
    return list;
}

void insertAircraftFigure(QJsonObject& args, const char* key, const std::optional<double>& value)
{
    if (value) {
        args.insert(QLatin1String(key), *value);
    }
}

// The fifteen optional figures, in the backend's order.
template <typename Source>
void insertOptionalAircraftFigures(QJsonObject& args, const Source& s)
{
    insertAircraftFigure(args, "climbRateFpm", s.climbRateFpm);
    insertAircraftFigure(args, "climbSpeedKias", s.climbSpeedKias);
    insertAircraftFigure(args, "climbFuelBurnGph", s.climbFuelBurnGph);
    insertAircraftFigure(args, "descentRateFpm", s.descentRateFpm);
    insertAircraftFigure(args, "descentSpeedKias", s.descentSpeedKias);
    insertAircraftFigure(args, "descentFuelBurnGph", s.descentFuelBurnGph);
    insertAircraftFigure(args, "taxiFuelGal", s.taxiFuelGal);
    insertAircraftFigure(args, "bestGlideSpeedKias", s.bestGlideSpeedKias);
    insertAircraftFigure(args, "vr", s.vr);
    insertAircraftFigure(args, "vx", s.vx);
    insertAircraftFigure(args, "vy", s.vy);
    insertAircraftFigure(args, "va", s.va);
    insertAircraftFigure(args, "vfe", s.vfe);
    insertAircraftFigure(args, "vno", s.vno);
    insertAircraftFigure(args, "vne", s.vne);
}

} // namespace

AircraftRepository::AircraftRepository(ConvexClientProvider& convex, UserDataCache& cache, Clock& clock)
    : m_convex(&convex), m_cache(&cache), m_clock(&clock)
{
}

std::vector<Aircraft> AircraftRepository::aircraftFromValue(const QJsonValue& value, qint64 nowMs)
{
    if (value.isNull() || value.isUndefined()) {
        return {};
    }
    if (!value.isArray()) {
        throw std::runtime_error("the aircraft list is not a list");
    }
    std::vector<Aircraft> aircraft;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) {
            throw std::runtime_error("an aircraft is not an object");
        }
        aircraft.push_back(Aircraft::fromJson(element.toObject(), nowMs));
    }
    return aircraft;
}

QJsonObject AircraftRepository::createArguments(const AircraftDraft& draft)
{
    // QJsonObject keeps its keys sorted; the backend reads them by name.
    QJsonObject args;
    args.insert(QStringLiteral("tailNumber"), draft.tailNumber);
    args.insert(QStringLiteral("type"), draft.type);
    if (draft.year) {
        args.insert(QStringLiteral("year"), *draft.year);
    }
    args.insert(QStringLiteral("cruiseSpeedKts"), draft.cruiseSpeedKts);
    args.insert(QStringLiteral("fuelBurnGph"), draft.fuelBurnGph);
    args.insert(QStringLiteral("usableFuelGal"), draft.usableFuelGal);
    args.insert(QStringLiteral("emptyWeightLbs"), draft.emptyWeightLbs);
    args.insert(QStringLiteral("maxGrossWeightLbs"), draft.maxGrossWeightLbs);
    insertOptionalAircraftFigures(args, draft);
    if (draft.performanceProfiles) {
        args.insert(QStringLiteral("performanceProfiles"), aircraftProfilesJson(*draft.performanceProfiles));
    }
    args.insert(QStringLiteral("hasGps"), draft.hasGps);
    args.insert(QStringLiteral("hasAutopilot"), draft.hasAutopilot);
    args.insert(QStringLiteral("hasAdsb"), draft.hasAdsb);
    args.insert(QStringLiteral("equipmentSuffix"), draft.equipmentSuffix);
    args.insert(QStringLiteral("isDefault"), draft.isDefault);
    return args;
}

QJsonObject AircraftRepository::updateArguments(const QString& id, bool isDefault, const AircraftChanges& changes)
{
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    if (changes.tailNumber) {
        args.insert(QStringLiteral("tailNumber"), *changes.tailNumber);
    }
    if (changes.type) {
        args.insert(QStringLiteral("type"), *changes.type);
    }
    if (changes.year) {
        args.insert(QStringLiteral("year"), *changes.year);
    }
    insertAircraftFigure(args, "cruiseSpeedKts", changes.cruiseSpeedKts);
    insertAircraftFigure(args, "fuelBurnGph", changes.fuelBurnGph);
    insertAircraftFigure(args, "usableFuelGal", changes.usableFuelGal);
    insertAircraftFigure(args, "emptyWeightLbs", changes.emptyWeightLbs);
    insertAircraftFigure(args, "maxGrossWeightLbs", changes.maxGrossWeightLbs);
    insertOptionalAircraftFigures(args, changes);
    if (changes.performanceProfiles) {
        args.insert(QStringLiteral("performanceProfiles"), aircraftProfilesJson(*changes.performanceProfiles));
    }
    if (changes.hasGps) {
        args.insert(QStringLiteral("hasGps"), *changes.hasGps);
    }
    if (changes.hasAutopilot) {
        args.insert(QStringLiteral("hasAutopilot"), *changes.hasAutopilot);
    }
    if (changes.hasAdsb) {
        args.insert(QStringLiteral("hasAdsb"), *changes.hasAdsb);
    }
    if (changes.equipmentSuffix) {
        args.insert(QStringLiteral("equipmentSuffix"), *changes.equipmentSuffix);
    }
    args.insert(QStringLiteral("isDefault"), isDefault);
    return args;
}

QCoro::Task<Result<std::vector<Aircraft>>> AircraftRepository::getAircraft()
{
    // Only locals after a wait: the holder owning this repository may be gone by then; the
    // client, the cache and the clock are the application's.
    ConvexClientProvider* convex = m_convex;
    QPointer<UserDataCache> cache = m_cache;
    Clock* clock = m_clock;
    QString error;
    std::optional<std::vector<Aircraft>> fresh;
    try {
        const QJsonValue value = co_await convex->query(QStringLiteral("aircraft:list"), QJsonObject());
        fresh = aircraftFromValue(value, clock->nowMs());
    } catch (const std::exception& e) {
        error = aircraftErrorText(e);
    }
    if (fresh) {
        logAircraftRepository(QStringLiteral("Loaded %1 aircraft").arg(fresh->size()));
        // A failed write of the read copy does not make the fresh answer wrong: the pilot sees
        // what the backend holds, and the next load or poll writes the copy again.
        try {
            if (cache) {
                co_await cache->cacheAircraft(*fresh);
            }
        } catch (const std::exception& e) {
            logAircraftRepository(QStringLiteral("cache refresh failed: ") + aircraftErrorText(e));
        }
        co_return std::move(*fresh);
    }
    logAircraftRepository(QStringLiteral("Error loading aircraft: ") + error);
    std::optional<std::vector<Aircraft>> cached;
    try {
        if (cache) {
            cached = co_await cache->getCachedAircraft();
        }
    } catch (const std::exception& e) {
        logAircraftRepository(QStringLiteral("cache read failed: ") + aircraftErrorText(e));
    }
    if (cached && !cached->empty()) {
        logAircraftRepository(QStringLiteral("Serving %1 cached aircraft (offline)").arg(cached->size()));
        co_return std::move(*cached);
    }
    co_return ServerFailure(QStringLiteral("Failed to load aircraft: ") + error);
}

QCoro::Task<Result<QString>> AircraftRepository::createAircraft(AircraftDraft draft)
{
    ConvexClientProvider* convex = m_convex;
    const QJsonObject args = createArguments(draft);
    QString error;
    try {
        const QJsonValue answer = co_await convex->mutation(QStringLiteral("aircraft:create"), args);
        QString id;
        if (answer.isString()) {
            id = answer.toString();
        } else if (answer.isDouble()) {
            id = QString::number(answer.toDouble(), 'g', 17);
        }
        logAircraftRepository(QStringLiteral("Created aircraft ") + id);
        co_return id;
    } catch (const std::exception& e) {
        error = aircraftErrorText(e);
    }
    logAircraftRepository(QStringLiteral("Error creating aircraft: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to create aircraft: ") + error);
}

QCoro::Task<Result<>> AircraftRepository::updateAircraft(QString id, bool isDefault, AircraftChanges changes)
{
    ConvexClientProvider* convex = m_convex;
    const QJsonObject args = updateArguments(id, isDefault, changes);
    QString error;
    try {
        co_await convex->mutation(QStringLiteral("aircraft:update"), args);
        logAircraftRepository(QStringLiteral("Updated aircraft ") + id);
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = aircraftErrorText(e);
    }
    logAircraftRepository(QStringLiteral("Error updating aircraft: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to update aircraft: ") + error);
}

QCoro::Task<Result<>> AircraftRepository::deleteAircraft(QString id)
{
    ConvexClientProvider* convex = m_convex;
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    QString error;
    try {
        co_await convex->mutation(QStringLiteral("aircraft:remove"), args);
        logAircraftRepository(QStringLiteral("Deleted aircraft ") + id);
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = aircraftErrorText(e);
    }
    logAircraftRepository(QStringLiteral("Error deleting aircraft: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to delete aircraft: ") + error);
}

std::unique_ptr<AircraftSubscription> AircraftRepository::subscribeToAircraft()
{
    return std::make_unique<AircraftSubscription>(m_convex->subscribe(QStringLiteral("aircraft:list"), QJsonObject()), *m_cache, *m_clock);
}

} // namespace qm
