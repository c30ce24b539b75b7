/*
 * Turns TFRs, weather reports and a planned route into the sorted list of review items for a route
 * briefing. build has assessTfrRoute place the route against a TFR, then adds items for METARs,
 * SIGMETs, PIREPs, the convective outlook and sources that failed to load. Beneath that, JSON
 * geometry is parsed into rings of positions, and flat-plane tests for crossing, containment and
 * distance run on them. The two corridor tests stand apart from build and work against the
 * corridor's bounding box. No state is kept between calls, so the functions need no particular
 * order.
 */
#include "domain/briefing/briefing_hazards.h"

#include "domain/common/enum_names.h"
#include "domain/weather/convective_risk.h"
#include "domain/weather/flight_category.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qm {

namespace {

// Accepts a JSON number or a string holding one, so " 39.5 " gives 39.5. Any other kind of value,
// including a missing one, gives nullopt, which makes hazardPosition reject the whole position.
std::optional<double> hazardNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            return d;
        }
    }
    return std::nullopt;
}

// [longitude, latitude, ...] to a position; none when unusable.
std::optional<LatLng> hazardPosition(const QJsonValue& value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray a = value.toArray();
    if (a.size() < 2) {
        return std::nullopt;
    }
    const std::optional<double> lon = hazardNumber(a.at(0));
    const std::optional<double> lat = hazardNumber(a.at(1));
    if (!lon || !lat) {
        return std::nullopt;
    }
    // The order flips here: the JSON gives longitude first, LatLng takes latitude first. [-104.7,
    // 39.9] becomes latitude 39.9, longitude -104.7. Values after the second are ignored.
    return LatLng{*lat, *lon};
}

// Skips unusable entries instead of failing the list, so the neighbours of a dropped position
// become joined by a direct edge. A value that is not an array gives an empty list.
std::vector<LatLng> hazardPositions(const QJsonValue& list)
{
    std::vector<LatLng> out;
    if (!list.isArray()) {
        return out;
    }
    for (const QJsonValue& v : list.toArray()) {
        if (std::optional<LatLng> p = hazardPosition(v)) {
            out.push_back(*p);
        }
    }
    return out;
}

// The limits are inclusive: a point exactly on the box's edge counts as inside.
bool hazardInBox(LatLng p, const LatLngBounds& box)
{
    return p.latitude >= box.south && p.latitude <= box.north && p.longitude >= box.west && p.longitude <= box.east;
}

