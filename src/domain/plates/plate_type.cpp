#include "domain/plates/plate_type.h"

#include <array>
#include <utility>

namespace qm {
namespace {

const std::array<std::pair<PlateType, const char*>, 8> kCodes = {{
    {PlateType::approach, "APPROACH"},
    {PlateType::sid, "SID"},
    {PlateType::star, "STAR"},
    {PlateType::airportDiagram, "AIRPORT_DIAGRAM"},
    {PlateType::minimums, "MINIMUMS"},
    {PlateType::hotSpots, "HOT_SPOT"},
    {PlateType::visual, "VISUAL"},
    {PlateType::other, "OTHER"},
}};

} // namespace

QString code(PlateType type)
{
    for (const auto& [member, text] : kCodes) {
        if (member == type) {
            return QString::fromLatin1(text);
        }
    }
    return QStringLiteral("OTHER");
}

PlateType PlateTypeExtension::fromCode(const QString& code)
{
    const QString upper = code.toUpper();
    if (upper == QLatin1String("TAKEOFF_MINIMUMS")) {
        return PlateType::minimums;
    }
    for (const auto& [member, text] : kCodes) {
        if (upper == QLatin1String(text)) {
            return member;
        }
    }
    return PlateType::other;
}

} // namespace qm
