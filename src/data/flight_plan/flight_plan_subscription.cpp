#include "data/flight_plan/flight_plan_subscription.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_subscription.h"
#include "data/flight_plan/flight_plan_repository.h"
#include "data/sync/user_data_cache.h"

#include <qcoro/qcorotask.h>

#include <exception>

namespace qm {
namespace {

void logFlightPlanSubscription(const QString& message) { AppLogger::debug(QStringLiteral("FlightPlanRepository"), message); }

QCoro::Task<void> deliverCachedFlightPlans(QPointer<FlightPlanSubscription> subscription, QPointer<UserDataCache> cache,
                                           std::function<void(std::vector<FlightPlan>)> deliver, std::function<void()> then)
{
    std::optional<std::vector<FlightPlan>> plans;
    QString error;
    try {
        if (cache) {
            plans = co_await cache->getCachedFlightPlans();
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!subscription) {
        co_return;
    }
    if (plans) {
        deliver(std::move(*plans));
    } else if (!error.isEmpty()) {
        logFlightPlanSubscription(QStringLiteral("Cache error in subscription: ") + error);
    }
    if (subscription) {
        then();
    }
}

// The live list is written to the cache without holding back its delivery.
QCoro::Task<void> cachePolledFlightPlans(QPointer<UserDataCache> cache, std::vector<FlightPlan> plans)
{
    try {
        if (cache) {
            co_await cache->cacheFlightPlans(std::move(plans));
        }
    } catch (const std::exception& e) {
        logFlightPlanSubscription(QStringLiteral("Cache error in subscription: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

FlightPlanSubscription::FlightPlanSubscription(UserDataCache& cache, ConvexClientProvider* convex, Clock& clock, QObject* parent)
    : QObject(parent), m_cache(&cache), m_convex(convex), m_clock(&clock)
{
}

FlightPlanSubscription::~FlightPlanSubscription() = default;

void FlightPlanSubscription::start()
{
    QPointer<FlightPlanSubscription> self(this);
    deliverCachedFlightPlans(
        self, m_cache,
        [self](std::vector<FlightPlan> plans) {
            if (self) {
                Q_EMIT self->flightPlansReceived(plans);
            }
        },
        [self] {
            if (self) {
                self->startLive();
            }
        });
}

void FlightPlanSubscription::startLive()
{
    if (!m_convex || m_live) {
        return;
    }
    m_live = m_convex->subscribe(FlightPlanRepository::kListFunction);
    connect(m_live.get(), &ConvexSubscription::valueReceived, this, &FlightPlanSubscription::onValue);
}

void FlightPlanSubscription::onValue(const QJsonValue& value)
{
    std::vector<FlightPlan> plans;
    try {
        plans = FlightPlanRepository::plansFromValue(value, m_clock->nowMs());
    } catch (const std::exception& e) {
        // A malformed answer must not replace the cached list with a partial one.
        Q_EMIT failed(QString::fromUtf8(e.what()));
        return;
    }
    cachePolledFlightPlans(m_cache, plans);
    Q_EMIT flightPlansReceived(plans);
}

} // namespace qm
