#pragma once

#include "domain/aircraft/aircraft.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace qm {

class Clock;
class ConvexSubscription;
class UserDataCache;

// The live query of the pilot's aircraft: every poll's answer as a list, also written to the
// local cache (without waiting for it), or the reason the answer could not be read. Destroying
// it ends the polling.
class AircraftSubscription : public QObject {
    Q_OBJECT
public:
    AircraftSubscription(std::unique_ptr<ConvexSubscription> subscription, UserDataCache& cache, Clock& clock,
                         QObject* parent = nullptr);
    ~AircraftSubscription() override;

Q_SIGNALS:
    void aircraftReceived(const std::vector<qm::Aircraft>& aircraft);
    void failed(const QString& error);

private:
    void onValue(const QJsonValue& value);

    std::unique_ptr<ConvexSubscription> m_subscription;
    QPointer<UserDataCache> m_cache;
    Clock* m_clock;
};

} // namespace qm
