#pragma once

#include "domain/flight_detection/pending_flight.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace qm {

// What the session's flight detection holder is asked to do, or told.

// Sent once by the session scope when it makes the holder.
struct StartDetection {
    bool operator==(const StartDetection&) const = default;
};
struct StopDetection {
    bool operator==(const StopDetection&) const = default;
};
// The settings screen's manual-recording switch.
struct SetDetectionMode {
    bool isManualMode = false;
    bool operator==(const SetDetectionMode&) const = default;
};
// The route panel's manual flight strip.
struct StartManualFlight {
    bool operator==(const StartManualFlight&) const = default;
};
struct EndManualFlight {
    bool operator==(const EndManualFlight&) const = default;
};
// A fix with a speed, from the location holder (the holder sends it itself). Named apart from
// the navigation holder's event of the same purpose.
struct FlightPositionUpdated {
    double latitude = 0.0;
    double longitude = 0.0;
    double speedKnots = 0.0;
    std::optional<double> altitudeFt;
    QDateTime timestamp;
    bool operator==(const FlightPositionUpdated&) const = default;
};
// A finished flight has been stored (or its store failed); the holder sends it itself.
struct FlightDetected {
    QString flightId;
    PendingFlight flight;
    std::optional<QString> trackJson;
    bool operator==(const FlightDetected&) const = default;
};
// The entry editor after the entry made from the flight was saved.
struct AcceptPendingFlight {
    QString flightId;
    bool operator==(const AcceptPendingFlight&) const = default;
};
// A pending flight card swiped away.
struct DismissPendingFlight {
    QString flightId;
    bool operator==(const DismissPendingFlight&) const = default;
};
// The card's "Undo".
struct RestorePendingFlight {
    QString flightId;
    bool operator==(const RestorePendingFlight&) const = default;
};
struct LoadPendingFlights {
    bool operator==(const LoadPendingFlights&) const = default;
};
// An answer of the backend's live list; the holder sends it itself.
struct ConvexPendingFlightsUpdated {
    std::vector<PendingFlightWithTrack> flights;
    bool operator==(const ConvexPendingFlightsUpdated&) const = default;
};

using FlightDetectorEvent =
    std::variant<StartDetection, StopDetection, SetDetectionMode, StartManualFlight, EndManualFlight, FlightPositionUpdated, FlightDetected,
                 AcceptPendingFlight, DismissPendingFlight, RestorePendingFlight, LoadPendingFlights, ConvexPendingFlightsUpdated>;

} // namespace qm
