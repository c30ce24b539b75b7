/*
 * Reads stored category text leniently and gives a fix its distance and log text.
 */
#include "domain/aviation/fix.h"

#include "domain/common/geodesy.h"

namespace qm {

FixCategory fixCategoryFromString(const std::optional<QString>& text)
{
    if (!text) {
        return FixCategory::unknown;
    }
    // The stored codes are upper case, so "enroute" matches only after this conversion.
    return enumFromStored<FixCategory>(text->toUpper()).value_or(FixCategory::unknown);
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
