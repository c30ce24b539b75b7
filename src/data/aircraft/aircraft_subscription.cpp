#include "data/aircraft/aircraft_subscription.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/aircraft/aircraft_repository.h"
#include "data/backend/convex_subscription.h"
#include "data/sync/user_data_cache.h"

#include <optional>

namespace qm {
namespace {

// Runs on its own: a failed refresh of the read copy only costs the offline fallback its
// freshness.
QCoro::Task<void> refreshAircraftCache(QPointer<UserDataCache> cache, std::vector<Aircraft> aircraft)
{
    if (!cache) {
        co_return;
    }
    try {
        co_await cache->cacheAircraft(std::move(aircraft));
    } catch (const std::exception& error) {
        AppLogger::debug(QStringLiteral("AircraftRepository"), QStringLiteral("cache refresh failed: ") + QString::fromStdString(error.what()));
    }
}

} // namespace

AircraftSubscription::AircraftSubscription(std::unique_ptr<ConvexSubscription> subscription, UserDataCache& cache, Clock& clock,
                                           QObject* parent)
    : QObject(parent), m_subscription(std::move(subscription)), m_cache(&cache), m_clock(&clock)
{
    connect(m_subscription.get(), &ConvexSubscription::valueReceived, this, &AircraftSubscription::onValue);
}

AircraftSubscription::~AircraftSubscription() = default;

void AircraftSubscription::onValue(const QJsonValue& value)
{
    std::optional<std::vector<Aircraft>> aircraft;
    try {
        aircraft = AircraftRepository::aircraftFromValue(value, m_clock->nowMs());
    } catch (const std::exception& error) {
        Q_EMIT failed(QString::fromStdString(error.what()));
        return;
    }
    refreshAircraftCache(m_cache, *aircraft);
    Q_EMIT aircraftReceived(*aircraft);
}

} // namespace qm
