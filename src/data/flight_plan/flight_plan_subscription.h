#pragma once

#include "domain/flight_plan/flight_plan.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace qm {

class Clock;
class ConvexClientProvider;
class ConvexSubscription;
class UserDataCache;

// The live list of saved plans (made by FlightPlanRepository::subscribeToFlightPlans): the
// cached plans first, then, when it was made online, each poll of "flightPlans:list", which is
// also written to the cache. Destroying it ends the polling; nothing is delivered afterwards.
class FlightPlanSubscription : public QObject {
    Q_OBJECT
public:
    // `convex` is null when the subscription was made offline: it then ends after the cached list.
    FlightPlanSubscription(UserDataCache& cache, ConvexClientProvider* convex, Clock& clock, QObject* parent = nullptr);
    ~FlightPlanSubscription() override;

    // Starts delivering; the cached list comes first.
    void start();

Q_SIGNALS:
    void flightPlansReceived(const std::vector<qm::FlightPlan>& plans);
    // A round that could not be read (the cache or a malformed answer); the subscription goes on.
    void failed(const QString& error);

private:
    void onValue(const QJsonValue& value);
    void startLive();

    QPointer<UserDataCache> m_cache;
    QPointer<ConvexClientProvider> m_convex;
    Clock* m_clock;
    std::unique_ptr<ConvexSubscription> m_live;
};

} // namespace qm
