#pragma once

#include "domain/aviation/runway.h"

namespace qm {

class Row;

// A runway as read from a row of the `runways` table.
class RunwayModel : public Runway {
public:
    RunwayModel() = default;
    explicit RunwayModel(Runway runway) : Runway(std::move(runway)) {}

    // A missing airport id or designation, or a column of the wrong kind, fails the row with
    // RowTypeError. The end coordinates in the row are not kept.
    static RunwayModel fromMap(const Row& row);
};

} // namespace qm