// Liang–Barsky clipping of the segment against the box: true when any part of it lies inside.
bool hazardSegmentMeetsBox(LatLng a, LatLng b, const LatLngBounds& box)
{
    // t runs from 0 at a to 1 at b, and [t0, t1] is the stretch still inside the sides tested so
    // far. For a box from longitude -105 to -104 and a level segment from -106 to -103 at a
    // latitude within it, west raises t0 to 1/3 and east lowers t1 to 2/3, so the segment meets
    // the box.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = b.longitude - a.longitude;
    const double dy = b.latitude - a.latitude;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.longitude - box.west, box.east - a.longitude, a.latitude - box.south, box.north - a.latitude};
    for (int i = 0; i < 4; ++i) {
        // Zero means the segment runs parallel to this side: it is either wholly beyond it (q
        // negative) or not limited by it. Skipping also avoids dividing by zero, and a segment of
        // zero length ends up tested as a single point.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p means the segment is heading inward across this side, so r is an entry and
        // can only raise t0; a positive p is an exit and can only lower t1. Once t0 passes t1
        // nothing is left inside.
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

// The latitude and longitude extent of a set of points, used to rule out route points and segments
// cheaply before the exact ring tests.
struct HazardBox {
    double south = 0, west = 0, north = 0, east = 0;
    static HazardBox of(const std::vector<LatLng>& points)
    {
        // Starts from the first point, so the list must not be empty. The callers pass rings of at
        // least two positions.
        HazardBox b{points.front().latitude, points.front().longitude, points.front().latitude, points.front().longitude};
        for (const LatLng& p : points) {
            b.south = std::min(b.south, p.latitude);
            b.north = std::max(b.north, p.latitude);
            b.west = std::min(b.west, p.longitude);
            b.east = std::max(b.east, p.longitude);
        }
        return b;
    }
    bool contains(const LatLng& p) const { return p.latitude >= south && p.latitude <= north && p.longitude >= west && p.longitude <= east; }
    // Compares extents only. False proves the segment misses the box, but true does not prove a
    // hit: a slanting segment can pass a corner and still overlap on both axes, so the exact edge
    // test must follow.
    bool overlapsSegment(const LatLng& a, const LatLng& b) const
    {
        return std::max(a.latitude, b.latitude) >= south && std::min(a.latitude, b.latitude) <= north &&
               std::max(a.longitude, b.longitude) >= west && std::min(a.longitude, b.longitude) <= east;
    }
};

// Tests route points inside the ring first, then route segments against ring edges. Both are
// needed: a route lying wholly inside crosses no edge, and a leg can cut across the ring with both
// its ends outside.
bool hazardRouteIntersectsRing(const std::vector<LatLng>& route, const std::vector<LatLng>& ring)
{
    // Only what lies within the ring's extent can be inside it or cross its edges.
    const HazardBox box = HazardBox::of(ring);
    for (const LatLng& p : route) {
        if (box.contains(p) && BriefingHazards::pointInRing(p, ring)) {
            return true;
        }
    }
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        if (!box.overlapsSegment(route[i], route[i + 1])) {
            continue;
        }
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const LatLng& from = ring[k];
            // The modulo joins the last position back to the first. If the ring already repeats
            // its first position at the end, this edge has zero length and segmentsIntersect
            // returns false for it.
            const LatLng& to = ring[(k + 1) % ring.size()];
            if (BriefingHazards::segmentsIntersect(route[i], route[i + 1], from, to)) {
                return true;
            }
        }
    }
    return false;
}

// Distance from the point to a chain of segments, on the flat projection centred on the point.
double hazardDistanceToChain(LatLng point, const std::vector<LatLng>& chain, bool closed)
{
    // A degree of latitude is taken as 60 nm, and a degree of longitude shrinks by the cosine of
    // the latitude: at 60 degrees north one degree east is about 30 nm. The point itself becomes
    // the origin of the frame.
    const double cosLat = std::cos(point.latitude * std::numbers::pi / 180.0);
    const auto project = [&](const LatLng& p) {
        return std::pair<double, double>{(p.longitude - point.longitude) * 60.0 * cosLat, (p.latitude - point.latitude) * 60.0};
    };
    double best = std::numeric_limits<double>::infinity();
    const std::size_t n = chain.size();
    if (n < 2) {
        // A chain of fewer than two points has no segment, so the distance stays infinite and
        // callers comparing it with a radius see it as out of reach.
        return best;
    }
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const auto [ax, ay] = project(chain[i]);
        const auto [bx, by] = project(chain[(i + 1) % n]);
        const double dx = bx - ax;
        const double dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        // t is where the perpendicular from the origin meets the segment's line, with 0 at its
        // start and 1 at its end. The clamp below moves it to the nearer end when it falls
        // outside; a zero-length segment uses its start.
        double t = len2 == 0.0 ? 0.0 : -(ax * dx + ay * dy) / len2;
        t = std::clamp(t, 0.0, 1.0);
        const double x = ax + t * dx;
        const double y = ay + t * dy;
        best = std::min(best, std::sqrt(x * x + y * y));
    }
    return best;
}

QString hazardRiskLabel(ConvectiveRisk risk) { return enumLabel(risk); }

} // namespace

// A larger unit takes over only from two of it upwards, so "1 days" and "1 hours" do not occur:
// 7199 seconds gives "in 119 minutes", 7200 gives "in 2 hours", and 172800 gives "in 2 days".
QString BriefingHazards::relativeTime(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    if (days >= 2) {
        return QStringLiteral("in %1 days").arg(days);
    }
    const qint64 hours = seconds / 3600;
    if (hours >= 2) {
        return QStringLiteral("in %1 hours").arg(hours);
    }
    return QStringLiteral("in %1 minutes").arg(seconds / 60);
}

