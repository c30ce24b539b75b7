#include "presentation/tfr/tfr_type_style.h"

namespace qm {

QColor TfrTypeStyle::color(TfrType type)
{
    switch (type) {
    case TfrType::disaster: return QColor::fromRgba(0xFFFFD700);
    case TfrType::nationalSecurity: return QColor::fromRgba(0xFFFF4500);
    case TfrType::presidential: return QColor::fromRgba(0xFFFF0000);
    case TfrType::spaceOperations: return QColor::fromRgba(0xFF9400D3);
    case TfrType::specialEvents: return QColor::fromRgba(0xFFFF8C00);
    case TfrType::security: return QColor::fromRgba(0xFFFF4500);
    case TfrType::unknown: break;
    }
    return QColor::fromRgba(0xFFDC143C);
}

QString TfrTypeStyle::icon(TfrType type)
{
    switch (type) {
    case TfrType::disaster: return QStringLiteral("warning");
    case TfrType::nationalSecurity: return QStringLiteral("shield");
    case TfrType::presidential: return QStringLiteral("security");
    case TfrType::spaceOperations: return QStringLiteral("rocket_launch");
    case TfrType::specialEvents: return QStringLiteral("stadium");
    case TfrType::security: return QStringLiteral("shield");
    case TfrType::unknown: break;
    }
    return QStringLiteral("do_not_disturb_on");
}

QString TfrTypeStyle::note(TfrType type)
{
    switch (type) {
    case TfrType::disaster:
        return QStringLiteral("Disaster/Hazard TFR - Active emergency operations. Flight may interfere with rescue efforts.");
    case TfrType::nationalSecurity:
        return QStringLiteral("National Security TFR - Flight prohibited. Contact ATC for transit authorization if available.");
    case TfrType::presidential:
        return QStringLiteral("Presidential TFR - Flight prohibited. Violation may result in interception by military aircraft.");
    case TfrType::spaceOperations:
        return QStringLiteral("Space Operations TFR - Restricted during launch/recovery windows. Check times carefully.");
    case TfrType::specialEvents:
        return QStringLiteral("Special Event TFR - Typically stadium or VIP event. Usually 3nm radius, surface to 3000ft AGL.");
    case TfrType::security:
        return QStringLiteral("Security TFR - Restricted airspace. Check NOTAM for specific requirements.");
    case TfrType::unknown: break;
    }
    return QStringLiteral("Check NOTAM text for specific restrictions and requirements.");
}

} // namespace qm
