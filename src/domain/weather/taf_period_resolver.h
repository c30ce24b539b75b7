#pragma once

#include "domain/weather/resolved_taf_period.h"
#include "domain/weather/taf.h"

#include <vector>

namespace qm {

// The conditions in force during each change group of a TAF, one period per group in order.
//
// The base is the forecast in force, empty at first. The first group becomes the base whatever
// its indicator. A later TEMPO group, or one with a probability above 0, is an overlay: merged
// over the base for its own period, leaving the base unchanged. A group without an indicator or
// with one beginning "FM" replaces the base outright (values it lacks stay absent). Any other
// group (BECMG) is merged over the base and becomes the new base.
//
// Merging takes the group's wind (direction, speed and gust together) when it has a speed, its
// visibility when it has one, its clouds when it has any, and its weather when it has any ("NSW"
// clears the weather); the rest comes from the base.
std::vector<ResolvedTafPeriod> resolveTafPeriods(const Taf& taf);

} // namespace qm
