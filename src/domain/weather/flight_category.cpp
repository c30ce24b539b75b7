/*
 * Reads a flight category from text and works one out from ceiling and visibility.
 */
#include "domain/weather/flight_category.h"

#include <cmath>

namespace qm {

FlightCategory flightCategoryFromString(const QString& text)
{
    return enumFromStored<FlightCategory>(text.toUpper()).value_or(FlightCategory::vfr);
}

std::optional<FlightCategory> computeFlightCategory(std::optional<int> ceilingFt, std::optional<double> visibilityMi)
{
    // Without this a NaN would fail each comparison below and come out as VFR.
    if (visibilityMi && !std::isfinite(*visibilityMi)) {
        visibilityMi.reset();
    }
    std::optional<FlightCategory> byCeiling;
    if (ceilingFt) {
        const int c = *ceilingFt;
        byCeiling = c < 500 ? FlightCategory::lifr : c < 1000 ? FlightCategory::ifr : c <= 3000 ? FlightCategory::mvfr : FlightCategory::vfr;
    }
    std::optional<FlightCategory> byVisibility;
    if (visibilityMi) {
        const double v = *visibilityMi;
        byVisibility = v < 1.0 ? FlightCategory::lifr : v < 3.0 ? FlightCategory::ifr : v <= 5.0 ? FlightCategory::mvfr : FlightCategory::vfr;
    }
    if (byCeiling && byVisibility) {
        // A ceiling of 800 ft gives IFR and 4 miles gives MVFR, so the result is IFR.
        return worseFlightCategory(*byCeiling, *byVisibility);
    }
    // At most one is known here; with neither, the empty byVisibility is returned.
    return byCeiling ? byCeiling : byVisibility;
}

} // namespace qm
