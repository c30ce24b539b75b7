/*
 * Builds the dataset for the database from the parsed source records, keeping what lies in or near
 * a U.S. state. The stages depend on each other: VORs and NDBs come first, distance equipment is
 * then joined to them, airports take their magnetic variation from the nearest VOR, and fixes
 * together with navaids decide which airway segments stay. The segments are finally chained into
 * ordered runs of points, and the weather stations are cut down to airports that were kept.
 * Repeated navaids and fixes and runways without length are counted as problems, while points
 * outside the states are passed over silently.
 */
#include "aviation_dataset.h"

#include "source_lines.h"
#include "state_locator.h"

#include <GeographicLib/Geodesic.hpp>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>

namespace qm::datapack {

namespace {

constexpr double kFeetPerMeter = 3.28083989501;
// Coastal airports and seaplane bases lie a little outside the Census shoreline.
constexpr double kNearStateDegrees = 0.15;

// Both azimuths are in degrees from north and point along the line from the first position to the
// second; the final one is the direction on arrival, not the way back.
struct Geodesy {
    double meters = 0;
    double initialAzimuth = 0;
    double finalAzimuth = 0;
};

// Solves for distance and directions on the WGS84 ellipsoid, so runway lengths do not suffer from
// a flat-earth approximation.
Geodesy inverse(const GeoPoint& a, const GeoPoint& b)
{
    Geodesy g;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, g.meters, g.initialAzimuth,
        g.finalAzimuth);
    return g;
}

// Rounds to whole degrees in 1 to 360, with north as 360 and never 0. An azimuth of -90.4 becomes
// -90 and then 270; 359.6 becomes 360, then 0, then 360. The added 360 is needed because % keeps
// the sign of a negative number.
int heading(double azimuth)
{
    int h = static_cast<int>(std::lround(azimuth));
    h = ((h % 360) + 360) % 360;
    return h == 0 ? 360 : h;
}

// A code without a name here gives no text, so the surface stays unknown and is not filled with a
// guess.
std::optional<QString> surfaceText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("ASPH");
    case 2: return QStringLiteral("CONC");
    case 3: return QStringLiteral("TURF");
    case 4: return QStringLiteral("DIRT");
    case 5: return QStringLiteral("GRVL");
    case 12: return QStringLiteral("LAKEBED");
    case 13: return QStringLiteral("WATER");
    case 14: return QStringLiteral("SNOW");
    default: return std::nullopt;
    }
}

QString edgeLightText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("LOW");
    case 2: return QStringLiteral("MED");
    case 3: return QStringLiteral("HIGH");
    default: return QStringLiteral("NONE");
    }
}

QString facilityType(AirportKind kind)
{
    switch (kind) {
    case AirportKind::seaplaneBase: return QStringLiteral("SEAPLANE BASE");
    case AirportKind::heliport: return QStringLiteral("HELIPORT");
    case AirportKind::land: break;
    }
    return QStringLiteral("AIRPORT");
}

// The row's kind gives the type, and the name refines it in two cases: weather stations broadcast
// under the ATIS kind, and the common frequency, whose meaning depends on whether the field has a
// tower.
QString frequencyType(const FrequencyRecord& f, bool towered)
{
    const QString upper = f.name.toUpper();
    switch (f.kind) {
    case FrequencyKind::atis:
        if (upper.contains(QLatin1String("AWOS"))) {
            return QStringLiteral("AWOS");
        }
        return upper.contains(QLatin1String("ASOS")) ? QStringLiteral("ASOS") : QStringLiteral("ATIS");
    // The common frequency is the traffic frequency where no tower runs the field.
    case FrequencyKind::unicom:
        // With a tower, "UNICOM" stays UNICOM but "CTAF/UNICOM" becomes CTAF; without one both
        // become CTAF.
        return towered && !upper.contains(QLatin1String("CTAF")) ? QStringLiteral("UNICOM") : QStringLiteral("CTAF");
    case FrequencyKind::clearance: return QStringLiteral("CLNC");
    case FrequencyKind::ground: return QStringLiteral("GND");
    case FrequencyKind::tower: return QStringLiteral("TWR");
    case FrequencyKind::approach: return QStringLiteral("APP");
    case FrequencyKind::departure: return QStringLiteral("DEP");
    }
    return QStringLiteral("OTHER");
}

