/*
 * Paints map tiles with QPainter and stores them either as one MBTiles database per chart or as a
 * tree of PNG files for the base map. For a chart, the tile list comes first, and the union of its
 * tiles per zoom gives the area over which a ChartLayer places symbols and labels. The tiles are
 * then painted in parallel, and the calling thread writes the images in one transaction. Base
 * tiles use the same painter without aviation data, which makes it stop after the geography. While
 * threads draw, the painter, the layers and the geography are only read, so no lock is needed.
 */
#include "chart_set_builder.h"

#include "chart_tile_png.h"

#include "core/database/database.h"
#include "source_lines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

#include <map>

#include <cmath>
#include <numbers>

namespace qm::datapack {

namespace {

// Tile edge in pixels. It has to agree with the 256-pixel tiles that worldX and worldY count in,
// or tile numbers and drawing offsets drift apart.
constexpr int kTile = 256;

// Rows count from the north here. MBTiles counts them from the south, so the row is flipped only
// when it is written to the database.
struct TileKey {
    int z = 0, x = 0, y = 0;
};

// The pointers are borrowed and must outlive the painter. A null `data` selects the plain base
// map, and only then may `layers` be null too. Drawing is const and works on an image local to the
// call, so many threads can share one painter.
class TilePainter {
public:
    TilePainter(ChartKind kind, const AviationDataset* data, const Geography* geo, const std::map<int, ChartLayer>* layers)
        : m_kind(kind), m_data(data), m_geo(geo), m_layers(layers)
    {
    }

