/*
 * Finds the ceiling of a set of forecast cloud layers.
 */
#include "domain/weather/resolved_taf_period.h"

namespace qm {

std::optional<int> ResolvedTafPeriod::lowestCeilingFt(const std::vector<CloudLayer>& clouds)
{
    std::optional<int> lowest;
    for (const CloudLayer& layer : clouds) {
        // Broken at 4000 followed by overcast at 2500 gives 2500; without a match the result stays
        // empty.
        if (layer.isCeiling() && layer.altitudeFt && (!lowest || *layer.altitudeFt < *lowest)) {
            lowest = layer.altitudeFt;
        }
    }
    return lowest;
}

} // namespace qm