std::vector<std::vector<LatLng>> BriefingHazards::ringsFromGeometry(const std::optional<QJsonObject>& geometry)
{
    std::vector<std::vector<LatLng>> rings;
    if (!geometry) {
        return rings;
    }
    const QString type = geometry->value(QLatin1String("type")).toString();
    const QJsonValue coordinates = geometry->value(QLatin1String("coordinates"));
    if (!coordinates.isArray()) {
        return rings;
    }
    // Takes one polygon, an array of rings. MultiPolygon nests one level deeper, so it calls this
    // once per polygon, and the rings of different polygons end up side by side in one list.
    const auto addRings = [&rings](const QJsonValue& polygon) {
        if (!polygon.isArray()) {
            return;
        }
        for (const QJsonValue& ring : polygon.toArray()) {
            std::vector<LatLng> points = hazardPositions(ring);
            // Fewer than three positions enclose no area. The count is taken after unusable
            // positions were dropped, so a ring listed with four can still fall out here.
            if (points.size() >= 3) {
                rings.push_back(std::move(points));
            }
        }
    };
    if (type == QLatin1String("Polygon")) {
        addRings(coordinates);
    } else if (type == QLatin1String("MultiPolygon")) {
        for (const QJsonValue& polygon : coordinates.toArray()) {
            addRings(polygon);
        }
    }
    return rings;
}

std::vector<LatLng> BriefingHazards::coordinatesOf(const QJsonObject& geometry)
{
    std::vector<LatLng> out;
    const QString type = geometry.value(QLatin1String("type")).toString();
    const QJsonValue coordinates = geometry.value(QLatin1String("coordinates"));
    if (type.isEmpty() || coordinates.isUndefined() || coordinates.isNull()) {
        return out;
    }
    if (type == QLatin1String("Point")) {
        if (std::optional<LatLng> p = hazardPosition(coordinates)) {
            out.push_back(*p);
        }
    } else if (type == QLatin1String("LineString")) {
        out = hazardPositions(coordinates);
    } else if (type == QLatin1String("Polygon") || type == QLatin1String("MultiPolygon")) {
        for (const std::vector<LatLng>& ring : ringsFromGeometry(geometry)) {
            // Flattens the rings into one list, which loses where one ends and the next begins.
            // That suits vertex tests; code that needs edges must use ringsFromGeometry.
            out.insert(out.end(), ring.begin(), ring.end());
        }
    }
    return out;
}