    QByteArray draw(const TileKey& t) const
    {
        QImage image(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
        const ChartStyle s;
        const bool aviation = m_data != nullptr;
        const bool ifr = aviation && m_kind != ChartKind::vfr;
        image.fill(ifr ? s.ifrWater : s.water);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const double ox = t.x * kTile;
        const double oy = t.y * kTile;
        // Geometry is selected from a box 48 pixels larger than the tile on each side. A stroke
        // whose centre runs just outside the edge still paints the part that reaches inside, so
        // neighbouring tiles match.
        const double margin = 48;
        const double west = longitudeOf(ox - margin, t.z), east = longitudeOf(ox + kTile + margin, t.z);
        const double north = latitudeOf(oy - margin, t.z), south = latitudeOf(oy + kTile + margin, t.z);
        const auto visible = [&](const Geography::Line& l) { return l.touches(south, north, west, east); };
        // Subtracting the tile's origin gives tile-local pixels. Symbols and labels keep world
        // pixels instead and rely on the painter being translated further down.
        const auto addTo = [&](QPainterPath& out, const Geography::Line& l, bool close) {
            for (std::size_t i = 0; i < l.points.size(); ++i) {
                const QPointF q(worldX(l.points[i].longitude, t.z) - ox, worldY(l.points[i].latitude, t.z) - oy);
                i == 0 ? out.moveTo(q) : out.lineTo(q);
            }
            if (close) {
                out.closeSubpath();
            }
        };
        const auto drawAll = [&](const std::vector<Geography::Line>& lines, bool close) {
            QPainterPath all;
            // With the winding rule, pieces of the same orientation that overlap stay filled. The
            // odd-even rule would punch a hole wherever two of them cover the same spot.
            all.setFillRule(Qt::WindingFill);
            for (const auto& l : lines) {
                if (visible(l)) {
                    addTo(all, l, close);
                }
            }
            p.drawPath(all);
        };
        const auto at = [&](const GeoPoint& g) { return QPointF(worldX(g.longitude, t.z) - ox, worldY(g.latitude, t.z) - oy); };

        // The land over the sea in one path, so the pieces it is cut into leave no seams.
        p.setPen(Qt::NoPen);
        p.setBrush(ifr ? s.ifrLand : s.land);
        drawAll(m_geo->land, true);
        if (!ifr && t.z >= 6) {
            p.setBrush(s.urban);
            drawAll(m_geo->urban, true);
        }
        // Lakes must follow the land and urban fills, since they are painted over them in the
        // water colour.
        p.setBrush(ifr ? s.ifrWater : s.water);
        drawAll(m_geo->lakes, true);
        p.setBrush(Qt::NoBrush);
        if (!ifr && t.z >= 5) {
            p.setPen(QPen(s.water.darker(115), t.z >= 8 ? 1.2 : 0.7));
            drawAll(m_geo->rivers, false);
        }
        p.setPen(QPen(s.coast, ifr ? 0.8 : 1.0));
        drawAll(m_geo->coastlines, false);
        p.setPen(QPen(s.state, 1.0, Qt::DashLine));
        drawAll(m_geo->stateLines, false);
        // A base tile ends here. Everything below reads m_data and m_layers, which are null in
        // that case.
        if (!aviation) {
            return ChartTilePng::encode(image);
        }

        // Airways under the symbols: victor (faint on the VFR chart), jet on the high chart.
        const bool high = m_kind == ChartKind::ifrHigh;
        p.setPen(QPen(high ? s.jet : (m_kind == ChartKind::vfr ? s.victorFaint : s.victor), m_kind == ChartKind::vfr ? 0.8 : 1.1));
        for (const PackAirway& w : m_data->airways) {
            // The first test keeps jet airways to the high chart and the others off it: "JET" on
            // the low chart gives true != false and is skipped, and a non-jet airway on the high
            // chart gives false != true and is skipped as well. RNAV airways are left out of all
            // three charts.
            if ((w.type == QStringLiteral("JET")) != high || w.type == QStringLiteral("RNAV")) {
                continue;
            }
            for (std::size_t i = 1; i < w.points.size(); ++i) {
                const GeoPoint& a = w.points[i - 1].position;
                const GeoPoint& b = w.points[i].position;
                // A long segment may cross the tile with both ends outside it.
                if (std::max(a.longitude, b.longitude) >= west && std::min(a.longitude, b.longitude) <= east &&
                    std::max(a.latitude, b.latitude) >= south && std::min(a.latitude, b.latitude) <= north) {
                    p.drawLine(at(w.points[i - 1].position), at(w.points[i].position));
                }
            }
        }
        // `at` throws if the zoom has no layer, so the map needs an entry for each zoom in the
        // tile list.
        const ChartLayer& layer = m_layers->at(t.z);
        const QRectF tile(ox, oy, kTile, kTile);
        // From here on the painter takes world pixels, the unit of symbol positions and label
        // rectangles. Labels come after all symbols so that no symbol covers text.
        p.translate(-ox, -oy);
        for (const ChartSymbol* sym : layer.symbolsIn(tile)) {
            drawSymbol(p, *sym);
        }
        for (const ChartLabel* label : layer.labelsIn(tile)) {
            drawLabel(p, *label);
        }
        return ChartTilePng::encode(image);
    }

private:
    // Expects a painter already translated to world pixels. Pen and brush are set anew for each
    // symbol, so nothing carries over from the one before.
    static void drawSymbol(QPainter& p, const ChartSymbol& sym)
    {
        const QPointF c = sym.at;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(sym.colour, 1.2));
        switch (sym.kind) {
        case ChartSymbol::Kind::airport:
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(sym.colour);
            p.drawEllipse(c, sym.radius, sym.radius);
            break;
        case ChartSymbol::Kind::runwayPattern:
            // The field's hard runways inside its ring.
            p.setPen(QPen(sym.colour, 1.6));
            p.drawEllipse(c, sym.radius, sym.radius);
            p.setPen(QPen(sym.colour, 2.0, Qt::SolidLine, Qt::FlatCap));
            for (const PackRunway& r : sym.airport->runways) {
                // Asking for a reciprocal as well leaves out runways without one. The line runs
                // both ways from the centre, so it stands for both directions.
                if (r.hard && r.reciprocal) {
                    // Heading is clockwise from north while y grows downwards, hence the minus on
                    // the cosine. With radius 10, heading 0 gives d = (0, -8) and heading 90 gives
                    // (8, 0), so each line is 16 pixels long, passes through the centre and ends 2
                    // pixels short of the ring. `airport` must be set for this kind of symbol.
                    const double h = r.baseTrueHeading * std::numbers::pi / 180.0;
                    const QPointF d(std::sin(h) * (sym.radius - 2), -std::cos(h) * (sym.radius - 2));
                    p.drawLine(c - d, c + d);
                }
            }
            break;
        case ChartSymbol::Kind::compassRose: {
            // Turned to magnetic north: its north tick and arrow point along the variation.
            p.save();
            p.translate(c);
            p.rotate(sym.rotation);
            const double r = sym.radius;
            QColor faint = sym.colour;
            faint.setAlpha(170);
            p.setPen(QPen(faint, 0.9));
            p.drawEllipse(QPointF(0, 0), r, r);
            for (int deg = 0; deg < 360; deg += 10) {
                p.save();
                p.rotate(deg);
                // Ticks stand every 10 degrees and point inwards from the ring: 7 pixels at 0, 90,
                // 180 and 270, 5 at the other multiples of 30, and 2.5 elsewhere.
                p.drawLine(QPointF(0, -r), QPointF(0, -r + (deg % 90 == 0 ? 7 : deg % 30 == 0 ? 5 : 2.5)));
                p.restore();
            }
            p.setPen(QPen(faint, 1.2));
            // The arrow starts where the 7-pixel north tick ends, so the two read as one line.
            p.drawLine(QPointF(0, -r + 7), QPointF(0, -r + 16));
            p.drawLine(QPointF(0, -r + 7), QPointF(-3, -r + 12));
            p.drawLine(QPointF(0, -r + 7), QPointF(3, -r + 12));
            p.restore();
            break;
        }
        case ChartSymbol::Kind::vor: {
            // A hexagon with its centre dot.
            QPolygonF hex;
            for (int i = 0; i < 6; ++i) {
                // Corners lie at 0, 60, 120 degrees and so on. The first points right, which
                // leaves the top and bottom edges flat.
                const double a = (60.0 * i) * std::numbers::pi / 180.0;
                hex << c + QPointF(std::cos(a) * sym.radius, std::sin(a) * sym.radius);
            }
            p.setBrush(Qt::white);
            p.drawPolygon(hex);
            p.setBrush(sym.colour);
            p.drawEllipse(c, 1.2, 1.2);
            break;
        }
        case ChartSymbol::Kind::ndb:
            p.setPen(QPen(sym.colour, 1.4, Qt::DotLine));
            p.drawEllipse(c, sym.radius, sym.radius);
            p.setPen(Qt::NoPen);
            p.setBrush(sym.colour);
            p.drawEllipse(c, 1.6, 1.6);
            break;
        case ChartSymbol::Kind::fix:
            p.setPen(QPen(sym.colour, 1));
            p.setBrush(Qt::white);
            // A triangle pointing up: with radius 5 its tip is 5 pixels above the point, its base
            // 3 below and 4.35 to each side.
            p.drawPolygon(QPolygonF{c + QPointF(0, -sym.radius), c + QPointF(sym.radius * 0.87, sym.radius * 0.6),
                c + QPointF(-sym.radius * 0.87, sym.radius * 0.6)});
            break;
        }
    }

