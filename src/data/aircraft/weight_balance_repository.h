#pragma once

#include "core/error/result.h"
#include "data/sync/local_change_writer.h"
#include "domain/aircraft/weight_balance_profile.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace qm {

class Clock;
class ConnectivityService;
class ConvexClientProvider;
class UserDataCache;

// The one weight-and-balance profile of each aircraft, offline first. Online (connected, and the
// backend client holds the pilot's session) it reads and writes the backend and keeps a local
// copy; otherwise, or after any backend error, it reads the local copy, and writes it together
// with a queued "weightBalance:save" in one transaction.
//
// A "local_" id never leaves the device: the backend gets no "id" for a profile it has not
// stored yet, and an online save of such a profile moves its local row and queued operations to
// the backend's id.
class WeightBalanceRepository {
public:
    WeightBalanceRepository(ConvexClientProvider& convex, UserDataCache& cache, ConnectivityService& connectivity, Clock& clock);

    // The aircraft's profile, none when it has none. Only a failed local read is a Failure.
    QCoro::Task<Result<std::optional<WeightBalanceProfile>>> getByAircraftId(QString aircraftId);
    // Stores the profile (its id empty for a new one) and answers the id it is now known by: the
    // backend's, or a local one.
    QCoro::Task<Result<QString>> save(WeightBalanceProfile profile);

    bool isOnline() const;

    // The "weightBalance:save" arguments: "id" only for a backend id, both lists always.
    static QJsonObject saveArguments(const WeightBalanceProfile& profile);

private:
    QPointer<ConvexClientProvider> m_convex;
    QPointer<UserDataCache> m_cache;
    QPointer<ConnectivityService> m_connectivity;
    Clock* m_clock;
    LocalChangeWriter m_writer;
};

} // namespace qm
