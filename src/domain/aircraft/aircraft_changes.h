#pragma once

#include "domain/aircraft/aircraft_draft.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// The fields an aircraft update sends besides its id and default flag: each only when given.
struct AircraftChanges {
    std::optional<QString> tailNumber;
    std::optional<QString> type;
    std::optional<int> year;
    std::optional<double> cruiseSpeedKts;
    std::optional<double> fuelBurnGph;
    std::optional<double> usableFuelGal;
    std::optional<double> emptyWeightLbs;
    std::optional<double> maxGrossWeightLbs;
    std::optional<double> climbRateFpm;
    std::optional<double> climbSpeedKias;
    std::optional<double> climbFuelBurnGph;
    std::optional<double> descentRateFpm;
    std::optional<double> descentSpeedKias;
    std::optional<double> descentFuelBurnGph;
    std::optional<double> taxiFuelGal;
    std::optional<double> bestGlideSpeedKias;
    std::optional<double> vr;
    std::optional<double> vx;
    std::optional<double> vy;
    std::optional<double> va;
    std::optional<double> vfe;
    std::optional<double> vno;
    std::optional<double> vne;
    std::optional<std::vector<PerformanceProfile>> performanceProfiles;
    std::optional<bool> hasGps;
    std::optional<bool> hasAutopilot;
    std::optional<bool> hasAdsb;
    std::optional<QString> equipmentSuffix;

    // Every field of the form; its optional figures stay none when empty.
    static AircraftChanges fromDraft(const AircraftDraft& draft)
    {
        return {draft.tailNumber,        draft.type,           draft.year,          draft.cruiseSpeedKts,
                draft.fuelBurnGph,       draft.usableFuelGal,  draft.emptyWeightLbs, draft.maxGrossWeightLbs,
                draft.climbRateFpm,      draft.climbSpeedKias, draft.climbFuelBurnGph, draft.descentRateFpm,
                draft.descentSpeedKias,  draft.descentFuelBurnGph, draft.taxiFuelGal, draft.bestGlideSpeedKias,
                draft.vr,                draft.vx,             draft.vy,            draft.va,
                draft.vfe,               draft.vno,            draft.vne,           draft.performanceProfiles,
                draft.hasGps,            draft.hasAutopilot,   draft.hasAdsb,       draft.equipmentSuffix};
    }

    bool operator==(const AircraftChanges&) const = default;
};

} // namespace qm