    // The rectangle is final when it arrives here. Text is only centred in it, so a label shared
    // by two tiles lands on the same world pixels in both.
    static void drawLabel(QPainter& p, const ChartLabel& label)
    {
        const ChartStyle s;
        const QFont font(QStringLiteral("DejaVu Sans"), label.pointSize, QFont::Bold);
        p.setFont(font);
        if (label.boxed) {
            p.setPen(QPen(label.colour, 1));
            p.setBrush(Qt::white);
            // The half-pixel inset keeps the whole one-pixel border inside the rectangle that was
            // reserved for the label.
            p.drawRect(label.rect.adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            // A light halo keeps the text readable over lines and fills.
            p.setPen(s.halo);
            // The text is drawn four times, shifted one pixel each way in the halo colour, and the
            // real text then goes on top.
            for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
                p.drawText(label.rect.translated(d), Qt::AlignCenter, label.text);
            }
        }
        p.setPen(label.colour);
        p.drawText(label.rect, Qt::AlignCenter, label.text);
    }

    ChartKind m_kind;
    const AviationDataset* m_data;
    const Geography* m_geo;
    const std::map<int, ChartLayer>* m_layers;
};

// Both ends are inclusive. North gives the smaller row because world y grows southwards. At zoom
// 4, longitude -125 falls at 55 / 360 * 16 = 2.44 and -66.5 at 5.04, so columns 2 to 5 are
// returned.
std::vector<TileKey> tilesOver(double south, double north, double west, double east, int z)
{
    std::vector<TileKey> tiles;
    const int x0 = static_cast<int>(worldX(west, z) / kTile), x1 = static_cast<int>(worldX(east, z) / kTile);
    const int y0 = static_cast<int>(worldY(north, z) / kTile), y1 = static_cast<int>(worldY(south, z) / kTile);
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            tiles.push_back({z, x, y});
        }
    }
    return tiles;
}

