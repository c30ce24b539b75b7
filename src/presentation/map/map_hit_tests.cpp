#include "presentation/map/map_hit_tests.h"

#include "domain/common/geo_json_geometry.h"
#include "domain/common/geodesy.h"

#include <algorithm>

namespace qm {

namespace {

bool hitShapesUsable(const MapHitTests::Shapes* shapes, std::size_t size)
{
    return shapes && shapes->size() == size;
}

} // namespace

MapHitTests::Shapes MapHitTests::tfrShapes(const std::vector<Tfr>& tfrs)
{
    Shapes shapes;
    shapes.reserve(tfrs.size());
    for (const Tfr& tfr : tfrs) {
        shapes.push_back(tfr.geometry ? GeoJsonGeometry::outerRings(*tfr.geometry, true) : std::vector<GeoJsonGeometry::OuterRing>{});
    }
    return shapes;
}

MapHitTests::Shapes MapHitTests::sigmetShapes(const std::vector<Sigmet>& sigmets)
{
    Shapes shapes;
    shapes.reserve(sigmets.size());
    for (const Sigmet& sigmet : sigmets) {
        shapes.push_back(sigmet.geometry ? GeoJsonGeometry::outerRings(*sigmet.geometry) : std::vector<GeoJsonGeometry::OuterRing>{});
    }
    return shapes;
}

MapHitTests::Shapes MapHitTests::airspaceShapes(const std::vector<Airspace>& airspaces)
{
    Shapes shapes;
    shapes.reserve(airspaces.size());
    for (const Airspace& airspace : airspaces) {
        shapes.push_back(airspace.geometry ? GeoJsonGeometry::outerRings(*airspace.geometry) : std::vector<GeoJsonGeometry::OuterRing>{});
    }
    return shapes;
}

bool MapHitTests::isPointInTfrGeometry(LatLng point, const QJsonObject& geometry)
{
    return GeoJsonGeometry::outerRingContains(geometry, point, true);
}

bool MapHitTests::isPointInTfrRadius(LatLng point, const Tfr& tfr)
{
    if (!tfr.radiusNm || !tfr.centerLat || !tfr.centerLon) {
        return false;
    }
    const int meters = Geodesy::distanceMeters(point, {*tfr.centerLat, *tfr.centerLon});
    return meters <= *tfr.radiusNm * 1852.0;
}

const Tfr* MapHitTests::findTfrAtPoint(const std::vector<Tfr>& tfrs, LatLng point, const QDateTime& nowUtc, const Shapes* shapes)
{
    const bool parsed = hitShapesUsable(shapes, tfrs.size());
    std::vector<std::size_t> order(tfrs.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&tfrs, &nowUtc](std::size_t ia, std::size_t ib) {
        const Tfr& a = tfrs[ia];
        const Tfr& b = tfrs[ib];
        const bool activeA = a.isActive(nowUtc);
        const bool activeB = b.isActive(nowUtc);
        if (activeA != activeB) {
            return activeA;
        }
        return a.effectiveDate < b.effectiveDate;
    });
    for (const std::size_t i : order) {
        const Tfr& tfr = tfrs[i];
        if (tfr.geometry) {
            const bool inside = parsed ? GeoJsonGeometry::outerRingsContain((*shapes)[i], point) : isPointInTfrGeometry(point, *tfr.geometry);
            if (inside) {
                return &tfr;
            }
        }
        if (isPointInTfrRadius(point, tfr)) {
            return &tfr;
        }
    }
    return nullptr;
}

bool MapHitTests::isSurfaceBasedHazard(const QString& hazard)
{
    const QString upper = hazard.toUpper();
    return upper.contains(QLatin1String("IFR")) || upper.contains(QLatin1String("SFC_WND")) ||
           upper.contains(QLatin1String("LLWS")) || upper.contains(QLatin1String("VIS"));
}

std::vector<const Sigmet*> MapHitTests::findSigmetsAtPoint(const std::vector<Sigmet>& sigmets, LatLng point, const QDateTime& nowUtc,
    const Shapes* shapes)
{
    const bool parsed = hitShapesUsable(shapes, sigmets.size());
    std::vector<const Sigmet*> hits;
    for (std::size_t i = 0; i < sigmets.size(); ++i) {
        const Sigmet& sigmet = sigmets[i];
        if (!sigmet.geometry) {
            continue;
        }
        if (!isSurfaceBasedHazard(sigmet.hazard) && !sigmet.altitudeLowFt && !sigmet.altitudeHighFt) {
            continue;
        }
        if (parsed ? GeoJsonGeometry::outerRingsContain((*shapes)[i], point) : GeoJsonGeometry::outerRingContains(*sigmet.geometry, point)) {
            hits.push_back(&sigmet);
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [&nowUtc](const Sigmet* a, const Sigmet* b) {
        if (a->isSigmet() != b->isSigmet()) {
            return a->isSigmet();
        }
        const bool validA = a->isValid(nowUtc);
        const bool validB = b->isValid(nowUtc);
        return validA && !validB;
    });
    return hits;
}

int MapHitTests::airspacePriority(AirspaceClass airspaceClass)
{
    switch (airspaceClass) {
    case AirspaceClass::prohibited:
    case AirspaceClass::restricted:
        return 0;
    case AirspaceClass::classB:
        return 1;
    case AirspaceClass::moa:
        return 2;
    case AirspaceClass::classC:
        return 3;
    case AirspaceClass::classD:
        return 4;
    case AirspaceClass::other:
        return 6;
    default:
        return 5;
    }
}

const Airspace* MapHitTests::findAirspaceAtPoint(const std::vector<Airspace>& airspaces, LatLng point, const Shapes* shapes)
{
    const bool parsed = hitShapesUsable(shapes, airspaces.size());
    // Walking the priorities in order gives the same answer as a stable sort by priority,
    // without sorting thousands of records on every tap.
    const Airspace* best = nullptr;
    int bestPriority = 7;
    for (std::size_t i = 0; i < airspaces.size(); ++i) {
        const Airspace& airspace = airspaces[i];
        const int priority = airspacePriority(airspace.airspaceClass);
        if (priority >= bestPriority || !airspace.geometry) {
            continue;
        }
        if (parsed ? GeoJsonGeometry::outerRingsContain((*shapes)[i], point) : GeoJsonGeometry::outerRingContains(*airspace.geometry, point)) {
            best = &airspace;
            bestPriority = priority;
            if (priority == 0) {
                break;
            }
        }
    }
    return best;
}

const ConvectiveRiskArea* MapHitTests::findRiskAreaAtPoint(const ConvectiveOutlook& outlook, LatLng point)
{
    const ConvectiveRiskArea* best = nullptr;
    for (const ConvectiveRiskArea& area : outlook.riskAreas) {
        if (best && area.risk <= best->risk) {
            continue;
        }
        if (GeoJsonGeometry::outerRingContains(area.geometry, point)) {
            best = &area;
        }
    }
    return best;
}

} // namespace qm
