#pragma once

#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// How a pending flight was made. Stored and sent by member name.
enum class PendingFlightSource { gpsAutoDetect, flightPlanCompleted, manual };
// Where a pending flight stands with the pilot. Stored and sent by member name.
enum class PendingFlightStatus { pending, accepted, dismissed };

template <>
struct EnumNames<PendingFlightSource> {
    static constexpr std::string_view type = "PendingFlightSource";
    static constexpr std::array<std::string_view, 3> members = {"gpsAutoDetect", "flightPlanCompleted", "manual"};
};
template <>
struct EnumNames<PendingFlightStatus> {
    static constexpr std::string_view type = "PendingFlightStatus";
    static constexpr std::array<std::string_view, 3> members = {"pending", "accepted", "dismissed"};
};

// A flight recorded on this device (detected or started by hand) that the pilot has not yet
// logged or dismissed. `id` is a plain version-4 UUID, also the backend's "clientId".
struct PendingFlight {
    QString id;
    QDateTime departureTime;
    QDateTime landingTime;
    std::optional<QString> departureAirportId;
    std::optional<QString> departureAirportName;
    std::optional<QString> destinationAirportId;
    std::optional<QString> destinationAirportName;
    // Whole minutes are what is kept and sent; the value may carry seconds until then.
    qint64 totalFlightTimeMs = 0;
    std::optional<QString> flightPlanId;
    std::optional<QString> aircraftId;
    PendingFlightSource source = PendingFlightSource::gpsAutoDetect;
    PendingFlightStatus status = PendingFlightStatus::pending;
    QDateTime createdAt;

    bool operator==(const PendingFlight&) const = default;

    qint64 totalFlightTimeMinutes() const { return totalFlightTimeMs / 60'000; }
    // "KPAO → KSQL"; "---" for a missing identifier (names never enter it).
    QString routeString() const;
    // "45m", "1h05m".
    QString flightTimeFormatted() const;
    // "3/7/2025" in the zone the departure time carries.
    QString dateFormatted() const;
    // Whole minutes / 60.
    double totalTimeDecimal() const { return static_cast<double>(totalFlightTimeMinutes()) / 60.0; }

    QJsonObject toJson() const;

    // Reading a stored text: the member of that name, else the first member.
    static PendingFlightSource sourceFromName(const QString& name);
    static PendingFlightStatus statusFromName(const QString& name);
};

// A pending flight with the track text the backend holds for it.
struct PendingFlightWithTrack {
    PendingFlight flight;
    std::optional<QString> trackJson;

    bool operator==(const PendingFlightWithTrack&) const = default;
};

} // namespace qm
