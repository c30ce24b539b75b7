/*
 * Reads shapefiles through GDAL into latitude/longitude lines with bounding boxes, and derives
 * fillable land and border lines from them. Coastline pieces are chained into closed rings, and
 * the rings are cut into smaller pieces. Those pieces serve both for painting land and for testing
 * whether a point is on land, which is how the border step tells a land boundary from a shore.
 * Land must therefore be ready before the borders are worked out.
 */
#include "geography.h"

#include "source_lines.h"

#include <QFile>
#include <QHash>

#include <gdal/ogrsf_frmts.h>

#include <algorithm>
#include <map>
#include <set>

namespace qm::datapack {

namespace {

// Multi-part geometries are unpacked by recursion, and other geometry types are ignored. With
// `outerOnly` the holes of polygons are dropped; otherwise each hole becomes a line of its own.
void addLines(std::vector<Geography::Line>& into, const OGRGeometry* g, bool outerOnly)
{
    if (!g) {
        return;
    }
    const auto addCurve = [&](const OGRSimpleCurve& c) {
        Geography::Line line;
        for (int i = 0; i < c.getNumPoints(); ++i) {
            // GDAL's x is longitude and y is latitude, while GeoPoint takes latitude first.
            line.extend({c.getY(i), c.getX(i)});
        }
        // Dropping shorter lines means each stored line has a first and a last point, which
        // landRings reads without checking.
        if (line.points.size() >= 2) {
            into.push_back(std::move(line));
        }
    };
    // Flattening the type strips the Z and M variants, so shapes with heights match these cases
    // too.
    switch (wkbFlatten(g->getGeometryType())) {
    case wkbLineString: addCurve(*g->toLineString()); break;
    case wkbPolygon:
        if (g->toPolygon()->getExteriorRing()) {
            addCurve(*g->toPolygon()->getExteriorRing());
        }
        if (!outerOnly) {
            for (int i = 0; i < g->toPolygon()->getNumInteriorRings(); ++i) {
                addCurve(*g->toPolygon()->getInteriorRing(i));
            }
        }
        break;
    case wkbMultiLineString:
    case wkbMultiPolygon:
        for (const OGRGeometry* part : *g->toGeometryCollection()) {
            addLines(into, part, outerOnly);
        }
        break;
    default: break;
    }
}

// Reads the first layer only and throws SourceError if the file cannot be opened. The points are
// copied out, so closing the dataset leaves the lines valid.
std::vector<Geography::Line> readShapes(const QString& path, bool outerOnly)
{
    // The package ships the .shp files alone; GDAL rebuilds their index on opening.
    CPLSetConfigOption("SHAPE_RESTORE_SHX", "YES");
    GDALDataset* d = static_cast<GDALDataset*>(GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!d) {
        throw SourceError(QStringLiteral("Cannot read shapes from ") + path);
    }
    std::vector<Geography::Line> lines;
    OGRLayer* layer = d->GetLayer(0);
    for (auto& feature : *layer) {
        addLines(lines, feature->GetGeometryRef(), outerOnly);
    }
    GDALClose(d);
    return lines;
}

using Ring = std::vector<GeoPoint>;
using Key = std::pair<double, double>;
// Ends are matched by exact value, without tolerance: coastline pieces join only if their end
// coordinates are identical.
Key keyOf(const GeoPoint& p) { return {p.latitude, p.longitude}; }
bool same(const GeoPoint& a, const GeoPoint& b) { return a.latitude == b.latitude && a.longitude == b.longitude; }

// Shoelace sum, positive for an anticlockwise ring with longitude to the right and latitude up.
// The square (0,0), (1,0), (1,1), (0,1) in longitude and latitude gives 1. The edge from last
// point to first is included, so the ring must not repeat its first point.
double signedArea(const Ring& r)
{
    double sum = 0;
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        sum += (r[j].longitude - r[i].longitude) * (r[j].latitude + r[i].latitude);
    }
    return sum / 2;
}

// One side of an axis-aligned box (Sutherland-Hodgman): a concave ring stays one ring, joined
// along the cut by edges of no area, which fill nothing.
Ring clipSide(const Ring& in, bool latitude, double limit, bool keepAbove)
{
    Ring out;
    if (in.empty()) {
        return out;
    }
    const auto value = [&](const GeoPoint& p) { return latitude ? p.latitude : p.longitude; };
    const auto inside = [&](const GeoPoint& p) { return keepAbove ? value(p) >= limit : value(p) <= limit; };
    const auto cross = [&](const GeoPoint& a, const GeoPoint& b) {
        // Called only for two points on opposite sides of the limit, so the divisor is not zero.
        // The cut coordinate is then set to the limit itself, so rounding leaves no gap between
        // the two halves.
        const double t = (limit - value(a)) / (value(b) - value(a));
        GeoPoint p{a.latitude + t * (b.latitude - a.latitude), a.longitude + t * (b.longitude - a.longitude)};
        (latitude ? p.latitude : p.longitude) = limit;
        return p;
    };
    // Starting from the last point brings the closing edge into the loop. A point exactly on the
    // limit counts as inside for both halves.
    GeoPoint previous = in.back();
    for (const GeoPoint& p : in) {
        if (inside(p)) {
            if (!inside(previous)) {
                out.push_back(cross(previous, p));
            }
            out.push_back(p);
        } else if (inside(previous)) {
            out.push_back(cross(previous, p));
        }
        previous = p;
    }
    return out;
}

// Splits the box into quarters until a piece has at most `maxPoints` points or its box is no
// taller than `minDegrees`. The second limit ends the recursion where points are too dense to be
// divided further.
void cutInto(std::vector<Geography::Line>& out, const Ring& ring, double s, double n, double w, double e, std::size_t maxPoints,
    double minDegrees)
{
    // A quarter that the ring does not reach comes back empty and adds nothing.
    if (ring.size() < 3) {
        return;
    }
    if (ring.size() <= maxPoints || (n - s) <= minDegrees) {
        Geography::Line line;
        for (const GeoPoint& p : ring) {
            line.extend(p);
        }
        out.push_back(std::move(line));
        return;
    }
    const double midLat = (s + n) / 2, midLon = (w + e) / 2;
    const Ring southHalf = clipSide(ring, true, midLat, false);
    const Ring northHalf = clipSide(ring, true, midLat, true);
    // Each latitude half is clipped once and used for both longitude quarters. A box of 0 to 40
    // north and 0 to 60 east is split at 20 and 30.
    for (const auto& [half, hs, hn] : {std::tuple{&southHalf, s, midLat}, std::tuple{&northHalf, midLat, n}}) {
        cutInto(out, clipSide(*half, false, midLon, false), hs, hn, w, midLon, maxPoints, minDegrees);
        cutInto(out, clipSide(*half, false, midLon, true), hs, hn, midLon, e, maxPoints, minDegrees);
    }
}

} // namespace

