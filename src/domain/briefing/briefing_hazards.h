#pragma once

#include "core/utils/lat_lng.h"
#include "domain/navigation/route_corridor.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/metar.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

enum class HazardSeverity { high, moderate, advisory };

// One review item of the advisory route briefing.
struct BriefingHazard {
    HazardSeverity severity = HazardSeverity::advisory;
    QString title;
    QString detail;
    bool operator==(const BriefingHazard&) const = default;
};

enum class TfrLateralResult { penetrates, clear, indeterminate };

struct TfrRouteAssessment {
    TfrLateralResult lateral = TfrLateralResult::indeterminate;
    // Null without a planned altitude.
    std::optional<bool> verticalConflict;
    bool notYetActive = false;
    bool expired = false;
    // Only with clear.
    std::optional<double> clearanceNm;
};

// Which hazard sources could not be loaded: each one adds a review item of its own, so that an
// empty list never reads as "nothing along the route" when the data is simply missing.
struct BriefingSourceFailures {
    bool tfrs = false;
    bool sigmets = false;
    bool pireps = false;
    bool convective = false;
    bool any() const { return tfrs || sigmets || pireps || convective; }
};

// The hazard rules of the advisory route briefing: pure functions of their inputs and the time.
class BriefingHazards {
public:
    // The review items, most severe first (equal severities in the order added). nowUtc is read
    // once by the caller.
    static std::vector<BriefingHazard> build(const std::optional<ConvectiveOutlook>& outlook, std::optional<int> plannedAltitudeFt,
                                             const std::vector<Metar>& metars, const std::vector<Pirep>& pireps,
                                             const std::vector<LatLng>& route, const std::vector<Sigmet>& sigmets,
                                             const std::vector<Tfr>& tfrs, const QDateTime& nowUtc,
                                             BriefingSourceFailures failures = {});

    static TfrRouteAssessment assessTfrRoute(std::optional<int> plannedAltitudeFt, const QDateTime& nowUtc,
                                             const std::vector<LatLng>& route, const Tfr& tfr);

    // "in 3 days", "in 5 hours", "in 90 minutes" (whole units, truncated).
    static QString relativeTime(qint64 seconds);

    // The rings of a Polygon or MultiPolygon geometry, positions [longitude, latitude]; rings of
    // fewer than three usable positions are left out. Outer rings and holes alike.
    static std::vector<std::vector<LatLng>> ringsFromGeometry(const std::optional<QJsonObject>& geometry);
    // The positions of a Point, LineString, Polygon or MultiPolygon; unusable ones left out.
    static std::vector<LatLng> coordinatesOf(const QJsonObject& geometry);
    static bool pointInRing(LatLng point, const std::vector<LatLng>& ring);
    static bool segmentsIntersect(LatLng p1, LatLng p2, LatLng p3, LatLng p4);
    // Flat local projection centred on the point; infinite for fewer than two route points.
    static double minDistanceNmToRoute(LatLng point, const std::vector<LatLng>& route);
    // The smallest distance between the route's segments and the ring's edges (0 when they meet).
    static double minDistanceNmRouteToRing(const std::vector<LatLng>& route, const std::vector<LatLng>& ring);

    // Whether an area (SIGMET, TFR or risk-area geometry) reaches the corridor's box: a vertex in
    // the box, a route point inside a ring, or an edge crossing the box. No geometry, or one
    // without usable positions, does not.
    static bool geometryTouchesCorridor(const QJsonObject& geometry, const RouteCorridor& corridor);
    // A circle of radiusNm around centre that reaches the corridor's box.
    static bool circleTouchesCorridor(LatLng centre, double radiusNm, const RouteCorridor& corridor);
};

} // namespace qm
