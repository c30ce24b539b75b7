#include "domain/aviation/fix.h"

#include "domain/common/geodesy.h"

namespace qm {

QString code(FixCategory category)
{
    switch (category) {
    case FixCategory::enroute: return QStringLiteral("ENROUTE");
    case FixCategory::terminal: return QStringLiteral("TERMINAL");
    case FixCategory::rnav: return QStringLiteral("RNAV");
    case FixCategory::unknown: break;
    }
    return QStringLiteral("UNKNOWN");
}

QString label(FixCategory category)
{
    switch (category) {
    case FixCategory::enroute: return QStringLiteral("Enroute");
    case FixCategory::terminal: return QStringLiteral("Terminal");
    case FixCategory::rnav: return QStringLiteral("RNAV");
    case FixCategory::unknown: break;
    }
    return QStringLiteral("Unknown");
}

FixCategory fixCategoryFromString(const std::optional<QString>& text)
{
    if (!text) {
        return FixCategory::unknown;
    }
    const QString upper = text->toUpper();
    for (FixCategory category : {FixCategory::enroute, FixCategory::terminal, FixCategory::rnav}) {
        if (upper == code(category)) {
            return category;
        }
    }
    return FixCategory::unknown;
}

double Fix::distanceFrom(LatLng position) const
{
    return Geodesy::distanceNm(location, position);
}

QString Fix::toString() const
{
    return QStringLiteral("Fix(%1: %2)").arg(id, name);
}

} // namespace qm
