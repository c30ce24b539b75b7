#pragma once

#include "core/error/result.h"
#include "data/aircraft/aircraft_subscription.h"
#include "domain/aircraft/aircraft.h"
#include "domain/aircraft/aircraft_changes.h"
#include "domain/aircraft/aircraft_draft.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <vector>

namespace qm {

class Clock;
class ConvexClientProvider;
class UserDataCache;

// The pilot's aircraft on the backend ("aircraft:" functions), with the last list seen kept in
// the local cache so that it can be shown when the backend cannot be reached. Writes go to the
// backend only: nothing is queued, and a write while offline fails. Every failure comes back as
// a ServerFailure, never as an exception.
class AircraftRepository {
public:
    AircraftRepository(ConvexClientProvider& convex, UserDataCache& cache, Clock& clock);

    // The backend's list (also written to the cache); when the backend fails, the cached list if
    // it holds any aircraft.
    QCoro::Task<Result<std::vector<Aircraft>>> getAircraft();
    // The new aircraft's id (empty when the backend answered none).
    QCoro::Task<Result<QString>> createAircraft(AircraftDraft draft);
    QCoro::Task<Result<>> updateAircraft(QString id, bool isDefault, AircraftChanges changes);
    QCoro::Task<Result<>> deleteAircraft(QString id);
    // A polled live query of the list; it ends when the subscription is destroyed.
    std::unique_ptr<AircraftSubscription> subscribeToAircraft();

    // "aircraft:create" arguments: optional figures and the profile list only when given (an
    // empty list is given), never an id or times.
    static QJsonObject createArguments(const AircraftDraft& draft);
    // "aircraft:update" arguments: the id, the given fields, and the default flag.
    static QJsonObject updateArguments(const QString& id, bool isDefault, const AircraftChanges& changes);
    // The backend's answer as a list: null is empty; anything but a list of objects throws.
    static std::vector<Aircraft> aircraftFromValue(const QJsonValue& value, qint64 nowMs);

private:
    ConvexClientProvider* m_convex;
    UserDataCache* m_cache;
    Clock* m_clock;
};

} // namespace qm