// The 48 states are covered from zoom 4 up to chartMaxZoom, and deeper zooms cover only the detail
// box. If detailMaxZoom is not above chartMaxZoom, the second loop adds nothing.
std::vector<TileKey> chartTiles(const PackOptions& o)
{
    std::vector<TileKey> tiles;
    for (int z = 4; z <= o.chartMaxZoom; ++z) {
        const auto part = tilesOver(24.0, 49.5, -125.0, -66.5, z); // the 48 states
        tiles.insert(tiles.end(), part.begin(), part.end());
    }
    for (int z = o.chartMaxZoom + 1; z <= o.detailMaxZoom; ++z) {
        const auto part = tilesOver(o.detailSouth, o.detailNorth, o.detailWest, o.detailEast, z);
        tiles.insert(tiles.end(), part.begin(), part.end());
    }
    return tiles;
}

} // namespace

// The key also forms the file name and appears in the progress text, so changing it renames the
// output.
QString ChartSetBuilder::key(ChartKind kind)
{
    switch (kind) {
    case ChartKind::vfr: return QStringLiteral("vfr_sectionals");
    case ChartKind::ifrLow: return QStringLiteral("ifr_low");
    case ChartKind::ifrHigh: return QStringLiteral("ifr_high");
    }
    return {};
}

QString ChartSetBuilder::fileName(ChartKind kind) { return key(kind) + QStringLiteral(".mbtiles"); }

