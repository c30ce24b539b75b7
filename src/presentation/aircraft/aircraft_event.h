#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/aircraft/aircraft_draft.h"

#include <QString>

#include <variant>
#include <vector>

namespace qm {

// What an aircraft holder is asked to do. There is no "select" event: nothing would send it.

struct LoadAircraft {
    bool operator==(const LoadAircraft&) const = default;
};
struct CreateAircraft {
    AircraftDraft aircraft;
    bool operator==(const CreateAircraft&) const = default;
};
struct UpdateAircraft {
    QString id;
    AircraftDraft aircraft;
    bool operator==(const UpdateAircraft&) const = default;
};
struct DeleteAircraft {
    QString id;
    bool operator==(const DeleteAircraft&) const = default;
};
struct SetDefaultAircraft {
    QString id;
    bool operator==(const SetDefaultAircraft&) const = default;
};
// A list of the live query; the holder sends it to itself.
struct AircraftUpdated {
    std::vector<Aircraft> aircraft;
    bool operator==(const AircraftUpdated&) const = default;
};

using AircraftEvent = std::variant<LoadAircraft, CreateAircraft, UpdateAircraft, DeleteAircraft, SetDefaultAircraft, AircraftUpdated>;

} // namespace qm
