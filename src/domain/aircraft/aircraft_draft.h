#pragma once

#include "domain/aircraft/performance_profile.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// An aircraft as the edit form sends it: every field but the id and the times, which the backend
// assigns. Optional figures are none when the pilot left them empty; `performanceProfiles` is
// none when the aircraft has no profiles.
struct AircraftDraft {
    QString tailNumber;
    QString type;
    std::optional<int> year;
    double cruiseSpeedKts = 0;
    double fuelBurnGph = 0;
    double usableFuelGal = 0;
    double emptyWeightLbs = 0;
    double maxGrossWeightLbs = 0;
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
    bool hasGps = false;
    bool hasAutopilot = false;
    bool hasAdsb = false;
    QString equipmentSuffix;
    bool isDefault = false;

    bool operator==(const AircraftDraft&) const = default;
};

} // namespace qm