// Converts a runway or helipad to feet, text and headings. Two ends give length and headings from
// their positions; a single end relies on the length and heading read from the row.
std::optional<PackRunway> runway(const RunwayRecord& r, RowProblems& problems)
{
    PackRunway out;
    out.base = r.base;
    out.reciprocal = r.reciprocal;
    out.widthFeet = static_cast<int>(std::lround(r.widthMeters * kFeetPerMeter));
    out.surface = surfaceText(r.surfaceCode);
    out.edgeLights = edgeLightText(r.edgeLightCode);
    out.hard = r.kind == RunwayKind::land && (r.surfaceCode == 1 || r.surfaceCode == 2);
    if (r.reciprocal) {
        out.designation = r.base.designation + QLatin1Char('/') + r.reciprocal->designation;
        const Geodesy g = inverse(r.base.position, r.reciprocal->position);
        out.lengthFeet = static_cast<int>(std::lround(g.meters * kFeetPerMeter));
        out.baseTrueHeading = heading(g.initialAzimuth);
        // The final azimuth still points away from the base end, so it is turned round: a runway
        // arriving at 90 degrees has a reciprocal heading of 270.
        out.reciprocalTrueHeading = heading(g.finalAzimuth + 180.0);
    } else {
        out.designation = r.base.designation;
        // A pad without a length counts as 0 and is dropped by the check below.
        out.lengthFeet = static_cast<int>(std::lround(r.helipadLengthMeters.value_or(0) * kFeetPerMeter));
        out.baseTrueHeading = heading(r.helipadHeading.value_or(0));
    }
    // Tested after rounding, so anything shorter than half a foot is left out as well.
    if (out.lengthFeet <= 0) {
        problems.leftOut(QStringLiteral("runways of zero length"));
        return std::nullopt;
    }
    return out;
}

// Reads the type from the end of the source's name; a name with none of these endings is a plain
// VOR.
QString vorType(const QString& name)
{
    if (name.endsWith(QLatin1String("VORTAC"))) {
        return QStringLiteral("VORTAC");
    }
    if (name.endsWith(QLatin1String("VOR-DME")) || name.endsWith(QLatin1String("VOR/DME"))) {
        return QStringLiteral("VOR-DME");
    }
    return QStringLiteral("VOR");
}

// The name without the source's type suffix: "SAN JOSE VOR-DME" is "SAN JOSE".
QString plainName(const QString& name)
{
    // The suffix must follow white space and stand at the end, so a name made up of "VOR" alone is
    // kept whole.
    static const QRegularExpression suffix(QStringLiteral("\\s+(VORTAC|VOR-DME|VOR/DME|VOR|NDB-DME|NDB|TACAN|DME)$"));
    QString out = name;
    out.remove(suffix);
    return out;
}

// Squared distance in degrees of latitude, with longitude shrunk by the cosine: at 60 degrees
// north one degree of longitude counts as half. It serves to rank neighbours and to test small
// limits, where the missing square root makes no difference as long as the limit is squared too.
double squaredDistance(const GeoPoint& a, const GeoPoint& b)
{
    const double dy = a.latitude - b.latitude;
    const double dx = (a.longitude - b.longitude) * std::cos(a.latitude * 3.14159265358979 / 180.0);
    return dx * dx + dy * dy;
}

