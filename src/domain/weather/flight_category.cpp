#include "domain/weather/flight_category.h"

#include <cmath>

namespace qm {

QString FlightCategory::code() const
{
    switch (m_value) {
    case vfr:
        return QStringLiteral("VFR");
    case mvfr:
        return QStringLiteral("MVFR");
    case ifr:
        return QStringLiteral("IFR");
    case lifr:
        return QStringLiteral("LIFR");
    }
    return QStringLiteral("VFR");
}

FlightCategory FlightCategory::fromString(const QString& text)
{
    const QString upper = text.toUpper();
    for (const Value value : values()) {
        if (FlightCategory(value).code() == upper) {
            return value;
        }
    }
    return vfr;
}

std::optional<FlightCategory> computeFlightCategory(std::optional<int> ceilingFt, std::optional<double> visibilityMi)
{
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
        return FlightCategory::worse(*byCeiling, *byVisibility);
    }
    return byCeiling ? byCeiling : byVisibility;
}

} // namespace qm
