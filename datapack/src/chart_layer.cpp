/*
 * Turns the dataset into the symbols and labels of one chart kind at one zoom level, then answers
 * which of them touch a given rectangle. The constructor does all the work in a fixed order:
 * choose the symbols, index them by tile and reserve their space, then place labels greedily in
 * whatever space is left. Positions are Web Mercator pixels for the whole area, so a label
 * crossing a tile edge has the same position in both tiles. Symbols keep pointers into the
 * dataset, which must therefore outlive any use made of them.
 */
#include "chart_layer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::datapack {

namespace {

// Besides being the index cell, this is the scale of the projection: the world is 256 pixels wide
// at zoom 0 and doubles with each level. The 64-pixel grid serves only the collision tests.
constexpr double kTile = 256;
constexpr double kTakenCell = 64;

// Going through quint32 keeps a negative y from sign-extending over the x half: (-1, 2) gives
// 0xFFFFFFFF00000002.
quint64 cellKey(int x, int y) { return (static_cast<quint64>(static_cast<quint32>(x)) << 32) | static_cast<quint32>(y); }

// Calls f for every cell the rectangle covers, right and bottom edges included, so 0 to 256 at
// size 256 visits cells 0 and 1. floor, unlike a plain cast, puts -10 in cell -1 rather than cell
// 0. f cannot end the walk early.
template <typename F> void forCells(const QRectF& r, double size, F f)
{
    for (int x = static_cast<int>(std::floor(r.left() / size)); x <= static_cast<int>(std::floor(r.right() / size)); ++x) {
        for (int y = static_cast<int>(std::floor(r.top() / size)); y <= static_cast<int>(std::floor(r.bottom() / size)); ++y) {
            f(cellKey(x, y));
        }
    }
}

// The items indexed under the tiles a rectangle covers that touch it, once each, in their order.
template <typename T, typename Bounds>
std::vector<const T*> touching(const QHash<quint64, std::vector<std::uint32_t>>& index, const std::vector<T>& items, const QRectF& r, Bounds bounds)
{
    std::vector<std::uint32_t> found;
    forCells(r, kTile, [&](quint64 k) {
        const auto it = index.constFind(k);
        if (it != index.constEnd()) {
            found.insert(found.end(), it->begin(), it->end());
        }
    });
    // An item spanning several tiles is found once per tile. Sorting the indices brings the
    // duplicates together and also restores insertion order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<const T*> out;
    for (std::uint32_t i : found) {
        // Sharing a tile is only a coarse match, so the real bounds decide.
        if (bounds(items[i]).intersects(r)) {
            out.push_back(&items[i]);
        }
    }
    return out;
}

// A paved runway of at least `feet`: 3,000 ft keeps a field on the small-scale and IFR charts;
// from 1,500 ft the VFR chart draws the runway pattern, as sectionals do.
bool hardRunway(const PackAirport& a, int feet = 3000)
{
    return std::any_of(a.runways.begin(), a.runways.end(), [&](const PackRunway& r) { return r.hard && r.lengthFeet >= feet; });
}

// NDB types give a whole number. Others get two decimals less one trailing zero: 113.25 stays
// "113.25", 112.3 gives "112.3" and 112 gives "112.0".
QString frequencyText(const PackNavaid& n)
{
    if (n.type.startsWith(QLatin1String("NDB"))) {
        return QString::number(std::lround(n.frequency));
    }
    QString text = QString::number(n.frequency, 'f', 2);
    return text.endsWith(QLatin1Char('0')) ? text.chopped(1) : text;
}

// The first "TWR" entry in list order wins; a field without one gives nothing.
std::optional<double> towerFrequency(const PackAirport& a)
{
    for (const PackFrequency& f : a.frequencies) {
        if (f.type == QLatin1String("TWR")) {
            return f.megahertz;
        }
    }
    return std::nullopt;
}

} // namespace

