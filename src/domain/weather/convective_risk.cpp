#include "domain/weather/convective_risk.h"

namespace qm {

QString ConvectiveRisk::code() const
{
    switch (m_value) {
    case none:
        return QStringLiteral("NONE");
    case tstm:
        return QStringLiteral("TSTM");
    case marginal:
        return QStringLiteral("MRGL");
    case slight:
        return QStringLiteral("SLGT");
    case enhanced:
        return QStringLiteral("ENH");
    case moderate:
        return QStringLiteral("MDT");
    case high:
        return QStringLiteral("HIGH");
    }
    return QStringLiteral("NONE");
}

QString ConvectiveRisk::label() const
{
    switch (m_value) {
    case none:
        return QStringLiteral("None");
    case tstm:
        return QStringLiteral("General Thunderstorms");
    case marginal:
        return QStringLiteral("Marginal Risk");
    case slight:
        return QStringLiteral("Slight Risk");
    case enhanced:
        return QStringLiteral("Enhanced Risk");
    case moderate:
        return QStringLiteral("Moderate Risk");
    case high:
        return QStringLiteral("High Risk");
    }
    return QStringLiteral("None");
}

ConvectiveRisk ConvectiveRisk::fromString(const std::optional<QString>& text)
{
    if (!text) {
        return none;
    }
    const QString upper = text->toUpper();
    if (upper == QLatin1String("TSTM") || upper == QLatin1String("GENTSTMS") || upper == QLatin1String("GENERAL THUNDERSTORMS")) {
        return tstm;
    }
    if (upper == QLatin1String("MRGL") || upper == QLatin1String("MARGINAL")) {
        return marginal;
    }
    if (upper == QLatin1String("SLGT") || upper == QLatin1String("SLIGHT")) {
        return slight;
    }
    if (upper == QLatin1String("ENH") || upper == QLatin1String("ENHANCED")) {
        return enhanced;
    }
    if (upper == QLatin1String("MDT") || upper == QLatin1String("MODERATE")) {
        return moderate;
    }
    if (upper == QLatin1String("HIGH")) {
        return high;
    }
    return none;
}

} // namespace qm
