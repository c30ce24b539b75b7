#include "data/sync/fuel_correction_store.h"

#include "core/log/app_logger.h"
#include "data/sync/sync_operation.h"
#include "data/sync/sync_queue_store.h"
#include "data/sync/user_data_database.h"
#include "data/sync/user_data_rows.h"
#include "domain/common/lenient_json.h"

namespace qm {

namespace {

const QString kFuelCorrectionAccepted = QStringLiteral("accepted");

struct FuelCorrectionKeys {
    QString airportId;
    QString fboName;
    QString fuelType;
    QString serviceType;
};

// The four values that name one fuel and service at one FBO; none when the record lacks one.
std::optional<FuelCorrectionKeys> fuelCorrectionKeysOf(const QJsonObject& record)
{
    const auto airport = lenient_json::asText(record.value(QStringLiteral("airportId")));
    const auto fbo = lenient_json::asText(record.value(QStringLiteral("fboName")));
    const auto fuel = lenient_json::asText(record.value(QStringLiteral("fuelType")));
    const auto service = lenient_json::asText(record.value(QStringLiteral("serviceType")));
    if (!airport || !fbo || !fuel || !service) {
        return std::nullopt;
    }
    return FuelCorrectionKeys{*airport, *fbo, *fuel, *service};
}

void insertFuelCorrectionReport(Database& db, const QString& owner, const FuelCorrectionReport& report)
{
    db.execute(QStringLiteral("INSERT OR REPLACE INTO fuel_price_corrections_cache (%1, owner_id) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, 'pending_local', ?, NULL, ?)")
                   .arg(user_data_rows::kCorrectionColumns),
               {report.clientId, report.airportId.toUpper(), report.fboName, report.fuelType, report.serviceType, report.price,
                report.unavailable ? 1 : 0, report.createdAtMs, owner});
}

} // namespace

FuelCorrectionStore::FuelCorrectionStore(UserDataDatabase& database, Clock& clock) : m_database(database), m_clock(clock) {}

QCoro::Task<void> FuelCorrectionStore::insertPendingCorrection(FuelCorrectionReport report)
{
    Database* db = co_await m_database.userDatabase();
    const QString owner = *m_database.currentUser();
    insertFuelCorrectionReport(*db, owner, report);
}

QCoro::Task<void> FuelCorrectionStore::insertPendingCorrectionWithQueuedOp(FuelCorrectionReport report, QJsonObject submitArgs)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        insertFuelCorrectionReport(*db, owner, report);
        SyncQueueStore::insertRow(*db, owner, sync_entity::fuelPriceCorrection, report.clientId, sync_op::create, submitArgs, now);
    });
    AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Saved fuel price report + queued create for ") + report.clientId);
    m_database.notifyQueueChanged();
}

void FuelCorrectionStore::upsertAccepted(Database& db, const std::vector<QJsonObject>& records, qint64 now)
{
    const QString owner = *m_database.currentUser();
    for (const QJsonObject& record : records) {
        const auto keys = fuelCorrectionKeysOf(record);
        const auto id = lenient_json::asText(record.value(QStringLiteral("id")));
        const auto createdAt = lenient_json::readEpochMs(record.value(QStringLiteral("createdAt"))).ms;
        const QString status = lenient_json::asText(record.value(QStringLiteral("status"))).value_or(QString());
        if (!keys) {
            AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Skipped a fuel price correction without its airport, FBO, fuel or service"));
            continue;
        }
        if (status == QStringLiteral("reverted")) {
            db.execute(QStringLiteral("DELETE FROM fuel_price_corrections_cache WHERE airport_id = ? AND fbo_name = ? AND fuel_type = ? "
                                      "AND service_type = ? AND status = 'accepted'"),
                       {keys->airportId, keys->fboName, keys->fuelType, keys->serviceType});
            continue;
        }
        if (!id || id->isEmpty() || !createdAt) {
            AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Skipped a fuel price correction without its id or creation time"));
            continue;
        }
        const bool unavailable = lenient_json::asText(record.value(QStringLiteral("kind"))) == QStringLiteral("unavailable");
        db.execute(QStringLiteral("INSERT OR REPLACE INTO fuel_price_corrections_cache (%1, owner_id) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 'accepted', ?, ?, NULL)")
                       .arg(user_data_rows::kCorrectionColumns),
                   {*id, keys->airportId, keys->fboName, keys->fuelType, keys->serviceType,
                    lenient_json::asReal(record.value(QStringLiteral("price"))), unavailable ? 1 : 0, *createdAt, now});
        // The accepted price supersedes this pilot's earlier reports of the same fuel and service.
        db.execute(QStringLiteral("DELETE FROM fuel_price_corrections_cache WHERE airport_id = ? AND fbo_name = ? AND fuel_type = ? "
                                  "AND service_type = ? AND status IN ('pending_local', 'submitted') AND created_at_ms <= ? AND owner_id = ?"),
                   {keys->airportId, keys->fboName, keys->fuelType, keys->serviceType, *createdAt, owner});
    }
}