double worldX(double longitude, int zoom) { return (longitude + 180.0) / 360.0 * kTile * std::ldexp(1.0, zoom); }
// y grows southwards, with the equator at 128 at zoom 0. The clamp keeps the poles, where the
// tangent and 1/cos blow up, at a finite position near the edge of the square world.
double worldY(double latitude, int zoom)
{
    const double clamped = std::clamp(latitude, -85.05, 85.05) * std::numbers::pi / 180.0;
    return (1.0 - std::log(std::tan(clamped) + 1.0 / std::cos(clamped)) / std::numbers::pi) / 2.0 * kTile * std::ldexp(1.0, zoom);
}
double longitudeOf(double x, int zoom) { return x / (kTile * std::ldexp(1.0, zoom)) * 360.0 - 180.0; }
// Inverse of worldY, except that latitudes beyond the clamp come back as about 85.05.
double latitudeOf(double y, int zoom)
{
    const double n = std::numbers::pi * (1.0 - 2.0 * y / (kTile * std::ldexp(1.0, zoom)));
    return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

ChartLayer::ChartLayer(ChartKind kind, const AviationDataset& data, int zoom, const QRectF& area) : m_kind(kind), m_zoom(zoom)
{
    addSymbols(data, area);
    for (std::uint32_t i = 0; i < m_symbols.size(); ++i) {
        forCells(m_symbols[i].bounds(), kTile, [&](quint64 k) { m_symbolTiles[k].push_back(i); });
        // Roses and fixes reserve nothing here. A rose surrounds its navaid and would block that
        // navaid's own label; fixes are reserved later, inside addLabels.
        if (m_symbols[i].kind != ChartSymbol::Kind::compassRose && m_symbols[i].kind != ChartSymbol::Kind::fix) {
            occupy(m_symbols[i].bounds());
        }
    }
    addLabels(data, area);
    for (std::uint32_t i = 0; i < m_labels.size(); ++i) {
        forCells(m_labels[i].rect, kTile, [&](quint64 k) { m_labelTiles[k].push_back(i); });
    }
}

// The widest line sets the width and the line count the height; empty text still counts as one
// line. Font metrics need a running QGuiApplication, and the size holds only for text drawn in
// this same font.
QSizeF ChartLayer::labelSize(const QString& text, int pointSize, bool boxed)
{
    const QFontMetricsF fm(QFont(QStringLiteral("DejaVu Sans"), pointSize, QFont::Bold));
    double width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        width = std::max(width, fm.horizontalAdvance(line));
    }
    const double pad = boxed ? 4 : 2;
    return {width + pad, fm.height() * lines.size() + (boxed ? 2 : 0)};
}

void ChartLayer::addSymbols(const AviationDataset& data, const QRectF& area)
{
    const ChartStyle s;
    // The 64-pixel margin takes in items centred just outside the area whose symbol or label
    // reaches into it.
    const QRectF reach = area.adjusted(-64, -64, 64, 64);
    const auto at = [&](const GeoPoint& g) { return QPointF(worldX(g.longitude, m_zoom), worldY(g.latitude, m_zoom)); };
    const bool high = m_kind == ChartKind::ifrHigh;
    if (m_kind == ChartKind::ifrLow && m_zoom >= 9) {
        // The fixes along the airways: the rest (approach fixes) would bury the airways.
        QSet<QString> onAirways;
        for (const PackAirway& w : data.airways) {
            for (const PackAirwayPoint& point : w.points) {
                onAirways.insert(point.fixId);
            }
        }
        for (const PackFix& f : data.fixes) {
            const QPointF c = at(f.position);
            if (reach.contains(c) && onAirways.contains(f.id)) {
                m_symbols.push_back({ChartSymbol::Kind::fix, c, s.fix, 4, 0, nullptr, &f});
            }
        }
    }
    for (const PackNavaid& n : data.navaids) {
        const QPointF c = at(n.position);
        const bool ndb = n.type.startsWith(QLatin1String("NDB"));
        // The "VOR" prefix also admits VOR-DME and VORTAC, so the high chart drops TACAN, DME and
        // NDB types. The same test is repeated in addLabels, and the two must agree or labels
        // appear without symbols.
        if (!reach.contains(c) || (high && !n.type.startsWith(QLatin1String("VOR"))) || (ndb && m_zoom < 7)) {
            continue;
        }
        if (ndb) {
            m_symbols.push_back({ChartSymbol::Kind::ndb, c, s.untowered, 5});
            continue;
        }
        // Pushed before the navaid's own symbol, so queries return the rose first. It needs a
        // known variation to turn by.
        if (m_kind == ChartKind::vfr && m_zoom >= 7 && n.variationDegrees && n.type != QLatin1String("DME")) {
            m_symbols.push_back({ChartSymbol::Kind::compassRose, c, s.towered, m_zoom >= 9 ? 40.0 : 24.0, *n.variationDegrees});
        }
        m_symbols.push_back({ChartSymbol::Kind::vor, c, high ? s.jet : s.towered, 4});
    }
    for (const PackAirport& a : data.airports) {
        const QPointF c = at(a.position);
        if (!reach.contains(c) || a.closed || (a.facilityType == QLatin1String("HELIPORT") && m_zoom < 10)) {
            continue;
        }
        const bool hard = hardRunway(a);
        // Hard here means at least 3,000 ft. The VFR chart thins out fields only below zoom 7, the
        // low chart always wants a hard runway, and the high chart wants a tower as well.
        if ((m_kind == ChartKind::vfr && m_zoom < 7 && !(a.tower || hard)) || (m_kind == ChartKind::ifrLow && !hard) ||
            (high && !(a.tower && hard))) {
            continue;
        }
        const QColor colour = m_kind == ChartKind::vfr ? (a.tower ? s.towered : s.untowered) : (high ? s.jet : s.towered);
        const double radius = m_zoom >= 9 ? 7 : 5;
        // The shorter 1,500 ft limit applies to the pattern only: at zoom 9 a paved 2,000 ft field
        // gets radius 8, while a grass one gets a plain symbol of 4.9.
        const bool pattern = m_kind == ChartKind::vfr && m_zoom >= 8 && hardRunway(a, 1500);
        m_symbols.push_back({pattern ? ChartSymbol::Kind::runwayPattern : ChartSymbol::Kind::airport, c, colour,
            pattern ? radius + 1 : radius * 0.7, 0, &a});
    }
}

