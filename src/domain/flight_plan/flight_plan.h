#pragma once

#include "domain/flight_plan/flight_plan_status.h"
#include "domain/aviation/waypoint.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// A saved flight plan, as the backend stores it and the user-data cache keeps it offline (the
// "flight_plan" entity). Altitudes in feet; times are UTC instants.
struct FlightPlan {
    // The backend's id or a local one ("local_" and a UUID); empty when the record had none.
    QString id;
    QString name;
    std::optional<QString> aircraftId;
    QString departure;
    QString destination;
    std::optional<QString> alternate;
    std::vector<Waypoint> waypoints;
    std::optional<QDateTime> departureTime;
    std::optional<int> cruiseAltitude;
    std::optional<QString> remarks;
    FlightPlanStatus status = FlightPlanStatus::draft;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Lenient except where a wrong value would lose the route or its time: throws
    // JsonFormatError when "waypoints" is not a list of objects, a waypoint's position is text
    // that is no number, or "departureTime" is present but not a whole number of milliseconds
    // a clock can hold. Missing or unreadable "createdAt"/"updatedAt" read as nowMs.
    static FlightPlan fromJson(const QJsonObject& json, qint64 nowMs);
    // The id under "id"; absent optional keys left out; times as integer milliseconds.
    QJsonObject toJson() const;

    struct Changes {
        std::optional<QString> name;
        std::optional<QString> aircraftId;
        std::optional<QString> departure;
        std::optional<QString> destination;
        std::optional<QString> alternate;
        std::optional<std::vector<Waypoint>> waypoints;
        std::optional<int> cruiseAltitude;
        std::optional<QString> remarks;
        std::optional<FlightPlanStatus> status;
        std::optional<QDateTime> updatedAt;
    };
    // Replaces the given fields; the id, departure time and creation time are always kept.
    FlightPlan copyWith(const Changes& changes) const;

    // "KAPA → KASE".
    QString shortRouteString() const;
    // The sum of the ellipsoidal leg lengths, NM; 0 for fewer than two waypoints.
    double calculateTotalDistanceNm() const;

    bool operator==(const FlightPlan&) const = default;
};

} // namespace qm
