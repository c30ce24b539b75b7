/*
 * Maps outlook risk text to a severity level, and a level to advice for pilots. Absent and
 * unrecognised text both become the lowest level, so reading a risk reports no error.
 */
#include "domain/weather/convective_risk.h"

namespace qm {

ConvectiveRisk convectiveRiskFromString(const std::optional<QString>& text)
{
    if (!text) {
        return ConvectiveRisk::none;
    }
    // Upper-casing makes "slight" and "Slight" match alike. The whole text must match, so
    // surrounding blanks or an added word, as in "Slight Risk", give none.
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
    // "NONE" has no branch of its own and ends here with the unknown texts.
    return ConvectiveRisk::none;
}

QString convectiveRiskAdvice(ConvectiveRisk risk)
{
    // There is no default case, so compilers that warn about unhandled enumerators can point out a
    // newly added level.
    switch (risk) {
    case ConvectiveRisk::none:
        return QStringLiteral("No significant convective activity expected.");
    case ConvectiveRisk::tstm:
        return QStringLiteral("Scattered thunderstorms possible. Standard convective avoidance applies.");
    case ConvectiveRisk::marginal:
        return QStringLiteral("Isolated severe storms possible. Monitor conditions and have alternates planned.");
    case ConvectiveRisk::slight:
        return QStringLiteral("Scattered severe storms likely. Significant deviations may be required.");
    case ConvectiveRisk::enhanced:
        return QStringLiteral("Numerous severe storms expected. Consider delaying or rerouting flight.");
    case ConvectiveRisk::moderate:
        return QStringLiteral("Widespread severe weather likely. VFR flight not recommended. IFR requires careful planning.");
    case ConvectiveRisk::high:
        return QStringLiteral("Major severe weather outbreak expected. Flight through area not recommended.");
    }
    // Reached only by a value outside the enumerators, which gets an empty string.
    return {};
}

} // namespace qm