void ChartLayer::addLabels(const AviationDataset& data, const QRectF& area)
{
    const ChartStyle s;
    const QRectF reach = area.adjusted(-64, -64, 64, 64);
    const auto at = [&](const GeoPoint& g) { return QPointF(worldX(g.longitude, m_zoom), worldY(g.latitude, m_zoom)); };
    const bool vfr = m_kind == ChartKind::vfr;
    const bool high = m_kind == ChartKind::ifrHigh;

    // By what a pilot looks for first: towered fields, navaids, the other fields, the airways, fixes.
    std::vector<const ChartSymbol*> airports, navaids, fixes;
    for (const ChartSymbol& sym : m_symbols) {
        if (sym.airport) {
            airports.push_back(&sym);
        }
    }
    // Towered fields first, then those with a hard runway, ties in dataset order. The pointers go
    // into m_symbols, so nothing may be added to it while labels are being placed.
    std::stable_sort(airports.begin(), airports.end(), [](const ChartSymbol* x, const ChartSymbol* y) {
        return x->airport->tower != y->airport->tower ? x->airport->tower : hardRunway(*x->airport) > hardRunway(*y->airport);
    });
    const auto airportLabel = [&](const ChartSymbol& sym) {
        const PackAirport& a = *sym.airport;
        if (!(m_zoom >= 8 || (m_zoom >= 6 && a.tower))) {
            return;
        }
        QString label = a.icaoId.value_or(a.id);
        if (m_zoom >= 9 && vfr) {
            // A towered field without a "TWR" entry shows no frequency, even if it has a CTAF.
            // Elevation 1234.6 with tower 118.3 gives a second line of "1235 118.30".
            const std::optional<double> frequency = a.tower ? towerFrequency(a) : a.ctaf;
            label += QStringLiteral("\n%1").arg(std::lround(a.elevationFeet));
            if (frequency) {
                label += QStringLiteral(" %1").arg(*frequency, 0, 'f', 2);
            }
        }
        place(sym.at, sym.radius + 2, label, sym.colour, false);
    };
    for (const ChartSymbol* sym : airports) {
        if (sym->airport->tower) {
            airportLabel(*sym);
        }
    }
    if (m_zoom >= 7) {
        // Read from the dataset again because navaid symbols carry no link to their record. NDB
        // labels start later than their symbols, at zoom 9 on the VFR chart and 8 on the others.
        for (const PackNavaid& n : data.navaids) {
            const QPointF c = at(n.position);
            const bool ndb = n.type.startsWith(QLatin1String("NDB"));
            if (!reach.contains(c) || (high && !n.type.startsWith(QLatin1String("VOR"))) || (ndb && (vfr ? m_zoom < 9 : m_zoom < 8))) {
                continue;
            }
            const QString line = frequencyText(n) + QLatin1Char(' ') + n.id;
            const QString text = m_zoom >= 9 ? n.name.toUpper() + QLatin1Char('\n') + line : (vfr ? n.id : line);
            place(c, 6, text, ndb ? s.untowered : (high ? s.jet : s.towered), !vfr || m_zoom >= 9);
        }
    }
    // Reserved only now, so labels of towered fields and navaids may cover a fix, while everything
    // placed from here on avoids them.
    for (const ChartSymbol& sym : m_symbols) {
        if (sym.kind == ChartSymbol::Kind::fix) {
            occupy(sym.bounds());
        }
    }
    for (const ChartSymbol* sym : airports) {
        if (!sym->airport->tower) {
            airportLabel(*sym);
        }
    }
    if (!vfr && m_zoom >= 7) {
        // An airway's identifier (and on the low chart its minimum altitude) on long enough segments.
        const double minimum = m_zoom >= 9 ? 110 : 150;
        for (const PackAirway& w : data.airways) {
            // The high chart keeps only "JET" airways; the low chart keeps the rest except "RNAV".
            if ((w.type == QLatin1String("JET")) != high || w.type == QLatin1String("RNAV")) {
                continue;
            }
            for (std::size_t i = 1; i < w.points.size(); ++i) {
                const QPointF a = at(w.points[i - 1].position), b = at(w.points[i].position);
                const QPointF mid = (a + b) / 2;
                // The length is in pixels at this zoom, so the same segment may gain its label
                // only on zooming in.
                if (!reach.contains(mid) || std::hypot(b.x() - a.x(), b.y() - a.y()) < minimum) {
                    continue;
                }
                QString text = w.id;
                if (!high && w.points[i - 1].minimumAltitude && *w.points[i - 1].minimumAltitude > 0) {
                    text += QStringLiteral("\n%1").arg(*w.points[i - 1].minimumAltitude);
                }
                // Tries the middle, then either side of it: 100, 70 and 130 pixels along a
                // 200-pixel segment. The first success ends the search, leaving at most one label
                // per segment.
                for (double t : {0.5, 0.35, 0.65}) {
                    if (place(a + (b - a) * t, 0, text, high ? s.jet : s.victor, true, true)) {
                        break;
                    }
                }
            }
        }
    }
    // Last in line, so fix names get only the space nothing else took, one zoom level after their
    // symbols appear.
    if (m_kind == ChartKind::ifrLow && m_zoom >= 10) {
        for (const ChartSymbol& sym : m_symbols) {
            if (sym.fix) {
                place(sym.at, sym.radius + 3, sym.fix->id, s.fix, false);
            }
        }
    }
}

