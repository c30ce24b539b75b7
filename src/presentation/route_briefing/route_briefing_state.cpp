#include "presentation/route_briefing/route_briefing_state.h"

#include <array>

namespace qm {

SectionStatus RouteBriefingState::overallStatus() const
{
    const std::array<SectionStatus, 9> all = {metars.status, tafs.status,   windsAloft.status, sigmets.status, pireps.status,
                                              tfrs.status,   notams.status, convective.status, arrival.status};
    bool allInitial = true;
    bool anyLoading = false;
    bool anyError = false;
    for (SectionStatus s : all) {
        allInitial = allInitial && s == SectionStatus::initial;
        anyLoading = anyLoading || s == SectionStatus::loading;
        anyError = anyError || s == SectionStatus::error;
    }
    if (allInitial) {
        return SectionStatus::initial;
    }
    if (anyLoading) {
        return SectionStatus::loading;
    }
    return anyError ? SectionStatus::error : SectionStatus::loaded;
}

} // namespace qm