// Points must be added through here: the box grows with them, and the tests that skip far-away
// lines rely on it.
void Geography::Line::extend(const GeoPoint& p)
{
    points.push_back(p);
    south = std::min(south, p.latitude);
    north = std::max(north, p.latitude);
    west = std::min(west, p.longitude);
    east = std::max(east, p.longitude);
}

std::vector<Geography::Line> Geography::landRings(const std::vector<Line>& coastlines, int* open)
{
    // Pieces meet end to end but not always in the same direction: both ends are indexed.
    std::multimap<Key, std::size_t> byEnd;
    // A piece that is already closed is listed twice under one key. The `used` flags keep it from
    // being taken twice.
    for (std::size_t i = 0; i < coastlines.size(); ++i) {
        byEnd.emplace(keyOf(coastlines[i].points.front()), i);
        byEnd.emplace(keyOf(coastlines[i].points.back()), i);
    }
    std::vector<bool> used(coastlines.size(), false);
    // The points of an unused piece ending at `at`, leading away from it (without `at`).
    const auto take = [&](const GeoPoint& at) -> std::optional<Ring> {
        auto [from, to] = byEnd.equal_range(keyOf(at));
        for (auto it = from; it != to; ++it) {
            if (!used[it->second]) {
                used[it->second] = true;
                Ring points = coastlines[it->second].points;
                // If the piece ends at `at` instead of starting there, it is turned round. For a
                // chain ending in C, the piece E-D-C becomes C-D-E and D, E is returned, so C is
                // not doubled.
                if (!same(points.front(), at)) {
                    std::reverse(points.begin(), points.end());
                }
                points.erase(points.begin());
                return points;
            }
        }
        return std::nullopt;
    };
    const auto onAntimeridian = [](const GeoPoint& p) { return std::abs(std::abs(p.longitude) - 180) < 1e-4; };
    std::vector<Line> rings;
    int openChains = 0;
    for (std::size_t i = 0; i < coastlines.size(); ++i) {
        if (used[i]) {
            continue;
        }
        used[i] = true;
        Ring chain = coastlines[i].points;
        // Forwards, then backwards, until the chain closes or runs out.
        while (!same(chain.front(), chain.back())) {
            if (auto next = take(chain.back())) {
                chain.insert(chain.end(), next->begin(), next->end());
            } else if (auto before = take(chain.front())) {
                // The piece leads away from the front and is therefore inserted backwards: for
                // chain C-D and returned points B, A, the result is A-B-C-D.
                chain.insert(chain.begin(), before->rbegin(), before->rend());
            } else {
                break;
            }
        }
        if (same(chain.front(), chain.back())) {
            // From here on rings are closed implicitly. The area, clipping and point tests all
            // join the last point to the first themselves.
            chain.pop_back();
        } else if (onAntimeridian(chain.front()) && onAntimeridian(chain.back())) {
            // Land cut by the antimeridian closes along it; land reaching both of its sides
            // (Antarctica) closes round the south pole.
            if ((chain.front().longitude > 0) != (chain.back().longitude > 0)) {
                // A chain that spans both sides in the north cannot be closed round the south
                // pole, so it is counted as open and left out.
                if (chain.front().latitude > 0) {
                    ++openChains;
                    continue;
                }
                // The corners lie below the back and then below the front, following the chain's
                // direction. Latitude stops at -89.9 because the Mercator projection has no finite
                // value at the pole.
                chain.push_back({-89.9, chain.back().longitude});
                chain.push_back({-89.9, chain.front().longitude});
            }
        } else {
            ++openChains;
            continue;
        }
        if (chain.size() < 3) {
            continue;
        }
        // All rings are made anticlockwise, and clipping keeps that direction, so the winding fill
        // of the tile painter never cancels one piece against another.
        if (signedArea(chain) < 0) {
            std::reverse(chain.begin(), chain.end());
        }
        Line ring;
        for (const GeoPoint& p : chain) {
            ring.extend(p);
        }
        rings.push_back(std::move(ring));
    }
    if (open) {
        *open = openChains;
    }
    return rings;
}

