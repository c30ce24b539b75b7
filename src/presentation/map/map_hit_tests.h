#pragma once

#include "core/utils/lat_lng.h"
#include "domain/common/geo_json_geometry.h"
#include "domain/aviation/airspace.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace qm {

// What a tap on open map ground hits among the drawn shapes. Each finder tests every record
// with the plain ray cast of the outer ring (no index); sorting works on pointers, so the
// holders' lists are never copied or reordered.
class MapHitTests {
public:
    // The outer rings of every record of a list, read once per list (record by record, in list
    // order), so a tap does not decode JSON; the finders answer the same with or without them.
    using Shapes = std::vector<std::vector<GeoJsonGeometry::OuterRing>>;
    static Shapes tfrShapes(const std::vector<Tfr>& tfrs);
    static Shapes sigmetShapes(const std::vector<Sigmet>& sigmets);
    static Shapes airspaceShapes(const std::vector<Airspace>& airspaces);

    // TFRs: active ones first, then by effective time; geometry first, then the circle.
    static const Tfr* findTfrAtPoint(const std::vector<Tfr>& tfrs, LatLng point, const QDateTime& nowUtc, const Shapes* shapes = nullptr);
    static bool isPointInTfrGeometry(LatLng point, const QJsonObject& geometry);
    // On the circle counts as inside (Vincenty, whole metres, against radius x 1852).
    static bool isPointInTfrRadius(LatLng point, const Tfr& tfr);

    // Every drawn SIGMET or AIRMET holding the point: SIGMETs first, valid ones first within
    // each kind, list order otherwise. Only what the SIGMET layer draws can be hit.
    static std::vector<const Sigmet*> findSigmetsAtPoint(const std::vector<Sigmet>& sigmets, LatLng point, const QDateTime& nowUtc,
        const Shapes* shapes = nullptr);
    static bool isSurfaceBasedHazard(const QString& hazard);

    // The airspace of best priority (restricted and prohibited, class B, MOA, C, D, E, other).
    static const Airspace* findAirspaceAtPoint(const std::vector<Airspace>& airspaces, LatLng point, const Shapes* shapes = nullptr);
    static int airspacePriority(AirspaceClass airspaceClass);

    // The most severe risk area holding the point.
    static const ConvectiveRiskArea* findRiskAreaAtPoint(const ConvectiveOutlook& outlook, LatLng point);
};

} // namespace qm