QString airwayType(const QString& name)
{
    if (name.startsWith(QLatin1Char('V'))) {
        return QStringLiteral("VICTOR");
    }
    if (name.startsWith(QLatin1Char('J'))) {
        return QStringLiteral("JET");
    }
    return QStringLiteral("RNAV");
}

QString nodeKey(const QString& id, const GeoPoint& p)
{
    return id + QLatin1Char('@') + QString::number(p.latitude, 'f', 2) + QLatin1Char(',') + QString::number(p.longitude, 'f', 2);
}

// Orders each airway's segments into runs of fixes: from an end (a fix on one segment) along
// unused segments; what remains (a loop, a branch) starts a new piece.
std::vector<PackAirway> orderAirways(const std::vector<const AirwaySegmentRecord*>& segments)
{
    // An ordered map, so the airways come out by name in the same order each time.
    std::map<QString, std::vector<const AirwaySegmentRecord*>> byName;
    for (const AirwaySegmentRecord* s : segments) {
        byName[s->name].push_back(s);
    }
    std::vector<PackAirway> airways;
    for (const auto& [name, list] : byName) {
        struct Edge {
            QString a, b;
            const AirwaySegmentRecord* segment;
            bool used = false;
        };
        std::vector<Edge> edges;
        QHash<QString, std::vector<std::size_t>> incident;
        QHash<QString, std::pair<QString, GeoPoint>> nodes;
        QSet<QString> seenEdges;
        for (const AirwaySegmentRecord* s : list) {
            const QString a = nodeKey(s->from, s->fromPosition);
            const QString b = nodeKey(s->to, s->toPosition);
            // The smaller key goes first, so A to B and B to A count as one edge. The first
            // segment seen is kept, along with its altitudes.
            const QString key = a < b ? a + QLatin1Char('|') + b : b + QLatin1Char('|') + a;
            if (a == b || seenEdges.contains(key)) {
                continue;
            }
            seenEdges.insert(key);
            nodes.insert(a, {s->from, s->fromPosition});
            nodes.insert(b, {s->to, s->toPosition});
            // The edge's index is taken before the edge is added, when the size of the list is the
            // place it will get.
            incident[a].push_back(edges.size());
            incident[b].push_back(edges.size());
            edges.push_back({a, b, s});
        }
        // Ends first, west to east then south to north, so that pieces start at the same place
        // every build.
        QStringList starts = nodes.keys();
        std::sort(starts.begin(), starts.end(), [&](const QString& x, const QString& y) {
            const bool xEnd = incident[x].size() == 1;
            const bool yEnd = incident[y].size() == 1;
            if (xEnd != yEnd) {
                return xEnd;
            }
            const GeoPoint& px = nodes[x].second;
            const GeoPoint& py = nodes[y].second;
            return px.longitude != py.longitude ? px.longitude < py.longitude : px.latitude < py.latitude;
        });
        int piece = 0;
        // Each point is tried as a start. One whose edges are all used yields no points and no
        // piece. For a fork at B with ends A, C and D, the walk from A may take B and C as piece
        // 0, and D then starts piece 1 with D, B.
        for (const QString& start : starts) {
            QString at = start;
            PackAirway airway{name, airwayType(name), piece, {}};
            for (;;) {
                std::optional<std::size_t> next;
                for (std::size_t e : incident[at]) {
                    if (!edges[e].used) {
                        next = e;
                        break;
                    }
                }
                // A point carries the altitudes of the segment that leaves it. For A-B and B-C, A
                // gets those of A-B, B those of B-C, and C, where the walk ends, has none.
                PackAirwayPoint point{nodes[at].first, nodes[at].second, std::nullopt, std::nullopt};
                if (!next) {
                    // Without this test a start with no unused edge would leave a stray single
                    // point.
                    if (!airway.points.empty()) {
                        airway.points.push_back(point);
                    }
                    break;
                }
                Edge& edge = edges[*next];
                // Marking the edge makes the walk end even on a loop, since each step uses up one
                // edge.
                edge.used = true;
                point.minimumAltitude = edge.segment->baseHundredsFeet * 100;
                point.maximumAltitude = edge.segment->topHundredsFeet * 100;
                airway.points.push_back(point);
                at = edge.a == at ? edge.b : edge.a;
            }
            if (airway.points.size() >= 2) {
                airways.push_back(std::move(airway));
                // Counted only when a piece is kept, so the numbers within an airway run 0, 1, 2
                // without gaps.
                ++piece;
            }
        }
    }
    return airways;
}

} // namespace

