#pragma once

namespace qm::services {

class BackendRegistry;

// flightPlans:* (the pilot's saved plans) and pendingFlights:* (detected flights waiting for the
// pilot to log or dismiss them).
class FlightFunctions {
public:
    static void registerInto(BackendRegistry& registry);
};

} // namespace qm::services
