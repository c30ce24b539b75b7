#include "domain/aviation/navaid.h"

namespace qm {

QString jsonText(NavaidType type)
{
    switch (type) {
    case NavaidType::vor: return QStringLiteral("VOR");
    case NavaidType::vorDme: return QStringLiteral("VOR-DME");
    case NavaidType::vortac: return QStringLiteral("VORTAC");
    case NavaidType::tacan: return QStringLiteral("TACAN");
    case NavaidType::ndb: return QStringLiteral("NDB");
    case NavaidType::ndbDme: return QStringLiteral("NDB-DME");
    case NavaidType::dme: return QStringLiteral("DME");
    case NavaidType::unknown: break;
    }
    return QStringLiteral("UNKNOWN");
}

NavaidType navaidTypeFromString(const std::optional<QString>& text)
{
    if (!text) {
        return NavaidType::unknown;
    }
    QString key = text->toUpper();
    key.remove(QLatin1Char('-'));
    key.remove(QLatin1Char(' '));
    // The JSON texts with their separators removed are exactly the accepted keys.
    for (NavaidType type : {NavaidType::vor, NavaidType::vorDme, NavaidType::vortac, NavaidType::tacan, NavaidType::ndb,
                            NavaidType::ndbDme, NavaidType::dme}) {
        if (key == QString(jsonText(type)).remove(QLatin1Char('-'))) {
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