void ChartSetBuilder::buildChart(ChartKind kind, const AviationDataset& data, const Geography& geography, const PackOptions& options,
    const QString& cycle, const QString& path, const PackBuilder::Progress& progress)
{
    const std::vector<TileKey> tiles = chartTiles(options);
    // Symbols and labels are placed over each zoom's whole area (the zooms side by side) before
    // its tiles are drawn.
    QElapsedTimer timer;
    timer.start();
    std::map<int, QRectF> areas;
    for (const TileKey& t : tiles) {
        // A new map entry is a null rectangle, and uniting it with a tile gives that tile, so no
        // special case is needed for the first one.
        areas[t.z] |= QRectF(t.x * kTile, t.y * kTile, kTile, kTile);
    }
    const std::vector<std::pair<int, QRectF>> zooms(areas.begin(), areas.end());
    const std::vector<ChartLayer> built = QtConcurrent::blockingMapped<std::vector<ChartLayer>>(
        zooms, [&](const std::pair<int, QRectF>& z) { return ChartLayer(kind, data, z.first, z.second); });
    // All layers must be in the map before drawing starts, because the threads then look them up
    // without locking.
    std::map<int, ChartLayer> layers;
    for (const ChartLayer& layer : built) {
        layers.emplace(layer.zoom(), layer);
    }
    // `restart` returns the time spent on placing and sets the clock back to zero, so the next
    // reading covers drawing alone.
    const double placing = timer.restart() / 1000.0;
    const TilePainter painter(kind, &data, &geography, &layers);
    // Results come back in the order of `tiles`. The insert loop depends on this when it pairs
    // images[i] with tiles[i].
    const QList<QByteArray> images = QtConcurrent::blockingMapped<QList<QByteArray>>(
        tiles, [&](const TileKey& t) { return painter.draw(t); });
    // At least one millisecond is assumed, so the rate below never divides by zero. For example,
    // 4000 tiles in 10 s on 8 threads are reported as 50.0 per core.
    const double seconds = std::max<qint64>(1, timer.elapsed()) / 1000.0;
    progress(QStringLiteral("%1: %2 tiles in %3 s (%4 tiles/s/core on %5 threads), labels placed in %6 s")
                 .arg(key(kind)).arg(tiles.size()).arg(seconds, 0, 'f', 1)
                 .arg(tiles.size() / seconds / QThreadPool::globalInstance()->maxThreadCount(), 0, 'f', 1)
                 .arg(QThreadPool::globalInstance()->maxThreadCount()).arg(placing, 0, 'f', 1));
    // An old file has to go first, since creating its tables again would fail.
    QFile::remove(path);
    std::unique_ptr<Database> db = Database::open(path);
    // Without a journal SQLite cannot roll back, and without syncing a crash may leave a damaged
    // file. Both are tolerable only because the file is built from nothing on each run.
    db->executeScript(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                     "CREATE TABLE metadata (name TEXT, value TEXT);"
                                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"));
    // One transaction for all rows spares a commit per insert.
    db->transaction([&] {
        // Indexed by the value of ChartKind, so the order must follow that enum.
        const QString names[] = {QStringLiteral("VFR Sectional"), QStringLiteral("IFR Low"), QStringLiteral("IFR High")};
        const std::vector<std::pair<QString, QString>> metadata = {
            {QStringLiteral("name"), names[static_cast<int>(kind)] + QStringLiteral(" (demonstration)")},
            {QStringLiteral("format"), QStringLiteral("png")},
            {QStringLiteral("type"), QStringLiteral("overlay")},
            {QStringLiteral("minzoom"), QStringLiteral("4")},
            {QStringLiteral("maxzoom"), QString::number(options.detailMaxZoom)},
            {QStringLiteral("bounds"), QStringLiteral("-125.0,24.0,-66.5,49.5")},
            {QStringLiteral("version"), cycle},
            {QStringLiteral("description"), QStringLiteral("Drawn from data cycle %1: not current, not for navigation").arg(cycle)},
            {QStringLiteral("attribution"), QStringLiteral("X-Plane format navigation data (GPL, via Debian flightgear-data-base); "
                                                           "Natural Earth; U.S. Census Bureau (us-atlas). Not for navigation.")},
        };
        for (const auto& [name, value] : metadata) {
            db->execute(QStringLiteral("INSERT INTO metadata VALUES (?, ?)"), {name, value});
        }
        for (qsizetype i = 0; i < images.size(); ++i) {
            const TileKey& t = tiles[static_cast<std::size_t>(i)];
            // MBTiles rows count from the south: at zoom 4, row 5 from the north is stored as 16 -
            // 1 - 5 = 10.
            db->execute(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"), {t.z, t.x, (1 << t.z) - 1 - t.y, images[i]});
        }
    });
    // Building the index after the inserts is cheaper than updating it for each row. Being unique,
    // it also fails if a tile was written twice.
    db->executeScript(QStringLiteral("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"));
    db->close();
}

void ChartSetBuilder::buildBaseTiles(const Geography& geography, const PackOptions& options, const QString& dir,
    const PackBuilder::Progress& progress)
{
    std::vector<TileKey> tiles;
    for (int z = 0; z <= options.baseMaxZoom; ++z) {
        // Up to zoom 5 the whole world is drawn, and deeper only the 48 states. Longitude 179.999
        // keeps the last column in range, as 180 would give one column too many. Latitude 85 stays
        // just within the square Web-Mercator map.
        const auto part = z <= 5 ? tilesOver(-85.0, 85.0, -180.0, 179.999, z) : tilesOver(24.0, 49.5, -125.0, -66.5, z);
        tiles.insert(tiles.end(), part.begin(), part.end());
    }
    // Without data the kind has no effect on the colours, because the IFR palette needs both.
    const TilePainter painter(ChartKind::vfr, nullptr, &geography, nullptr);
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(tiles, [&](const TileKey& t) {
        const QString folder = QStringLiteral("%1/%2/%3").arg(dir).arg(t.z).arg(t.x);
        // Several threads may ask for the same folder. mkpath also succeeds when it already
        // exists.
        QDir().mkpath(folder);
        // Rows keep counting from the north here, unlike those in the chart databases.
        QFile file(QStringLiteral("%1/%2.png").arg(folder).arg(t.y));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(painter.draw(t));
        }
    });
    progress(QStringLiteral("base tiles: %1 in %2 s").arg(tiles.size()).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
}

} // namespace qm::datapack
