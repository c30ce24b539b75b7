#include "domain/terrain/altitude_band.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Far beyond any flight level, and well inside int after rounding.
constexpr double kAltitudeLimitFt = 1.0e6;

} // namespace

AltitudeBand AltitudeBand::fromAltitude(std::optional<double> altitudeFt)
{
    if (!altitudeFt || !std::isfinite(*altitudeFt)) {
        return {};
    }
    const double clamped = std::clamp(*altitudeFt, -kAltitudeLimitFt, kAltitudeLimitFt);
    return {static_cast<int>(std::round(clamped / 500.0)) * 500};
}

QString AltitudeBand::toString() const
{
    return QStringLiteral("AltitudeBand(%1)").arg(altitudeFt ? QString::number(*altitudeFt) : QStringLiteral("null"));
}

} // namespace qm