// Finds the state of a point, or nothing if it is not to be kept. A point inside a state counts
// whatever its identifier; the foreign code test applies only to the fallback for points just
// outside. Callers with an empty identifier skip that test in effect, as it needs four letters.
std::optional<QString> AviationAssembler::usState(const StateLocator& states, const GeoPoint& p, const QString& id)
{
    if (auto inside = states.stateAt(p)) {
        return inside;
    }
    // Four letters not starting with K or P are another country's ICAO code (CYVR, MMTJ).
    static const QRegularExpression foreign(QStringLiteral("^[A-JL-OQ-Z][A-Z]{3}$"));
    if (foreign.match(id).hasMatch()) {
        return std::nullopt;
    }
    return states.stateNear(p, kNearStateDegrees);
}

// Pairs a VHF frequency with its channel number; even 50 kHz steps are X and odd ones Y. 110.55 is
// step 51, so 17 + 25 = 42 and the result is 42Y.
std::optional<QString> AviationAssembler::tacanChannel(double megahertz)
{
    const long steps = std::lround((megahertz - 108.0) * 20.0); // 50 kHz steps from 108.00
    if (steps < 0 || megahertz > 117.951) {
        return std::nullopt;
    }
    long channel = 0;
    long within = 0;
    // The numbering jumps from 59 to 70 between 112.25 and 112.30, so the upper part counts from
    // its own base: 113.00 is step 14 and gives 77X. The limit lies halfway between the two
    // frequencies, where floating-point error cannot put a value on the wrong side.
    if (megahertz < 112.275) {
        channel = 17 + steps / 2;
        within = steps % 2;
    } else {
        const long upper = std::lround((megahertz - 112.30) * 20.0);
        if (upper < 0) {
            return std::nullopt;
        }
        channel = 70 + upper / 2;
        within = upper % 2;
    }
    return QString::number(channel) + (within == 0 ? QLatin1Char('X') : QLatin1Char('Y'));
}

// East is positive: -13.6 becomes "14W". A value that rounds to zero is written "0E" whatever its
// sign, so -0.3 does not become "0W".
QString AviationAssembler::variationText(double degrees)
{
    const long whole = std::lround(std::abs(degrees));
    return QString::number(whole) + (degrees < 0 && whole != 0 ? QLatin1Char('W') : QLatin1Char('E'));
}

