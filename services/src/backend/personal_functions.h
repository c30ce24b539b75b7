#pragma once

namespace qm::services {

class BackendRegistry;

// preferences:*, scratchpad:* (the single pad of earlier app versions), scratchpads:* and
// userWaypoints:*: the pilot's settings, pads and own waypoints.
class PersonalFunctions {
public:
    static void registerInto(BackendRegistry& registry);
};

} // namespace qm::services
