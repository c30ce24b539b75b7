#include "data/aircraft/weight_balance_repository.h"

#include "core/error/failure.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/local_change_writer.h"
#include "data/sync/local_id.h"
#include "data/sync/sync_operation.h"
#include "data/sync/user_data_cache.h"

#include <QJsonArray>

#include <stdexcept>

namespace qm {
namespace {

void logWeightBalanceRepository(const QString& message) { AppLogger::debug(QStringLiteral("WeightBalanceRepository"), message); }

QString weightBalanceErrorText(const std::exception& error) { return QString::fromStdString(error.what()); }

QString weightBalanceAnswerText(const QJsonValue& answer)
{
    if (answer.isString()) {
        return answer.toString();
    }
    if (answer.isDouble()) {
        return QString::number(answer.toDouble(), 'g', 17);
    }
    return QString();
}

} // namespace

WeightBalanceRepository::WeightBalanceRepository(ConvexClientProvider& convex, UserDataCache& cache, ConnectivityService& connectivity,
                                                 Clock& clock)
    : m_convex(&convex), m_cache(&cache), m_connectivity(&connectivity), m_clock(&clock),
      // No sync service here: queued saves go out with the next pass.
      m_writer(&cache, nullptr, {.logSource = QStringLiteral("WeightBalanceRepository"), .cacheGoneText = QStringLiteral("the local store is gone")})
{
}

bool WeightBalanceRepository::isOnline() const
{
    return m_connectivity && !m_connectivity->isOffline() && m_convex && m_convex->hasAuthSession();
}

QJsonObject WeightBalanceRepository::saveArguments(const WeightBalanceProfile& profile)
{
    QJsonObject args;
    if (!profile.id.isEmpty() && !isLocalId(profile.id)) {
        args.insert(QStringLiteral("id"), profile.id);
    }
    args.insert(QStringLiteral("aircraftId"), profile.aircraftId);
    args.insert(QStringLiteral("name"), profile.name);
    args.insert(QStringLiteral("emptyWeightLbs"), profile.emptyWeightLbs);
    args.insert(QStringLiteral("emptyWeightArm"), profile.emptyWeightArm);
    args.insert(QStringLiteral("maxGrossWeightLbs"), profile.maxGrossWeightLbs);
    QJsonArray stations;
    for (const WBStation& station : profile.stations) {
        stations.append(station.toJson());
    }
    QJsonArray envelope;
    for (const CGEnvelopePoint& point : profile.envelope) {
        envelope.append(point.toJson());
    }
    args.insert(QStringLiteral("stations"), stations);
    args.insert(QStringLiteral("envelope"), envelope);
    return args;
}

QCoro::Task<Result<std::optional<WeightBalanceProfile>>> WeightBalanceRepository::getByAircraftId(QString aircraftId)
{
    // Only locals after a wait: the holder owning this repository may be gone by then.
    QPointer<ConvexClientProvider> convex = m_convex;
    QPointer<UserDataCache> cache = m_cache;
    Clock* clock = m_clock;
    QJsonObject getArgs;
    getArgs.insert(QStringLiteral("aircraftId"), aircraftId);
    if (isOnline()) {
        QString error;
        try {
            const QJsonValue answer = co_await convex->query(QStringLiteral("weightBalance:get"), getArgs);
            if (answer.isNull() || answer.isUndefined()) {
                // The backend is the truth online: an older cached copy is not shown.
                co_return std::optional<WeightBalanceProfile>();
            }
            if (!answer.isObject()) {
                throw std::runtime_error("the profile is not an object");
            }
            WeightBalanceProfile profile = WeightBalanceProfile::fromJson(answer.toObject(), clock->nowMs());
            if (!cache) {
                throw std::runtime_error("the local store is gone");
            }
            co_await cache->storeServerWeightBalance(profile);
            logWeightBalanceRepository(QStringLiteral("Loaded profile from server for ") + aircraftId);
            co_return std::optional<WeightBalanceProfile>(std::move(profile));
        } catch (const std::exception& e) {
            error = weightBalanceErrorText(e);
        }
        logWeightBalanceRepository(QStringLiteral("Server error, falling back to cache: ") + error);
    }
    QString error;
    try {
        if (!cache) {
            throw std::runtime_error("the local store is gone");
        }
        std::optional<WeightBalanceProfile> profile = co_await cache->getCachedWeightBalanceByAircraftId(aircraftId);
        logWeightBalanceRepository(QStringLiteral("Loaded profile from cache for %1: %2").arg(aircraftId, profile ? "true" : "false"));
        co_return profile;
    } catch (const std::exception& e) {
        error = weightBalanceErrorText(e);
    }
    logWeightBalanceRepository(QStringLiteral("Cache error: ") + error);
    co_return CacheFailure(QStringLiteral("Failed to load cached W&B profile: ") + error);
}

QCoro::Task<Result<QString>> WeightBalanceRepository::save(WeightBalanceProfile profile)
{
    QPointer<ConvexClientProvider> convex = m_convex;
    QPointer<UserDataCache> cache = m_cache;
    Clock* clock = m_clock;
    const LocalChangeWriter writer = m_writer;
    const QString givenId = profile.id;
    const QJsonObject args = saveArguments(profile);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock->nowMs(), Qt::UTC);
    profile.createdAt = now;
    profile.updatedAt = now;

    if (isOnline()) {
        QString error;
        try {
            const QJsonValue answer = co_await convex->mutation(QStringLiteral("weightBalance:save"), args);
            QString serverId = weightBalanceAnswerText(answer);
            if (serverId.isEmpty() && !givenId.isEmpty() && !isLocalId(givenId)) {
                serverId = givenId;
            }
            if (serverId.isEmpty()) {
                throw std::runtime_error("the backend answered no id");
            }
            if (!cache) {
                throw std::runtime_error("the local store is gone");
            }
            if (isLocalId(givenId)) {
                co_await cache->rekeyEntity(sync_entity::weightBalance, givenId, serverId, 0);
            }
            co_await cache->saveWeightBalanceSynced(profile.copyWith(serverId));
            logWeightBalanceRepository(QStringLiteral("Saved profile ") + serverId);
            co_return serverId;
        } catch (const std::exception& e) {
            error = weightBalanceErrorText(e);
        }
        logWeightBalanceRepository(QStringLiteral("Server error, saving locally: ") + error);
    }

    const QString id = givenId.isEmpty() ? newLocalId() : givenId;
    const QString operation = isLocalId(id) ? sync_op::create : sync_op::update;
    const WeightBalanceProfile stored = profile.copyWith(id);
    const LocalChange change = [stored, operation, args](UserDataCache& userData) {
        return userData.saveWeightBalanceWithQueuedOp(stored, operation, args);
    };
    // A named task, not a temporary inside the co_await: GCC 12 may destroy such temporaries twice.
    QCoro::Task<Result<>> saving = writer.write(change, QStringLiteral("Local save failed: "), QStringLiteral("Failed to save W&B profile: "));
    const Result<> saved = co_await std::move(saving);
    if (saved.isFailure()) {
        co_return saved.failure();
    }
    logWeightBalanceRepository(QStringLiteral("Saved profile locally ") + id);
    co_return id;
}

} // namespace qm
