#include "domain/aviation/airport.h"

#include "domain/common/geodesy.h"
#include "domain/common/value_hash.h"

namespace qm {

double Airport::distanceFrom(LatLng position) const
{
    return Geodesy::distanceNm(location, position);
}

double Airport::bearingFrom(LatLng position) const
{
    return Geodesy::initialBearing(position, location);
}

QString Airport::toString() const
{
    return QStringLiteral("Airport(%1: %2)").arg(id, name);
}

bool Airport::operator==(const Airport& other) const
{
    return identity() == other.identity();
}

std::size_t Airport::hash(std::size_t seed) const
{
    return ValueHash::ofTuple(seed, identity());
}

} // namespace qm
