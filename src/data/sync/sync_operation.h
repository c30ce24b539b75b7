#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

class Row;

// The kinds of record a queued operation can carry, as stored in `sync_queue.entity_type`.
namespace sync_entity {
inline const QString aircraft = QStringLiteral("aircraft");
inline const QString flightPlan = QStringLiteral("flight_plan");
inline const QString checklist = QStringLiteral("checklist");
inline const QString preferences = QStringLiteral("preferences");
inline const QString scratchpad = QStringLiteral("scratchpad");
inline const QString scratchpads = QStringLiteral("scratchpads");
inline const QString userWaypoints = QStringLiteral("user_waypoints");
inline const QString pendingFlight = QStringLiteral("pending_flight");
inline const QString pendingFlightStatus = QStringLiteral("pending_flight_status");
inline const QString weightBalance = QStringLiteral("weight_balance");
inline const QString logbook = QStringLiteral("logbook");
inline const QString logbookBatch = QStringLiteral("logbook_batch");
inline const QString fuelPriceCorrection = QStringLiteral("fuel_price_correction");
} // namespace sync_entity

// The operations a queue row can hold.
namespace sync_op {
inline const QString create = QStringLiteral("create");
inline const QString update = QStringLiteral("update");
inline const QString remove = QStringLiteral("delete");
inline const QString upsert = QStringLiteral("upsert");
inline const QString import = QStringLiteral("import");
} // namespace sync_op

// One row of `sync_queue`: an operation on one record, waiting to be sent to the backend.
struct SyncOperation {
    qint64 id = 0;
    QString entityType;
    QString entityId;
    QString operation;
    // The backend arguments as JSON text; none when the handler reads the record at sending time.
    std::optional<QString> dataJson;
    qint64 createdAt = 0;
    int retryCount = 0;
    std::optional<QString> lastError;

    // The arguments decoded; an empty object when there are none. Throws JsonFormatError when the
    // stored text is not a JSON object.
    QJsonObject data() const;

    // A queue row read with its columns; a missing or mistyped column throws RowTypeError.
    static SyncOperation fromMap(const Row& row);

    bool operator==(const SyncOperation&) const = default;
};

} // namespace qm
