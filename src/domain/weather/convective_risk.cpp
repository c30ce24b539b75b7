#include "domain/weather/convective_risk.h"

namespace qm {

ConvectiveRisk convectiveRiskFromString(const std::optional<QString>& text)
{
    if (!text) {
        return ConvectiveRisk::none;
    }
    const QString upper = text->toUpper();
    if (upper == QLatin1String("TSTM") || upper == QLatin1String("GENTSTMS") || upper == QLatin1String("GENERAL THUNDERSTORMS")) {
        return ConvectiveRisk::tstm;
    }
    if (upper == QLatin1String("MRGL") || upper == QLatin1String("MARGINAL")) {
        return ConvectiveRisk::marginal;
    }
    if (upper == QLatin1String("SLGT") || upper == QLatin1String("SLIGHT")) {
        return ConvectiveRisk::slight;
    }
    if (upper == QLatin1String("ENH") || upper == QLatin1String("ENHANCED")) {
        return ConvectiveRisk::enhanced;
    }
    if (upper == QLatin1String("MDT") || upper == QLatin1String("MODERATE")) {
        return ConvectiveRisk::moderate;
    }
    if (upper == QLatin1String("HIGH")) {
        return ConvectiveRisk::high;
    }
    return ConvectiveRisk::none;
}

} // namespace qm