// Casts a ray from the point towards greater longitude and flips inside at each edge it crosses.
// For a square from 0 to 2 on both axes, the point (1, 1) crosses only the edge at longitude 2 and
// is inside; the point at latitude 1, longitude -1 crosses two and is outside. An empty ring gives
// false.
bool BriefingHazards::pointInRing(LatLng point, const std::vector<LatLng>& ring)
{
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const LatLng& a = ring[i];
        const LatLng& b = ring[j];
        // Strict comparison on both ends counts a vertex shared by two edges for one side only, so
        // a ray through it is not miscounted. It also skips edges of constant latitude, which
        // would make the division below divide by zero.
        if ((point.latitude < a.latitude) != (point.latitude < b.latitude)) {
            const double lonAt = a.longitude + (b.longitude - a.longitude) * (point.latitude - a.latitude) / (b.latitude - a.latitude);
            if (point.longitude < lonAt) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// The segments cross when p1 and p2 lie on different sides of the line through p3 and p4, and p3
// and p4 on different sides of the line through p1 and p2. An orientation of exactly zero counts
// with the negative side, so segments lying along one line give false.
bool BriefingHazards::segmentsIntersect(LatLng p1, LatLng p2, LatLng p3, LatLng p4)
{
    const auto orient = [](const LatLng& o, const LatLng& a, const LatLng& b) {
        return (a.latitude - o.latitude) * (b.longitude - o.longitude) - (a.longitude - o.longitude) * (b.latitude - o.latitude);
    };
    return ((orient(p3, p1, p4) > 0) != (orient(p3, p2, p4) > 0)) && ((orient(p1, p3, p2) > 0) != (orient(p1, p4, p2) > 0));
}

double BriefingHazards::minDistanceNmToRoute(LatLng point, const std::vector<LatLng>& route)
{
    // The chain is left open: there is no leg from the last route point back to the first.
    return hazardDistanceToChain(point, route, false);
}

double BriefingHazards::minDistanceNmRouteToRing(const std::vector<LatLng>& route, const std::vector<LatLng>& ring)
{
    if (route.size() < 2 || ring.size() < 2) {
        return std::numeric_limits<double>::infinity();
    }
    // This must come first, because the end-point distances used below are the true minimum only
    // for segments that do not cross. It also covers a route lying wholly inside the ring, which
    // would otherwise get its distance to the edge.
    if (hazardRouteIntersectsRing(route, ring)) {
        return 0.0;
    }
    // One flat frame in nautical miles around the ring (its extent is a few miles, so the scale
    // varies by far less than the figures are rounded to).
    const HazardBox box = HazardBox::of(ring);
    const double midLat = (box.south + box.north) / 2.0;
    const double midLon = (box.west + box.east) / 2.0;
    const double cosLat = std::cos(midLat * std::numbers::pi / 180.0);
    struct P {
        double x, y;
    };
    const auto project = [&](const LatLng& p) { return P{(p.longitude - midLon) * 60.0 * cosLat, (p.latitude - midLat) * 60.0}; };
    std::vector<P> r;
    r.reserve(ring.size());
    for (const LatLng& p : ring) {
        r.push_back(project(p));
    }
    std::vector<P> q;
    q.reserve(route.size());
    for (const LatLng& p : route) {
        q.push_back(project(p));
    }
    // The ring's extent in the same frame as r and q, so that the gaps to the route segments below
    // come out in nautical miles.
    const double rx0 = (box.west - midLon) * 60.0 * cosLat;
    const double rx1 = (box.east - midLon) * 60.0 * cosLat;
    const double ry0 = (box.south - midLat) * 60.0;
    const double ry1 = (box.north - midLat) * 60.0;
    const auto pointToSegment = [](P p, P a, P b) {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        // The nearest point on the segment, as in hazardDistanceToChain, but for any point p and
        // not just the origin.
        double t = len2 == 0.0 ? 0.0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
        t = std::clamp(t, 0.0, 1.0);
        const double x = a.x + t * dx - p.x;
        const double y = a.y + t * dy - p.y;
        return std::sqrt(x * x + y * y);
    };
    // Route segments nearest the ring's extent first; a segment whose extent lies farther from
    // the ring's than the best distance so far cannot beat it.
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i + 1 < q.size(); ++i) {
        const double sx0 = std::min(q[i].x, q[i + 1].x);
        const double sx1 = std::max(q[i].x, q[i + 1].x);
        const double sy0 = std::min(q[i].y, q[i + 1].y);
        const double sy1 = std::max(q[i].y, q[i + 1].y);
        // The gap between the two extents along x, or 0 where they overlap. With the ring from -2
        // to 2 and a segment from 5 to 9 the terms are 0, -11 and 3, so gx is 3; with gy at 4 the
        // segment can be no nearer than 5 nm.
        const double gx = std::max({0.0, rx0 - sx1, sx0 - rx1});
        const double gy = std::max({0.0, ry0 - sy1, sy0 - ry1});
        order.push_back({std::sqrt(gx * gx + gy * gy), i});
    }
    std::sort(order.begin(), order.end());
    double best = std::numeric_limits<double>::infinity();
    const std::size_t n = r.size();
    for (const auto& [bound, i] : order) {
        // The order is ascending by bound, so once one segment cannot improve on best, none of the
        // later ones can either.
        if (bound >= best) {
            break;
        }
        const P a = q[i];
        const P b = q[i + 1];
        // Segments that do not cross are nearest at an end point of one of them.
        for (std::size_t k = 0; k < n; ++k) {
            const P c = r[k];
            const P d = r[(k + 1) % n];
            // The ring corner d is not measured against the route segment here, because it is c of
            // the next edge and the modulo brings the loop round to every corner.
            best = std::min({best, pointToSegment(c, a, b), pointToSegment(a, c, d), pointToSegment(b, c, d)});
        }
    }
    return best;
}

bool BriefingHazards::geometryTouchesCorridor(const QJsonObject& geometry, const RouteCorridor& corridor)
{
    const std::vector<LatLng> points = coordinatesOf(geometry);
    if (points.empty() || corridor.points().empty()) {
        return false;
    }
    const LatLngBounds box = corridor.boundingBox();
    // The cheapest test comes first. For a Point it also settles the answer, since neither the
    // line nor the ring tests below find anything to work on.
    for (const LatLng& p : points) {
        if (hazardInBox(p, box)) {
            return true;
        }
    }
    const QString type = geometry.value(QLatin1String("type")).toString();
    if (type == QLatin1String("LineString")) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            if (hazardSegmentMeetsBox(points[i], points[i + 1], box)) {
                return true;
            }
        }
        // A line encloses nothing, so the tests for route points inside a ring do not apply.
        return false;
    }
    for (const std::vector<LatLng>& ring : ringsFromGeometry(geometry)) {
        // Catches an area so large that it surrounds the corridor, with no vertex or edge anywhere
        // in the box.
        for (const LatLng& p : corridor.points()) {
            if (pointInRing(p, ring)) {
                return true;
            }
        }
        // Catches an area that cuts across the box while its corners all lie outside it.
        for (std::size_t k = 0; k < ring.size(); ++k) {
            if (hazardSegmentMeetsBox(ring[k], ring[(k + 1) % ring.size()], box)) {
                return true;
            }
        }
    }
    return false;
}

