#pragma once

#include <QString>

namespace qm {

// What the map's METAR markers show.
enum class MetarOverlayType { flightCategories, ceilings, visibility, temperature, dewPointSpread };

inline QString label(MetarOverlayType type)
{
    switch (type) {
    case MetarOverlayType::flightCategories: return QStringLiteral("Flt Cat");
    case MetarOverlayType::ceilings: return QStringLiteral("Ceiling");
    case MetarOverlayType::visibility: return QStringLiteral("Vis");
    case MetarOverlayType::temperature: return QStringLiteral("Temp");
    case MetarOverlayType::dewPointSpread: return QStringLiteral("Td Spread");
    }
    return {};
}

} // namespace qm