AviationDataset AviationAssembler::assemble(const Sources& sources, const StateLocator& states, RowProblems& problems)
{
    AviationDataset out;

    // Navaids first: the airports take their variation from the nearest VOR.
    QHash<QString, std::size_t> navaidIndex; // id + type
    // Set aside until the VORs and NDBs are all indexed, since the aid a DME belongs to may come
    // later in the source. The pointers refer to the caller's records, which stay unchanged here.
    std::vector<const NavaidRecord*> dmes;
    // One navaid of an identifier and type (the table's key); a second is the source's duplicate.
    const auto addNavaid = [&](PackNavaid p) {
        const QString key = p.id + QLatin1Char('/') + p.type;
        if (navaidIndex.contains(key)) {
            problems.leftOut(QStringLiteral("duplicate navaids"));
            return;
        }
        // The index is the size before the push, so it names the place the navaid is about to
        // take.
        navaidIndex.insert(key, out.navaids.size());
        out.navaids.push_back(std::move(p));
    };
    for (const NavaidRecord& n : sources.navaids) {
        if (n.kind == NavaidKind::dme) {
            dmes.push_back(&n);
            continue;
        }
        if (n.kind != NavaidKind::vor && n.kind != NavaidKind::ndb) {
            continue;
        }
        const std::optional<QString> state = usState(states, n.position, QString());
        if (!state) {
            continue;
        }
        PackNavaid p;
        p.id = n.id;
        p.name = plainName(n.name);
        p.type = n.kind == NavaidKind::ndb ? QStringLiteral("NDB") : vorType(n.name);
        p.position = n.position;
        p.frequency = n.frequency;
        p.elevationFeet = n.elevationFeet;
        // Only VORs get a variation, and its presence is what later picks the candidates for the
        // airports.
        if (n.kind == NavaidKind::vor) {
            p.magneticVariation = variationText(n.slavedVariation);
            p.variationDegrees = n.slavedVariation;
        }
        p.state = *state;
        addNavaid(std::move(p));
    }
    // A DME beside a VOR or NDB of its identifier gives that aid its channel; one alone is a
    // DME or TACAN of its own. Those of landing systems are left out.
    for (const NavaidRecord* d : dmes) {
        if (d->name.contains(QLatin1String("ILS")) || d->name.contains(QLatin1String("LOC")) || d->id.startsWith(QLatin1String("I-"))) {
            continue;
        }
        std::optional<std::size_t> host;
        // The types are tried in this order, so a VOR of any sort is preferred to an NDB of the
        // same identifier. The limit of 0.02 degrees is about 2 km and is squared to match
        // squaredDistance(); it keeps apart aids that merely share an identifier.
        for (const QString& type : {QStringLiteral("VORTAC"), QStringLiteral("VOR-DME"), QStringLiteral("VOR"), QStringLiteral("NDB")}) {
            const auto it = navaidIndex.constFind(d->id + QLatin1Char('/') + type);
            if (it != navaidIndex.constEnd() && squaredDistance(out.navaids[*it].position, d->position) < 0.02 * 0.02) {
                host = *it;
                break;
            }
        }
        if (host) {
            PackNavaid& n = out.navaids[*host];
            if (n.type == QStringLiteral("NDB")) {
                n.type = QStringLiteral("NDB-DME");
            } else {
                n.channel = tacanChannel(d->frequency);
            }
            continue;
        }
        const std::optional<QString> state = usState(states, d->position, QString());
        if (!state) {
            continue;
        }
        PackNavaid p;
        p.id = d->id;
        p.name = plainName(d->name);
        p.type = d->name.endsWith(QLatin1String("TACAN")) ? QStringLiteral("TACAN") : QStringLiteral("DME");
        p.position = d->position;
        p.frequency = d->frequency;
        p.channel = tacanChannel(d->frequency);
        p.elevationFeet = d->elevationFeet;
        p.state = *state;
        addNavaid(std::move(p));
    }
    // Pointers into out.navaids are taken only now, after the last addNavaid(): another push could
    // move the elements and leave them dangling.
    std::vector<const PackNavaid*> vors;
    for (const PackNavaid& n : out.navaids) {
        if (n.variationDegrees) {
            vors.push_back(&n);
        }
    }

    for (const AirportRecord& a : sources.airports) {
        const std::optional<GeoPoint> position = a.position();
        if (!position || !plausiblePosition(*position)) {
            continue;
        }
        // Here the identifier is passed on, so an airport just across the border with a foreign
        // code is not drawn into the nearby state.
        const std::optional<QString> state = usState(states, *position, a.id);
        if (!state) {
            continue;
        }
        PackAirport p;
        p.id = a.id;
        static const QRegularExpression icao(QStringLiteral("^[KP][A-Z]{3}$"));
        // Only four letters starting with K or P count as an ICAO code; an identifier such as
        // "1B9" leaves the field empty.
        if (icao.match(a.id).hasMatch()) {
            p.icaoId = a.id;
        }
        p.name = a.name;
        p.state = *state;
        p.position = *position;
        p.elevationFeet = a.elevationFeet;
        p.facilityType = facilityType(a.kind);
        p.tower = a.hasTower();
        p.closed = a.closed;
        // A plain scan over the VORs; on a tie the first one stays. With no VOR in the dataset the
        // variation remains unset.
        const PackNavaid* nearest = nullptr;
        double best = 0;
        for (const PackNavaid* v : vors) {
            const double d = squaredDistance(*position, v->position);
            if (!nearest || d < best) {
                nearest = v;
                best = d;
            }
        }
        if (nearest) {
            p.magneticVariation = nearest->magneticVariation;
        }
        for (const RunwayRecord& r : a.runways) {
            if (auto made = runway(r, problems)) {
                p.runways.push_back(std::move(*made));
            }
        }
        for (const FrequencyRecord& f : a.frequencies) {
            PackFrequency freq{frequencyType(f, p.tower), f.megahertz, f.name};
            // A UNICOM frequency replaces what is there, while a CTAF one only fills a gap. For
            // the ctaf field below, whichever CTAF or TWR row comes first keeps its place. A field
            // without a tower and with one common frequency of 122.8 thus gets 122.8 in both.
            if (freq.type == QStringLiteral("UNICOM") || (freq.type == QStringLiteral("CTAF") && !p.unicom)) {
                p.unicom = f.megahertz;
            }
            if (freq.type == QStringLiteral("CTAF") && !p.ctaf) {
                p.ctaf = f.megahertz;
            }
            if (freq.type == QStringLiteral("TWR") && !p.ctaf) {
                p.ctaf = f.megahertz; // the traffic frequency when the tower is closed
            }
            p.frequencies.push_back(std::move(freq));
        }
        out.airports.push_back(std::move(p));
    }

    QSet<QString> fixIds;
    QSet<QString> usPoints; // fixes and navaids of the pack, by name and position
    for (const PackNavaid& n : out.navaids) {
        usPoints.insert(nodeKey(n.id, n.position));
    }
    for (const FixRecord& f : sources.fixes) {
        const std::optional<QString> state = usState(states, f.position, QString());
        if (!state) {
            continue;
        }
        // Added before the duplicate test: a second fix of the same name is not stored, yet airway
        // segments that end at its position are still kept.
        usPoints.insert(nodeKey(f.id, f.position));
        if (fixIds.contains(f.id)) {
            problems.leftOut(QStringLiteral("duplicate fixes"));
            continue;
        }
        fixIds.insert(f.id);
        out.fixes.push_back({f.id, f.position, *state});
    }

    // One letter and one to four digits, nothing more: V334 and Q105 pass, A1 does not.
    // airwayType() relies on this when it calls all but V and J RNAV.
    static const QRegularExpression routeName(QStringLiteral("^[VJTQ]\\d{1,4}$"));
    std::vector<const AirwaySegmentRecord*> kept;
    for (const AirwaySegmentRecord& s : sources.airways) {
        if (!routeName.match(s.name).hasMatch()) {
            continue;
        }
        // Both ends must be points of the pack: that keeps the U.S. V334, not Tunisia's.
        if (usPoints.contains(nodeKey(s.from, s.fromPosition)) && usPoints.contains(nodeKey(s.to, s.toPosition))) {
            kept.push_back(&s);
        }
    }
    out.airways = orderAirways(kept);

    QSet<QString> airportIds;
    for (const PackAirport& a : out.airports) {
        airportIds.insert(a.id);
    }
    // Keeps the source's order and drops stations that have no airport in the dataset.
    for (const QString& station : sources.weatherStations) {
        if (airportIds.contains(station)) {
            out.weatherStations.push_back(station);
        }
    }
    return out;
}

} // namespace qm::datapack