bool BriefingHazards::circleTouchesCorridor(LatLng centre, double radiusNm, const RouteCorridor& corridor)
{
    if (corridor.points().empty()) {
        return false;
    }
    const LatLngBounds box = corridor.boundingBox();
    // Clamping the centre to the box gives the box's nearest point in degrees, or the centre
    // itself when it is inside, where the distance is 0. With the centre half a degree north of
    // the box, dy is 30 nm, so a radius of 30 touches and 29 does not.
    const double lat = std::clamp(centre.latitude, box.south, box.north);
    const double lon = std::clamp(centre.longitude, box.west, box.east);
    const double cosLat = std::cos(centre.latitude * std::numbers::pi / 180.0);
    const double dx = (lon - centre.longitude) * 60.0 * cosLat;
    const double dy = (lat - centre.latitude) * 60.0;
    // A negative radius counts as 0, so a centre inside the box still touches it.
    return std::sqrt(dx * dx + dy * dy) <= std::max(0.0, radiusNm);
}

// Judges time, lateral position and altitude independently of one another. lateral keeps its
// default, indeterminate, when the route has fewer than two points or the TFR offers neither a
// usable ring nor a complete circle.
TfrRouteAssessment BriefingHazards::assessTfrRoute(std::optional<int> plannedAltitudeFt, const QDateTime& nowUtc,
                                                   const std::vector<LatLng>& route, const Tfr& tfr)
{
    TfrRouteAssessment out;
    // Strict comparisons: at exactly the effective or the expiry time the TFR counts as active.
    out.expired = nowUtc > tfr.expireDate;
    out.notYetActive = nowUtc < tfr.effectiveDate;
    if (route.size() >= 2) {
        const std::vector<std::vector<LatLng>> rings = ringsFromGeometry(tfr.geometry);
        // A drawn boundary takes precedence; the centre and radius are used only when the geometry
        // gives no ring.
        if (!rings.empty()) {
            bool penetrates = false;
            for (const std::vector<LatLng>& ring : rings) {
                if (hazardRouteIntersectsRing(route, ring)) {
                    penetrates = true;
                    break;
                }
            }
            if (penetrates) {
                out.lateral = TfrLateralResult::penetrates;
            } else {
                // No ring is crossed at this point, so the clearance is the distance to the
                // nearest of them.
                double clearance = std::numeric_limits<double>::infinity();
                for (const std::vector<LatLng>& ring : rings) {
                    clearance = std::min(clearance, minDistanceNmRouteToRing(route, ring));
                }
                out.lateral = TfrLateralResult::clear;
                out.clearanceNm = clearance;
            }
        } else if (tfr.centerLat && tfr.centerLon && tfr.radiusNm) {
            const double d = minDistanceNmToRoute(LatLng{*tfr.centerLat, *tfr.centerLon}, route);
            // Nearest distance from the centre to the route, less the radius: 12 nm from a 5 nm
            // circle leaves 7 nm. A route just touching the circle counts as penetrating.
            if (d > *tfr.radiusNm) {
                out.lateral = TfrLateralResult::clear;
                out.clearanceNm = d - *tfr.radiusNm;
            } else {
                out.lateral = TfrLateralResult::penetrates;
            }
        }
    }
    if (plannedAltitudeFt) {
        const int planned = *plannedAltitudeFt;
        // The band is widened by 1000 ft on both sides, limits included. For a TFR from 3000 to
        // 8000 ft, planned altitudes from 2000 to 9000 conflict, while 1999 and 9001 do not.
        out.verticalConflict = !(planned < tfr.altitudeLowFt - 1000 || planned > tfr.altitudeHighFt + 1000);
    }
    return out;
}

