#pragma once

#include "domain/flight_detection/flight_detector_state.h"
#include "domain/flight_detection/pending_flight.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// What the flight detection holder shows: the detector's state, the flight in progress, the
// pending flights (newest first) and the manual-recording switch.
struct FlightDetectorBlocState {
    FlightDetectorState flightState = FlightDetectorState::onGround;
    bool isDetecting = false;
    std::vector<PendingFlight> pendingFlights;
    std::optional<QDateTime> currentFlightDepartureTime;
    // The last error message; only a newer one replaces it.
    std::optional<QString> errorMessage;
    bool isManualMode = false;

    // True while a flight is being recorded (the map's chip shows then).
    bool isRecording() const
    {
        return flightState == FlightDetectorState::inFlight || flightState == FlightDetectorState::possibleLanding;
    }

    bool operator==(const FlightDetectorBlocState&) const = default;
};

} // namespace qm