std::vector<Geography::Line> Geography::cutPieces(const std::vector<Line>& rings, std::size_t maxPoints, double minDegrees)
{
    std::vector<Line> pieces;
    for (const Line& r : rings) {
        cutInto(pieces, r.points, r.south, r.north, r.west, r.east, maxPoints, minDegrees);
    }
    return pieces;
}

// Counts how many edges a ray towards greater longitude crosses; an odd number means inside. One
// piece containing the point is enough.
bool Geography::onLand(const std::vector<Line>& landPieces, const GeoPoint& p)
{
    for (const Line& piece : landPieces) {
        if (!piece.touches(p.latitude, p.latitude, p.longitude, p.longitude)) {
            continue;
        }
        bool inside = false;
        const Ring& r = piece.points;
        for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            // The strict comparison counts a corner shared by two edges once and skips edges of
            // constant latitude, which would otherwise divide by zero.
            if ((r[i].latitude > p.latitude) != (r[j].latitude > p.latitude) &&
                p.longitude < (r[j].longitude - r[i].longitude) * (p.latitude - r[i].latitude) / (r[j].latitude - r[i].latitude) + r[i].longitude) {
                inside = !inside;
            }
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

// An edge found more than once in the outlines is a border between neighbours. An edge found once
// is a border only if there is land on both sides; otherwise it is taken for shore and left out.
std::vector<Geography::Line> Geography::borders(const std::vector<Line>& outlines, const std::vector<Line>& landPieces)
{
    const auto edgeKey = [](const GeoPoint& a, const GeoPoint& b) {
        // Rounding to 1e-5 degrees, about a metre, lets nearly equal corners match. Ordering the
        // two ends gives the same key whichever way an outline runs.
        const auto k = [](const GeoPoint& p) { return std::pair{std::lround(p.latitude * 1e5), std::lround(p.longitude * 1e5)}; };
        // By value: std::minmax would hand back references to these temporaries.
        const auto ka = k(a);
        const auto kb = k(b);
        return kb < ka ? std::pair{kb, ka} : std::pair{ka, kb};
    };
    std::map<std::pair<std::pair<long, long>, std::pair<long, long>>, int> uses;
    for (const Line& o : outlines) {
        for (std::size_t i = 1; i < o.points.size(); ++i) {
            ++uses[edgeKey(o.points[i - 1], o.points[i])];
        }
    }
    // How far to each side of an edge the land is looked for: a few kilometres, less than a bay.
    constexpr double kSide = 0.03;
    std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> drawnShared;
    std::vector<Line> out;
    for (const Line& o : outlines) {
        Line run;
        // Ends the current run and starts an empty one, so that separate stretches of border are
        // not joined by a straight line.
        const auto flush = [&] {
            if (run.points.size() >= 2) {
                out.push_back(std::move(run));
            }
            run = Line();
        };
        for (std::size_t i = 1; i < o.points.size(); ++i) {
            const GeoPoint& a = o.points[i - 1];
            const GeoPoint& b = o.points[i];
            const auto key = edgeKey(a, b);
            bool border = uses[key] > 1;
            if (border) {
                // Drawn once, from the first outline that has it, so its dashes stay in step.
                border = drawnShared.insert(key).second;
            } else {
                const double dLat = b.latitude - a.latitude, dLon = b.longitude - a.longitude;
                const double length = std::hypot(dLat, dLon);
                // A repeated point has no direction to measure from, so it does not count as a
                // border.
                if (length > 0) {
                    const GeoPoint mid{(a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2};
                    // A step of kSide at right angles to the edge. For an edge running due east
                    // this is (-0.03, 0), so the land is tested 0.03 degrees south and north of
                    // its middle.
                    const double nLat = -dLon / length * kSide, nLon = dLat / length * kSide;
                    border = onLand(landPieces, {mid.latitude + nLat, mid.longitude + nLon}) &&
                        onLand(landPieces, {mid.latitude - nLat, mid.longitude - nLon});
                }
            }
            if (!border) {
                flush();
                continue;
            }
            // The first edge of a run adds both of its ends, and later ones only their far end.
            if (run.points.empty()) {
                run.extend(a);
            }
            run.extend(b);
        }
        flush();
    }
    return out;
}

Geography Geography::load(const PackBuilder::Sources& sources, const PackBuilder::Progress& progress)
{
    // The drivers must be registered before the first shapefile is opened.
    GDALAllRegister();
    Geography g;
    g.coastlines = readShapes(sources.coastline, false);
    int open = 0;
    const std::vector<Line> rings = landRings(g.coastlines, &open);
    g.land = cutPieces(rings);
    // Lakes and urban areas are drawn as fills, so only their outer rings are read.
    g.lakes = readShapes(sources.lakes, true);
    g.rivers = readShapes(sources.rivers, false);
    g.urban = readShapes(sources.urban, true);
    // Needs the finished land pieces, so it has to stay after cutPieces.
    g.stateLines = borders(readShapes(sources.states, false), g.land);
    progress(QStringLiteral("geography: %1 coastlines, %2 land rings in %3 pieces (%4 open chains left out), %5 lakes, %6 rivers, "
                            "%7 urban areas, %8 border lines")
                 .arg(g.coastlines.size()).arg(rings.size()).arg(g.land.size()).arg(open).arg(g.lakes.size()).arg(g.rivers.size())
                 .arg(g.urban.size()).arg(g.stateLines.size()));
    return g;
}

} // namespace qm::datapack
