#pragma once

#include "core/error/result.h"
#include "data/flight_plan/flight_plan_subscription.h"
#include "data/sync/local_change_writer.h"
#include "domain/aviation/waypoint.h"
#include "domain/flight_plan/flight_plan.h"
#include "domain/flight_plan/flight_plan_status.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Clock;
class ConnectivityService;
class ConvexClientProvider;
class SyncService;
class UserDataCache;

// The process-wide services a flight-plan repository works with; all outlive it.
struct FlightPlanServices {
    ConvexClientProvider& convex;
    UserDataCache& cache;
    ConnectivityService& connectivity;
    SyncService& sync;
};

// The offline-first store of the pilot's saved flight plans: the backend's "flightPlans"
// module while online (connected and the backend client holds the pilot's session), the
// user-data cache always, and queued operations for the sync service when the backend cannot be
// reached. Backend failures never reach the caller; a local storage failure comes back as a
// CacheFailure, never as an exception. Holds no state of its own.
class FlightPlanRepository {
public:
    // The fields of a new plan.
    struct NewFlightPlan {
        QString name;
        std::optional<QString> aircraftId;
        QString departure;
        QString destination;
        std::optional<QString> alternate;
        std::vector<Waypoint> waypoints;
        std::optional<QDateTime> departureTime;
        std::optional<int> cruiseAltitude; // feet
        std::optional<QString> remarks;
    };
    // The fields an update changes; an absent one is left as it is (an update cannot clear a field).
    struct FlightPlanChanges {
        std::optional<FlightPlanStatus> status;
        std::optional<QString> aircraftId;
        std::optional<QString> alternate;
        std::optional<int> cruiseAltitude;
        std::optional<QString> departure;
        std::optional<QString> destination;
        std::optional<QString> name;
        std::optional<QString> remarks;
        std::optional<std::vector<Waypoint>> waypoints;
    };

    static inline const QString kListFunction = QStringLiteral("flightPlans:list");
    static inline const QString kCreateFunction = QStringLiteral("flightPlans:create");
    static inline const QString kUpdateFunction = QStringLiteral("flightPlans:update");
    static inline const QString kRemoveFunction = QStringLiteral("flightPlans:remove");
    static inline const QString kNotFoundMessage = QStringLiteral("Flight plan not found");

    FlightPlanRepository(FlightPlanServices services, Clock& clock);

    // The backend's list while online (cached as it comes), else, or when the backend fails, the
    // cached plans.
    QCoro::Task<Result<std::vector<FlightPlan>>> getFlightPlans();
    // The cached plans once, then, when online now, the backend's list after every 5 s poll.
    // Destroying the subscription ends it.
    std::unique_ptr<FlightPlanSubscription> subscribeToFlightPlans();
    // The new plan's id: the backend's, or "local_…" when it is saved here and queued.
    QCoro::Task<Result<QString>> createFlightPlan(NewFlightPlan plan);
    QCoro::Task<Result<>> updateFlightPlan(QString id, FlightPlanChanges changes);
    QCoro::Task<Result<>> updateFlightPlanStatus(QString id, FlightPlanStatus status);
    // A draft copy of a cached plan under the new name; "Flight plan not found" when it is not cached.
    QCoro::Task<Result<QString>> duplicateFlightPlan(QString id, QString newName);
    // A plan made on this machine and never sent is removed with its queued operations and the
    // backend is not asked.
    QCoro::Task<Result<>> deleteFlightPlan(QString id);

    // The arguments of "flightPlans:create": the set fields only, "status" "draft".
    static QJsonObject createArguments(const NewFlightPlan& plan);
    // The arguments of "flightPlans:update": "id", then the given fields only.
    static QJsonObject updateArguments(const QString& id, const FlightPlanChanges& changes);
    // Waypoints as the backend takes them: type, identifier, position and the altitude when set;
    // never the procedure id or the procedure's constraints.
    static QJsonArray waypointsArgument(const std::vector<Waypoint>& waypoints);
    // The backend's list answer as plans; null counts as empty. Throws JsonFormatError for an
    // answer that is not a list of plans.
    static std::vector<FlightPlan> plansFromValue(const QJsonValue& value, qint64 nowMs);

private:
    bool isOnline() const;
    QCoro::Task<Result<QString>> createLocally(FlightPlan plan, QJsonObject args);
    QCoro::Task<Result<>> queueUpdate(QString id, QJsonObject args, bool cached, FlightPlan updated);
    QCoro::Task<Result<>> deleteLocally(LocalChange change);

    QPointer<ConvexClientProvider> m_convex;
    QPointer<UserDataCache> m_cache;
    QPointer<ConnectivityService> m_connectivity;
    QPointer<SyncService> m_sync;
    Clock* m_clock;
    LocalChangeWriter m_writer;
};

} // namespace qm
