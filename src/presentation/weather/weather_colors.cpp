#include "presentation/weather/weather_colors.h"

namespace qm {

QColor flightCategoryColor(FlightCategory category)
{
    switch (category) {
    case FlightCategory::vfr:
        return QColor::fromRgba(0xFF22C55E);
    case FlightCategory::mvfr:
        return QColor::fromRgba(0xFF3B82F6);
    case FlightCategory::ifr:
        return QColor::fromRgba(0xFFEF4444);
    case FlightCategory::lifr:
        return QColor::fromRgba(0xFFD946EF);
    }
    return QColor::fromRgba(0xFF22C55E);
}

QColor convectiveRiskColor(ConvectiveRisk risk)
{
    switch (risk) {
    case ConvectiveRisk::none:
        return QColor::fromRgba(0x00000000);
    case ConvectiveRisk::tstm:
        return QColor::fromRgba(0xFF90EE90);
    case ConvectiveRisk::marginal:
        return QColor::fromRgba(0xFF00FFFF);
    case ConvectiveRisk::slight:
        return QColor::fromRgba(0xFFFFFF00);
    case ConvectiveRisk::enhanced:
        return QColor::fromRgba(0xFFFFA500);
    case ConvectiveRisk::moderate:
        return QColor::fromRgba(0xFFFF0000);
    case ConvectiveRisk::high:
        return QColor::fromRgba(0xFFFF00FF);
    }
    return QColor::fromRgba(0x00000000);
}

} // namespace qm
