/*
 * Matches navaid type text against the stored codes after removing separators on both sides, and
 * builds the log text.
 */
#include "domain/aviation/navaid.h"

namespace qm {

NavaidType navaidTypeFromString(const std::optional<QString>& text)
{
    if (!text) {
        return NavaidType::unknown;
    }
    QString key = text->toUpper();
    key.remove(QLatin1Char('-'));
    key.remove(QLatin1Char(' '));
    // The stored texts with their separators removed are exactly the accepted keys.
    for (NavaidType type : {NavaidType::vor, NavaidType::vorDme, NavaidType::vortac, NavaidType::tacan, NavaidType::ndb,
                            NavaidType::ndbDme, NavaidType::dme}) {
        // "vor dme" and the stored "VOR-DME" both become "VORDME" and so match. A new type must
        // also be added to the loop's list, or its text reads as unknown.
        if (key == storedText(type).remove(QLatin1Char('-'))) {
            return type;
        }
    }
    return NavaidType::unknown;
}

QString Navaid::toString() const
{
    return QStringLiteral("Navaid(%1: %2 - %3)").arg(id, name, enumName(type));
}

} // namespace qm
