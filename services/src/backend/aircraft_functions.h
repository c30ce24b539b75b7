#pragma once

namespace qm::services {

class BackendRegistry;

// aircraft:* and weightBalance:*: the pilot's aircraft and one weight-and-balance profile per aircraft.
class AircraftFunctions {
public:
    static void registerInto(BackendRegistry& registry);
};

} // namespace qm::services
