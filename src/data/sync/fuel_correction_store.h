#pragma once

#include "core/database/database.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

class UserDataDatabase;

// A fuel price (or "unavailable") the pilot reported for one fuel and service at one FBO.
struct FuelCorrectionReport {
    QString airportId;
    QString clientId;
    qint64 createdAtMs = 0;
    QString fboName;
    QString fuelType;
    std::optional<double> price;
    QString serviceType;
    bool unavailable = false;
};

// Fuel-price reports (`fuel_price_corrections_cache`): the pilot's own, from "pending_local"
// through "submitted" or "rejected", and the accepted prices of the backend, which are everyone's
// and have no owner. Rows: the columns of the table without owner_id.
class FuelCorrectionStore {
public:
    FuelCorrectionStore(UserDataDatabase& database, Clock& clock);

    QCoro::Task<void> insertPendingCorrection(FuelCorrectionReport report);
    QCoro::Task<void> insertPendingCorrectionWithQueuedOp(FuelCorrectionReport report, QJsonObject submitArgs);
    QCoro::Task<void> upsertAcceptedCorrections(std::vector<QJsonObject> records);
    QCoro::Task<void> replaceAcceptedForAirport(QString airportId, std::vector<QJsonObject> records);
    QCoro::Task<std::vector<Row>> getCorrectionsForAirport(QString airportId);
    QCoro::Task<std::vector<Row>> getAllCorrections();
    QCoro::Task<void> purgeCorrectionsUpTo(qint64 timeMs);

    // Written back by the sync handler, whoever is signed in now.
    QCoro::Task<void> markFuelCorrectionSubmitted(QString clientId);
    QCoro::Task<void> markFuelCorrectionRejected(QString clientId);

private:
    // Inside a transaction of the caller.
    void upsertAccepted(Database& db, const std::vector<QJsonObject>& records, qint64 now);
    QCoro::Task<void> setCorrectionStatus(QString clientId, QString status);

    UserDataDatabase& m_database;
    Clock& m_clock;
};

} // namespace qm
