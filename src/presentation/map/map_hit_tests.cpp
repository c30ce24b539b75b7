#include "presentation/map/map_hit_tests.h"

#include "domain/common/geo_json_geometry.h"
#include "domain/common/geodesy.h"

#include <algorithm>

namespace qm {

bool MapHitTests::isTfrActive(const Tfr& tfr, const QDateTime& nowUtc)
{
    return nowUtc > tfr.effectiveDate && nowUtc < tfr.expireDate;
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

const Tfr* MapHitTests::findTfrAtPoint(const std::vector<Tfr>& tfrs, LatLng point, const QDateTime& nowUtc)
{
    std::vector<const Tfr*> sorted;
    sorted.reserve(tfrs.size());
    for (const Tfr& tfr : tfrs) {
        sorted.push_back(&tfr);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&nowUtc](const Tfr* a, const Tfr* b) {
        const bool activeA = isTfrActive(*a, nowUtc);
        const bool activeB = isTfrActive(*b, nowUtc);
        if (activeA != activeB) {
            return activeA;
        }
        return a->effectiveDate < b->effectiveDate;
    });
    for (const Tfr* tfr : sorted) {
        if (tfr->geometry && isPointInTfrGeometry(point, *tfr->geometry)) {
            return tfr;
        }
        if (isPointInTfrRadius(point, *tfr)) {
            return tfr;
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

bool MapHitTests::isSigmetValid(const Sigmet& sigmet, const QDateTime& nowUtc)
{
    return nowUtc >= sigmet.validFrom && nowUtc <= sigmet.validTo;
}

std::vector<const Sigmet*> MapHitTests::findSigmetsAtPoint(const std::vector<Sigmet>& sigmets, LatLng point, const QDateTime& nowUtc)
{
    std::vector<const Sigmet*> hits;
    for (const Sigmet& sigmet : sigmets) {
        if (!sigmet.geometry) {
            continue;
        }
        if (!isSurfaceBasedHazard(sigmet.hazard) && !sigmet.altitudeLowFt && !sigmet.altitudeHighFt) {
            continue;
        }
        if (GeoJsonGeometry::outerRingContains(*sigmet.geometry, point)) {
            hits.push_back(&sigmet);
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [&nowUtc](const Sigmet* a, const Sigmet* b) {
        if (a->isSigmet() != b->isSigmet()) {
            return a->isSigmet();
        }
        const bool validA = isSigmetValid(*a, nowUtc);
        const bool validB = isSigmetValid(*b, nowUtc);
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

const Airspace* MapHitTests::findAirspaceAtPoint(const std::vector<Airspace>& airspaces, LatLng point)
{
    // Walking the priorities in order gives the same answer as a stable sort by priority,
    // without sorting thousands of records on every tap.
    const Airspace* best = nullptr;
    int bestPriority = 7;
    for (const Airspace& airspace : airspaces) {
        const int priority = airspacePriority(airspace.airspaceClass);
        if (priority >= bestPriority || !airspace.geometry) {
            continue;
        }
        if (GeoJsonGeometry::outerRingContains(*airspace.geometry, point)) {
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
