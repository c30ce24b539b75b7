/*
 * Loads state outlines through GDAL into plain rings and answers which state a point lies in or
 * near. load() keeps the features whose name has a code and hands them to fromStates(), which
 * computes all boxes afresh. Both lookups use these boxes to skip states and rings before they
 * look at single edges. stateAt() counts the rings around the point, while stateNear() measures
 * the distance to the outlines.
 */
#include "state_locator.h"

#include "source_lines.h"

#include <QFile>
#include <QHash>

#include <gdal/ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qm::datapack {

namespace {

// The box has to start inverted (south above north, west above east), so that the first point sets
// all four sides.
void grow(double& south, double& north, double& west, double& east, const GeoPoint& p)
{
    south = std::min(south, p.latitude);
    north = std::max(north, p.latitude);
    west = std::min(west, p.longitude);
    east = std::max(east, p.longitude);
}

void addRing(StateLocator::State& state, const OGRLinearRing& ring)
{
    StateLocator::Ring out;
    out.points.reserve(static_cast<std::size_t>(ring.getNumPoints()));
    for (int i = 0; i < ring.getNumPoints(); ++i) {
        // OGR's X is the longitude and Y the latitude, the reverse of GeoPoint's order.
        const GeoPoint p{ring.getY(i), ring.getX(i)};
        out.points.push_back(p);
        grow(out.south, out.north, out.west, out.east, p);
        grow(state.south, state.north, state.west, state.east, p);
    }
    // A ring of fewer than three points encloses nothing and is dropped. It has already grown the
    // state's box by then, but fromStates() rebuilds that box from the rings that were kept.
    if (out.points.size() >= 3) {
        state.rings.push_back(std::move(out));
    }
}

void addPolygon(StateLocator::State& state, const OGRPolygon& polygon)
{
    if (polygon.getExteriorRing()) {
        addRing(state, *polygon.getExteriorRing());
    }
    // Holes go into the same list as outer rings, without a mark; the odd or even count in
    // stateAt() is what makes them holes.
    for (int i = 0; i < polygon.getNumInteriorRings(); ++i) {
        addRing(state, *polygon.getInteriorRing(i));
    }
}

// Casts a ray from p towards the east and flips the result at each edge it crosses. In a square
// from 0 to 1 both ways, the point 0.5/0.5 crosses only the side at longitude 1, so it is inside.
// The box test also turns away an empty ring, for which pts.size() - 1 would wrap around.
bool insideRing(const StateLocator::Ring& ring, const GeoPoint& p)
{
    if (p.latitude < ring.south || p.latitude > ring.north || p.longitude < ring.west || p.longitude > ring.east) {
        return false;
    }
    bool inside = false;
    const auto& pts = ring.points;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const GeoPoint& a = pts[i];
        const GeoPoint& b = pts[j];
        // One end must lie strictly above the ray and the other on or below it. A corner exactly
        // on the ray is thus not counted twice where the outline passes through it, and level
        // edges are skipped, which keeps the division below from having a zero divisor.
        if ((a.latitude > p.latitude) != (b.latitude > p.latitude)) {
            const double x = a.longitude + (p.latitude - a.latitude) * (b.longitude - a.longitude) / (b.latitude - a.latitude);
            if (p.longitude < x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

} // namespace

StateLocator StateLocator::load(const QString& path)
{
    // GDAL finds no driver for the file until its drivers are registered, so this comes before the
    // open.
    GDALAllRegister();
    std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> dataset(
        static_cast<GDALDataset*>(GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr)),
        [](GDALDataset* d) { GDALClose(d); });
    if (!dataset) {
        throw SourceError(QStringLiteral("Cannot read state outlines from ") + path);
    }
    // The layer belongs to the dataset and goes when that is closed, so everything needed is
    // copied into `states` before returning.
    OGRLayer* layer = dataset->GetLayerByName("states");
    if (!layer) {
        throw SourceError(path + QStringLiteral(": no \"states\" layer"));
    }
    std::vector<State> states;
    for (auto& feature : *layer) {
        State state;
        state.name = QString::fromUtf8(feature->GetFieldAsString("name"));
        state.code = codeForName(state.name);
        const OGRGeometry* geometry = feature->GetGeometryRef();
        // The code table doubles as a filter: a feature whose name it does not hold is skipped
        // without an error.
        if (state.code.isEmpty() || !geometry) {
            continue;
        }
        // Flattening drops the Z and M variants of the type, so polygons with heights match as
        // well.
        const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
        if (type == wkbPolygon) {
            addPolygon(state, *geometry->toPolygon());
        } else if (type == wkbMultiPolygon) {
            for (const OGRPolygon* polygon : *geometry->toMultiPolygon()) {
                addPolygon(state, *polygon);
            }
        }
        if (!state.rings.empty()) {
            states.push_back(std::move(state));
        }
    }
    if (states.empty()) {
        throw SourceError(path + QStringLiteral(": no state outlines"));
    }
    return fromStates(std::move(states));
}

// Boxes passed in are ignored and rebuilt, so callers need to fill in only the points and the
// code.
StateLocator StateLocator::fromStates(std::vector<State> states)
{
    StateLocator locator;
    for (State& s : states) {
        // These values lie outside all real coordinates, so the first ring replaces them. A state
        // without rings keeps the inverted box, which no point passes in stateAt().
        s.south = s.west = 1000;
        s.north = s.east = -1000;
        for (Ring& r : s.rings) {
            r.south = r.west = 1000;
            r.north = r.east = -1000;
            for (const GeoPoint& p : r.points) {
                grow(r.south, r.north, r.west, r.east, p);
            }
            s.south = std::min(s.south, r.south);
            s.north = std::max(s.north, r.north);
            s.west = std::min(s.west, r.west);
            s.east = std::max(s.east, r.east);
        }
    }
    locator.m_states = std::move(states);
    return locator;
}

std::optional<QString> StateLocator::stateAt(const GeoPoint& p) const
{
    for (const State& s : m_states) {
        if (p.latitude < s.south || p.latitude > s.north || p.longitude < s.west || p.longitude > s.east) {
            continue;
        }
        int crossings = 0;
        for (const Ring& r : s.rings) {
            crossings += insideRing(r, p) ? 1 : 0;
        }
        // A point in a hole is inside the outer ring and the hole, 2 in all, and so not in the
        // state; on an island within that hole the count is 3 and it is again. Where outlines
        // overlap, the first state in the list wins.
        if (crossings % 2 == 1) {
            return s.code;
        }
    }
    return std::nullopt;
}

std::optional<QString> StateLocator::stateNear(const GeoPoint& p, double maxDegrees) const
{
    // Shrinks degrees of longitude to the length of those of latitude: at 60 N the factor is 0.5,
    // so a limit of 0.1 reaches 0.2 degrees of longitude. The floor of 0.1 keeps the divisions
    // below bounded near the poles.
    const double cosLat = std::max(0.1, std::cos(p.latitude * 3.14159265358979 / 180.0));
    // Squared distances are compared, which saves the roots. As the test is a strict "less than",
    // an edge exactly at the limit does not count and a tie keeps the earlier state. Only outlines
    // are measured, so a point deep inside a state finds nothing here; stateAt() answers for that.
    double best = maxDegrees * maxDegrees;
    std::optional<QString> found;
    for (const State& s : m_states) {
        if (p.latitude < s.south - maxDegrees || p.latitude > s.north + maxDegrees ||
            p.longitude < s.west - maxDegrees / cosLat || p.longitude > s.east + maxDegrees / cosLat) {
            continue;
        }
        for (const Ring& r : s.rings) {
            if (p.latitude < r.south - maxDegrees || p.latitude > r.north + maxDegrees ||
                p.longitude < r.west - maxDegrees / cosLat || p.longitude > r.east + maxDegrees / cosLat) {
                continue;
            }
            // Distance to each edge, in degrees of latitude with longitude scaled.
            for (std::size_t i = 0, j = r.points.size() - 1; i < r.points.size(); j = i++) {
                const double ax = (r.points[j].longitude - p.longitude) * cosLat;
                const double ay = r.points[j].latitude - p.latitude;
                const double bx = (r.points[i].longitude - p.longitude) * cosLat;
                const double by = r.points[i].latitude - p.latitude;
                const double ex = bx - ax;
                const double ey = by - ay;
                const double length = ex * ex + ey * ey;
                // The place on the edge nearest to p, which is the origin here, as a fraction from
                // a to b, held within the edge. From (-1, 2) to (3, 2) the fraction is 4 / 16 =
                // 0.25 and the nearest place (0, 2). A repeated point gives an edge of no length
                // and takes 0.
                const double t = length > 0 ? std::clamp(-(ax * ex + ay * ey) / length, 0.0, 1.0) : 0.0;
                const double cx = ax + t * ex;
                const double cy = ay + t * ey;
                if (cx * cx + cy * cy < best) {
                    best = cx * cx + cy * cy;
                    found = s.code;
                }
            }
        }
    }
    return found;
}

QString StateLocator::codeForName(const QString& name)
{
    static const QHash<QString, QString> codes = {
        {"Alabama", "AL"}, {"Alaska", "AK"}, {"Arizona", "AZ"}, {"Arkansas", "AR"}, {"California", "CA"},
        {"Colorado", "CO"}, {"Connecticut", "CT"}, {"Delaware", "DE"}, {"District of Columbia", "DC"},
        {"Florida", "FL"}, {"Georgia", "GA"}, {"Hawaii", "HI"}, {"Idaho", "ID"}, {"Illinois", "IL"},
        {"Indiana", "IN"}, {"Iowa", "IA"}, {"Kansas", "KS"}, {"Kentucky", "KY"}, {"Louisiana", "LA"},
        {"Maine", "ME"}, {"Maryland", "MD"}, {"Massachusetts", "MA"}, {"Michigan", "MI"}, {"Minnesota", "MN"},
        {"Mississippi", "MS"}, {"Missouri", "MO"}, {"Montana", "MT"}, {"Nebraska", "NE"}, {"Nevada", "NV"},
        {"New Hampshire", "NH"}, {"New Jersey", "NJ"}, {"New Mexico", "NM"}, {"New York", "NY"},
        {"North Carolina", "NC"}, {"North Dakota", "ND"}, {"Ohio", "OH"}, {"Oklahoma", "OK"}, {"Oregon", "OR"},
        {"Pennsylvania", "PA"}, {"Rhode Island", "RI"}, {"South Carolina", "SC"}, {"South Dakota", "SD"},
        {"Tennessee", "TN"}, {"Texas", "TX"}, {"Utah", "UT"}, {"Vermont", "VT"}, {"Virginia", "VA"},
        {"Washington", "WA"}, {"West Virginia", "WV"}, {"Wisconsin", "WI"}, {"Wyoming", "WY"},
        {"Puerto Rico", "PR"}, {"United States Virgin Islands", "VI"}, {"Guam", "GU"}, {"American Samoa", "AS"},
        {"Commonwealth of the Northern Mariana Islands", "MP"},
    };
    // The match is exact, including case; an unlisted name gives an empty string, on which load()
    // relies.
    return codes.value(name);
}

} // namespace qm::datapack