// Takes the first free spot and reserves it at once, which makes the order of calls the order of
// priority. With no free spot it returns false and the label is dropped.
bool ChartLayer::place(const QPointF& anchor, double clearance, const QString& text, const QColor& colour, bool boxed, bool centred)
{
    const int pointSize = m_zoom >= 9 ? 8 : 7;
    const QSizeF size = labelSize(text, pointSize, boxed);
    const double w = size.width(), h = size.height(), c = clearance;
    std::vector<QPointF> corners;
    if (centred) {
        corners = {QPointF(-w / 2, -h / 2)};
    } else {
        // Right, left, above, below, then the four diagonals. The factor 0.7, about cos 45°, keeps
        // a diagonal label's nearest corner roughly the clearance away from the anchor.
        corners = {QPointF(c, -h / 2), QPointF(-c - w, -h / 2), QPointF(-w / 2, -c - h), QPointF(-w / 2, c), QPointF(c * 0.7, -c * 0.7 - h),
            QPointF(c * 0.7, c * 0.7), QPointF(-c * 0.7 - w, -c * 0.7 - h), QPointF(-c * 0.7 - w, c * 0.7)};
    }
    for (const QPointF& corner : corners) {
        const QRectF r(anchor + corner, size);
        if (isFree(r)) {
            occupy(r);
            m_labels.push_back({r, text, colour, pointSize, boxed});
            return true;
        }
    }
    return false;
}

bool ChartLayer::isFree(const QRectF& r) const
{
    bool free = true;
    forCells(r, kTakenCell, [&](quint64 k) {
        // Without this guard a later cell with no collision would set the result back to true.
        if (!free) {
            return;
        }
        const auto it = m_takenGrid.constFind(k);
        if (it != m_takenGrid.constEnd()) {
            free = std::none_of(it->begin(), it->end(), [&](std::uint32_t i) { return m_taken[i].intersects(r); });
        }
    });
    return free;
}

// Stores the rectangle once and its index in every cell it covers. The indices stay valid because
// m_taken only grows.
void ChartLayer::occupy(const QRectF& r)
{
    const auto index = static_cast<std::uint32_t>(m_taken.size());
    m_taken.push_back(r);
    forCells(r, kTakenCell, [&](quint64 k) { m_takenGrid[k].push_back(index); });
}

// The pointers lead into the layer's own storage and are valid only as long as the layer is.
std::vector<const ChartSymbol*> ChartLayer::symbolsIn(const QRectF& r) const
{
    return touching(m_symbolTiles, m_symbols, r, [](const ChartSymbol& x) { return x.bounds(); });
}

std::vector<const ChartLabel*> ChartLayer::labelsIn(const QRectF& r) const
{
    return touching(m_labelTiles, m_labels, r, [](const ChartLabel& x) { return x.rect; });
}

} // namespace qm::datapack