QCoro::Task<void> FuelCorrectionStore::upsertAcceptedCorrections(std::vector<QJsonObject> records)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    db->transaction([&] { upsertAccepted(*db, records, now); });
}

QCoro::Task<void> FuelCorrectionStore::replaceAcceptedForAirport(QString airportId, std::vector<QJsonObject> records)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    std::vector<QJsonObject> accepted;
    for (const QJsonObject& record : records) {
        if (lenient_json::asText(record.value(QStringLiteral("status"))) == kFuelCorrectionAccepted) {
            accepted.push_back(record);
        }
    }
    // One transaction, so a reader never sees the airport without its accepted prices.
    db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM fuel_price_corrections_cache WHERE airport_id = ? AND status = 'accepted'"),
                    {airportId.toUpper()});
        upsertAccepted(*db, accepted, now);
    });
}

QCoro::Task<std::vector<Row>> FuelCorrectionStore::getCorrectionsForAirport(QString airportId)
{
    Database* db = co_await m_database.userDatabase();
    co_return db->query(QStringLiteral("SELECT %1 FROM fuel_price_corrections_cache WHERE airport_id = ? AND status <> 'rejected' "
                                       "AND (status = 'accepted' OR owner_id = ?) ORDER BY rowid")
                            .arg(user_data_rows::kCorrectionColumns),
                        {airportId.toUpper(), *m_database.currentUser()});
}

QCoro::Task<std::vector<Row>> FuelCorrectionStore::getAllCorrections()
{
    Database* db = co_await m_database.userDatabase();
    co_return db->query(QStringLiteral("SELECT %1 FROM fuel_price_corrections_cache WHERE status <> 'rejected' "
                                       "AND (status = 'accepted' OR owner_id = ?) ORDER BY rowid")
                            .arg(user_data_rows::kCorrectionColumns),
                        {*m_database.currentUser()});
}

QCoro::Task<void> FuelCorrectionStore::purgeCorrectionsUpTo(qint64 timeMs)
{
    Database* db = co_await m_database.userDatabase();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM fuel_price_corrections_cache WHERE status = 'accepted' AND created_at_ms <= ?"), {timeMs});
        db->execute(QStringLiteral("DELETE FROM fuel_price_corrections_cache WHERE status = 'rejected' AND owner_id = ?"), {owner});
    });
}

QCoro::Task<void> FuelCorrectionStore::setCorrectionStatus(QString clientId, QString status)
{
    Database* db = co_await m_database.database();
    db->execute(QStringLiteral("UPDATE fuel_price_corrections_cache SET status = ? WHERE client_id = ?"), {status, clientId});
}

QCoro::Task<void> FuelCorrectionStore::markFuelCorrectionSubmitted(QString clientId)
{
    co_await setCorrectionStatus(std::move(clientId), QStringLiteral("submitted"));
}

QCoro::Task<void> FuelCorrectionStore::markFuelCorrectionRejected(QString clientId)
{
    co_await setCorrectionStatus(std::move(clientId), QStringLiteral("rejected"));
}

} // namespace qm
