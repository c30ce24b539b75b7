#pragma once

#include "domain/aviation/frequency.h"
#include "domain/procedures/briefing_leg.h"
#include "domain/procedures/runway_briefing_info.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// What a pilot reviews before flying one instrument approach: its name, the landing runway end,
// the airport's useful frequencies in rank order, and its legs split at the missed approach point.
struct ApproachBriefing {
    // As stored with the procedure ("KABC").
    QString airportId;
    // "I28R".
    QString procedureId;
    // "ILS RWY 28R".
    QString displayName;
    // "ILS".
    QString approachType;
    std::optional<QString> transitionId;
    // 0 when the airport was not found.
    int airportElevationFt = 0;
    bool hasControlTower = false;
    std::optional<RunwayBriefingInfo> runway;
    std::vector<Frequency> frequencies;
    // Up to and including the missed approach point.
    std::vector<BriefingLeg> approachLegs;
    // After the missed approach point, each marked missed.
    std::vector<BriefingLeg> missedLegs;

    bool operator==(const ApproachBriefing&) const = default;
};

} // namespace qm
