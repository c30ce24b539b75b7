#pragma once

#include "core/error/result.h"
#include "domain/flight_detection/pending_flight.h"

#include <qcoro/qcorotask.h>

#include <QJsonValue>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ConvexClientProvider;
class ConvexSubscription;
class SyncService;
class UserDataCache;

// The live backend list of pending flights: each answer mapped and sorted newest first, or the
// reason it could not be read (polling goes on). Destroying it ends the polling.
class PendingFlightsSubscription : public QObject {
    Q_OBJECT
public:
    explicit PendingFlightsSubscription(std::unique_ptr<ConvexSubscription> subscription, QObject* parent = nullptr);
    ~PendingFlightsSubscription() override;

Q_SIGNALS:
    void flightsReceived(const std::vector<qm::PendingFlightWithTrack>& flights);
    void failed(const QString& error);

private:
    std::unique_ptr<ConvexSubscription> m_subscription;
};

// The backend side of pending flights ("pendingFlights:" functions). Creates and status changes
// that cannot reach the backend are queued in the user-data cache's sync queue and count as done.
class PendingFlightRepository {
public:
    PendingFlightRepository(ConvexClientProvider& convex, UserDataCache& cache, SyncService& sync);

    QCoro::Task<Result<std::vector<PendingFlightWithTrack>>> getPendingFlights();
    std::unique_ptr<PendingFlightsSubscription> subscribeToPendingFlights();
    // The backend id, or the flight's own id when the create was queued.
    QCoro::Task<Result<QString>> createPendingFlight(PendingFlight flight, std::optional<QString> trackJson);
    QCoro::Task<Result<>> updateStatus(QString flightId, PendingFlightStatus status);
    QCoro::Task<void> cleanup();

    // A backend list answer (null is empty), newest first; throws on a wrong shape.
    static std::vector<PendingFlightWithTrack> flightsFromValue(const QJsonValue& value);
    static PendingFlightWithTrack fromConvex(const QJsonObject& object);
    static QJsonObject createArgs(const PendingFlight& flight, const std::optional<QString>& trackJson);

private:
    // Whether a status change of the flight waits in the offline queue.
    QCoro::Task<bool> statusChangeQueued(QString flightId);

    ConvexClientProvider& m_convex;
    UserDataCache& m_cache;
    SyncService& m_sync;
};

} // namespace qm