// SIGMETs, PIREPs and METARs are not matched against the route here, though the texts speak of the
// corridor, so the caller must pass lists already narrowed to it. TFRs are the exception: they are
// measured against the route.
std::vector<BriefingHazard> BriefingHazards::build(const std::optional<ConvectiveOutlook>& outlook, std::optional<int> plannedAltitudeFt,
                                                   const std::vector<Metar>& metars, const std::vector<Pirep>& pireps,
                                                   const std::vector<LatLng>& route, const std::vector<Sigmet>& sigmets,
                                                   const std::vector<Tfr>& tfrs, const QDateTime& nowUtc, BriefingSourceFailures failures)
{
    std::vector<BriefingHazard> items;
    for (const Tfr& tfr : tfrs) {
        const TfrRouteAssessment a = assessTfrRoute(plannedAltitudeFt, nowUtc, route, tfr);
        if (a.expired) {
            continue;
        }
        // secsTo is taken only when the start is still ahead, so relativeTime receives no negative
        // span.
        const QString timing = a.notYetActive ? QStringLiteral("becomes active ") + relativeTime(nowUtc.secsTo(tfr.effectiveDate))
                                              : QStringLiteral("active now");
        const QString title = QStringLiteral("TFR ") + tfr.notamNumber;
        switch (a.lateral) {
        case TfrLateralResult::indeterminate:
            items.push_back({HazardSeverity::moderate, title,
                             QStringLiteral("Boundary data unavailable (") + timing + QStringLiteral(") — review the full NOTAM before flight.")});
            break;
        case TfrLateralResult::clear:
            // assessTfrRoute sets clearanceNm whenever it reports clear. The figure is rounded to
            // whole miles, so a clearance of 0.4 nm reads "≈0 nm".
            items.push_back({HazardSeverity::advisory, title,
                             QStringLiteral("≈") + QString::number(std::lround(a.clearanceNm.value_or(0.0))) +
                                 QStringLiteral(" nm off the route (") + tfr.altitudeString() + QStringLiteral(", ") + timing +
                                 QStringLiteral("). Verify boundaries before deviating.")});
            break;
        case TfrLateralResult::penetrates:
            // Without a planned altitude there is no vertical answer, and the TFR is then treated
            // as a conflict and rated high.
            if (a.verticalConflict.value_or(true)) {
                items.push_back({HazardSeverity::high, title,
                                 QStringLiteral("Route passes through this TFR (") + tfr.altitudeString() + QStringLiteral(", ") + timing +
                                     QStringLiteral("). Verify boundaries and times.")});
            } else {
                items.push_back({HazardSeverity::moderate, title,
                                 QStringLiteral("Route crosses this TFR laterally (") + timing + QStringLiteral("). TFR ") + tfr.altitudeString() +
                                     QStringLiteral(" vs planned ") + QString::number(*plannedAltitudeFt) +
                                     QStringLiteral(" ft — verify vertical clearance.")});
            }
            break;
        }
    }

    // Stations are gathered by category so that each group makes one item naming them all, however
    // many reports there are. Other categories add nothing.
    QStringList ifrStations;
    QStringList mvfrStations;
    for (const Metar& metar : metars) {
        const FlightCategory category = metar.calculatedFlightCategory();
        if (category == FlightCategory::ifr || category == FlightCategory::lifr) {
            ifrStations.append(metar.stationId);
        } else if (category == FlightCategory::mvfr) {
            mvfrStations.append(metar.stationId);
        }
    }
    if (!ifrStations.isEmpty()) {
        items.push_back({HazardSeverity::high, QStringLiteral("IFR/LIFR conditions"),
                         QStringLiteral("At ") + ifrStations.join(QStringLiteral(", ")) + QStringLiteral(" — review ceilings and visibility.")});
    }
    if (!mvfrStations.isEmpty()) {
        items.push_back({HazardSeverity::moderate, QStringLiteral("MVFR conditions"),
                         QStringLiteral("At ") + mvfrStations.join(QStringLiteral(", ")) + QStringLiteral(" — marginal ceilings or visibility.")});
    }

    // Counts only entries that isSigmet accepts; a list made up of other entries adds no item.
    const auto sigmetCount = std::count_if(sigmets.begin(), sigmets.end(), [](const Sigmet& s) { return s.isSigmet(); });
    if (sigmetCount > 0) {
        items.push_back({HazardSeverity::moderate, QStringLiteral("Active SIGMETs (%1)").arg(sigmetCount),
                         QStringLiteral("Significant weather in the corridor — see SIGMETs section.")});
    }
    const auto urgentCount = std::count_if(pireps.begin(), pireps.end(), [](const Pirep& p) { return p.isUrgent(); });
    if (urgentCount > 0) {
        items.push_back({HazardSeverity::moderate, QStringLiteral("Urgent PIREPs (%1)").arg(urgentCount),
                         QStringLiteral("Pilot-reported hazardous conditions in the corridor — see PIREPs section.")});
    }

    // A missing outlook reads as no risk and adds no item here; failures.convective is what tells
    // the reader that it could not be loaded.
    const ConvectiveRisk risk = outlook ? outlook->maxRisk() : ConvectiveRisk::none;
    if (risk == ConvectiveRisk::enhanced || risk == ConvectiveRisk::moderate || risk == ConvectiveRisk::high) {
        items.push_back({HazardSeverity::high, QStringLiteral("Convective outlook: ") + hazardRiskLabel(risk),
                         QStringLiteral("Significant thunderstorm potential along the route — see Convective Outlook section.")});
    } else if (risk == ConvectiveRisk::tstm || risk == ConvectiveRisk::marginal || risk == ConvectiveRisk::slight) {
        items.push_back({HazardSeverity::advisory, QStringLiteral("Convective outlook: ") + hazardRiskLabel(risk),
                         QStringLiteral("Thunderstorms possible — see Convective Outlook section.")});
    }

    // A source that could not be loaded is itself something to check: its empty list says
    // nothing about the route.
    const QString unloaded = QStringLiteral("Couldn't load — check them before flight.");
    // These items are added on top of whatever the lists produced; a failure flag does not
    // suppress hazards already found.
    if (failures.tfrs) {
        items.push_back({HazardSeverity::moderate, QStringLiteral("TFRs unavailable"), unloaded});
    }
    if (failures.sigmets) {
        items.push_back({HazardSeverity::moderate, QStringLiteral("SIGMETs unavailable"), unloaded});
    }
    if (failures.pireps) {
        items.push_back({HazardSeverity::moderate, QStringLiteral("PIREPs unavailable"), unloaded});
    }
    if (failures.convective) {
        items.push_back({HazardSeverity::moderate, QStringLiteral("Convective outlook unavailable"),
                         QStringLiteral("Couldn't load — check it before flight.")});
    }

    // Depends on HazardSeverity declaring high, moderate, advisory in that order, as values 0, 1
    // and 2; reordering the enumerators would reorder the briefing. Being stable, the sort keeps a
    // high TFR ahead of the IFR item, which was added later.
    std::stable_sort(items.begin(), items.end(),
                     [](const BriefingHazard& a, const BriefingHazard& b) { return static_cast<int>(a.severity) < static_cast<int>(b.severity); });
    return items;
}

} // namespace qm
