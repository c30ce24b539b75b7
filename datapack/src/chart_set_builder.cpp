#include "chart_set_builder.h"

#include "core/database/database.h"
#include "source_lines.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

#include <gdal/ogrsf_frmts.h>

#include <cmath>
#include <numbers>

namespace qm::datapack {

namespace {

constexpr int kTile = 256;

struct TileKey {
    int z = 0, x = 0, y = 0;
};

double worldX(double lon, int z) { return (lon + 180.0) / 360.0 * kTile * std::ldexp(1.0, z); }
double worldY(double lat, int z)
{
    const double clamped = std::clamp(lat, -85.05, 85.05) * std::numbers::pi / 180.0;
    return (1.0 - std::log(std::tan(clamped) + 1.0 / std::cos(clamped)) / std::numbers::pi) / 2.0 * kTile * std::ldexp(1.0, z);
}
double lonOf(double x, int z) { return x / (kTile * std::ldexp(1.0, z)) * 360.0 - 180.0; }
double latOf(double y, int z)
{
    const double n = std::numbers::pi * (1.0 - 2.0 * y / (kTile * std::ldexp(1.0, z)));
    return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

void addLines(std::vector<Geography::Line>& into, const OGRGeometry* g, bool outerOnly)
{
    if (!g) {
        return;
    }
    const auto addCurve = [&](const OGRSimpleCurve& c) {
        Geography::Line line;
        for (int i = 0; i < c.getNumPoints(); ++i) {
            const GeoPoint p{c.getY(i), c.getX(i)};
            line.points.push_back(p);
            line.south = std::min(line.south, p.latitude);
            line.north = std::max(line.north, p.latitude);
            line.west = std::min(line.west, p.longitude);
            line.east = std::max(line.east, p.longitude);
        }
        if (line.points.size() >= 2) {
            into.push_back(std::move(line));
        }
    };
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

struct Style {
    QColor land{0xF1, 0xEE, 0xE4};
    QColor water{0xB5, 0xD3, 0xE7};
    QColor coast{0x5A, 0x8F, 0xB8};
    QColor urban{0xF5, 0xD9, 0x8A};
    QColor state{0x9A, 0x7A, 0xA6};
    QColor towered{0x1F, 0x4E, 0x9A};
    QColor untowered{0x9C, 0x1F, 0x7A};
    QColor airway{0x5A, 0x8F, 0xB8, 110};
    QColor jet{0x2E, 0x6B, 0x4F};
};

class TilePainter {
public:
    TilePainter(ChartKind kind, const AviationDataset* data, const Geography* geo) : m_kind(kind), m_data(data), m_geo(geo) {}

    QByteArray draw(const TileKey& t, bool aviation) const
    {
        QImage image(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
        const Style s;
        const bool ifr = aviation && m_kind != ChartKind::vfr;
        image.fill(ifr ? QColor(0xFA, 0xFA, 0xF7) : s.land);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const double ox = t.x * kTile;
        const double oy = t.y * kTile;
        const double margin = 48;
        const double west = lonOf(ox - margin, t.z), east = lonOf(ox + kTile + margin, t.z);
        const double north = latOf(oy - margin, t.z), south = latOf(oy + kTile + margin, t.z);
        const auto visible = [&](const Geography::Line& l) { return l.east >= west && l.west <= east && l.north >= south && l.south <= north; };
        const auto path = [&](const Geography::Line& l, bool close) {
            QPainterPath out;
            for (std::size_t i = 0; i < l.points.size(); ++i) {
                const QPointF q(worldX(l.points[i].longitude, t.z) - ox, worldY(l.points[i].latitude, t.z) - oy);
                i == 0 ? out.moveTo(q) : out.lineTo(q);
            }
            if (close) {
                out.closeSubpath();
            }
            return out;
        };
        const auto at = [&](const GeoPoint& g) { return QPointF(worldX(g.longitude, t.z) - ox, worldY(g.latitude, t.z) - oy); };
        const auto inTile = [&](const GeoPoint& g) { return g.longitude >= west && g.longitude <= east && g.latitude >= south && g.latitude <= north; };

        if (!ifr) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.urban);
            if (t.z >= 6) {
                for (const auto& l : m_geo->urban) {
                    if (visible(l)) {
                        p.drawPath(path(l, true));
                    }
                }
            }
            p.setBrush(s.water);
            for (const auto& l : m_geo->lakes) {
                if (visible(l)) {
                    p.drawPath(path(l, true));
                }
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(s.water.darker(110), t.z >= 8 ? 1.2 : 0.7));
            for (const auto& l : m_geo->rivers) {
                if (visible(l)) {
                    p.drawPath(path(l, false));
                }
            }
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.coast, 1.2));
        for (const auto& l : m_geo->coastlines) {
            if (visible(l)) {
                p.drawPath(path(l, false));
            }
        }
        p.setPen(QPen(s.state, 1.0, Qt::DashLine));
        for (const auto& l : m_geo->stateLines) {
            if (visible(l)) {
                p.drawPath(path(l, true));
            }
        }
        if (!aviation) {
            return png(image);
        }

        // Airways under the symbols: victor (faint on the VFR chart), jet on the high chart.
        const bool high = m_kind == ChartKind::ifrHigh;
        p.setPen(QPen(high ? s.jet : (m_kind == ChartKind::vfr ? s.airway : s.coast), m_kind == ChartKind::vfr ? 0.8 : 1.3));
        for (const PackAirway& w : m_data->airways) {
            if ((w.type == QStringLiteral("JET")) != high || w.type == QStringLiteral("RNAV")) {
                continue;
            }
            for (std::size_t i = 1; i < w.points.size(); ++i) {
                if (inTile(w.points[i - 1].position) || inTile(w.points[i].position)) {
                    p.drawLine(at(w.points[i - 1].position), at(w.points[i].position));
                }
            }
        }

        std::vector<QRectF> placed; // the label pass: nothing drawn over what is already there
        const auto place = [&](const QPointF& anchor, const QString& text, const QColor& colour) {
            QFont font(QStringLiteral("DejaVu Sans"), t.z >= 9 ? 8 : 7, QFont::Bold);
            p.setFont(font);
            const QFontMetricsF fm(font);
            const QSizeF size(fm.horizontalAdvance(text) + 2, fm.height());
            for (const QPointF offset : {QPointF(7, -size.height() / 2), QPointF(-7 - size.width(), -size.height() / 2),
                     QPointF(-size.width() / 2, -7 - size.height()), QPointF(-size.width() / 2, 7)}) {
                const QRectF r(anchor + offset, size);
                if (std::none_of(placed.begin(), placed.end(), [&](const QRectF& o) { return o.intersects(r); })) {
                    placed.push_back(r);
                    p.setPen(colour);
                    p.drawText(r, Qt::AlignCenter, text);
                    return;
                }
            }
        };

        for (const PackNavaid& n : m_data->navaids) {
            if (!inTile(n.position) || (high && !n.type.startsWith(QLatin1String("VOR")))) {
                continue;
            }
            const QPointF c = at(n.position);
            const bool ndb = n.type.startsWith(QLatin1String("NDB"));
            if (ndb) {
                if (high || t.z < 7) {
                    continue;
                }
                p.setPen(QPen(s.untowered, 1));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, 4, 4);
                continue;
            }
            p.setPen(QPen(s.towered, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(c - QPointF(3, 3), QSizeF(6, 6)));
            if (m_kind == ChartKind::vfr && t.z >= 7 && n.variationDegrees) {
                // The compass rose turned to magnetic north.
                p.save();
                p.translate(c);
                p.rotate(*n.variationDegrees);
                const double r = t.z >= 9 ? 36 : 22;
                p.drawEllipse(QPointF(0, 0), r, r);
                for (int deg = 0; deg < 360; deg += 30) {
                    p.save();
                    p.rotate(deg);
                    p.drawLine(QPointF(0, -r), QPointF(0, -r + (deg == 0 ? 8 : 4)));
                    p.restore();
                }
                p.restore();
            }
            if (t.z >= 7) {
                place(c, m_kind == ChartKind::vfr ? n.id : n.id + QLatin1Char(' ') + QString::number(n.frequency, 'f', 2), s.towered);
            }
        }

        for (const PackAirport& a : m_data->airports) {
            if (!inTile(a.position) || a.closed || (a.facilityType == QStringLiteral("HELIPORT") && t.z < 10)) {
                continue;
            }
            const bool hard = std::any_of(a.runways.begin(), a.runways.end(), [](const PackRunway& r) { return r.hard && r.lengthFeet >= 3000; });
            if (t.z < 7 && !(a.tower || hard)) {
                continue;
            }
            if (high && !(a.tower && hard)) {
                continue;
            }
            const QColor colour = a.tower ? s.towered : s.untowered;
            const QPointF c = at(a.position);
            const double radius = t.z >= 9 ? 7 : 5;
            if (hard && m_kind == ChartKind::vfr && t.z >= 8) {
                // The runway pattern: the field's hard runways inside its circle.
                p.setPen(QPen(colour, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, radius + 1, radius + 1);
                for (const PackRunway& r : a.runways) {
                    if (r.hard && r.reciprocal) {
                        const double h = r.baseTrueHeading * std::numbers::pi / 180.0;
                        const QPointF d(std::sin(h) * radius, -std::cos(h) * radius);
                        p.drawLine(c - d, c + d);
                    }
                }
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawEllipse(c, radius * 0.7, radius * 0.7);
            }
            if (t.z >= 8 || (t.z >= 6 && a.tower)) {
                QString label = a.icaoId.value_or(a.id);
                if (t.z >= 9 && m_kind == ChartKind::vfr) {
                    label += QStringLiteral(" %1").arg(std::lround(a.elevationFeet));
                    if (a.ctaf) {
                        label += QStringLiteral(" %1").arg(*a.ctaf, 0, 'f', 2);
                    }
                }
                place(c, label, colour);
            }
        }
        if (m_kind != ChartKind::vfr && t.z >= 9) {
            p.setPen(QPen(s.coast, 1));
            p.setBrush(Qt::NoBrush);
            for (const PackFix& f : m_data->fixes) {
                if (inTile(f.position)) {
                    const QPointF c = at(f.position);
                    p.drawPolygon(QPolygonF{c + QPointF(0, -4), c + QPointF(3.5, 3), c + QPointF(-3.5, 3)});
                }
            }
        }
        return png(image);
    }

private:
    static QByteArray png(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG");
        return bytes;
    }

    ChartKind m_kind;
    const AviationDataset* m_data;
    const Geography* m_geo;
};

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

Geography Geography::load(const PackBuilder::Sources& sources, const PackBuilder::Progress& progress)
{
    GDALAllRegister();
    Geography g;
    g.coastlines = readShapes(sources.coastline, false);
    g.lakes = readShapes(sources.lakes, true);
    g.rivers = readShapes(sources.rivers, false);
    g.urban = readShapes(sources.urban, true);
    g.stateLines = readShapes(sources.states, false);
    progress(QStringLiteral("geography: %1 coastlines, %2 lakes, %3 rivers, %4 urban areas, %5 state rings")
                 .arg(g.coastlines.size()).arg(g.lakes.size()).arg(g.rivers.size()).arg(g.urban.size()).arg(g.stateLines.size()));
    return g;
}

void ChartSetBuilder::buildChart(ChartKind kind, const AviationDataset& data, const Geography& geography, const PackOptions& options,
    const QString& cycle, const QString& path, const PackBuilder::Progress& progress)
{
    const std::vector<TileKey> tiles = chartTiles(options);
    const TilePainter painter(kind, &data, &geography);
    QElapsedTimer timer;
    timer.start();
    const QList<QByteArray> images = QtConcurrent::blockingMapped<QList<QByteArray>>(
        tiles, [&](const TileKey& t) { return painter.draw(t, true); });
    const double seconds = std::max<qint64>(1, timer.elapsed()) / 1000.0;
    progress(QStringLiteral("%1: %2 tiles in %3 s (%4 tiles/s/core on %5 threads)")
                 .arg(key(kind)).arg(tiles.size()).arg(seconds, 0, 'f', 1)
                 .arg(tiles.size() / seconds / QThreadPool::globalInstance()->maxThreadCount(), 0, 'f', 1)
                 .arg(QThreadPool::globalInstance()->maxThreadCount()));
    QFile::remove(path);
    std::unique_ptr<Database> db = Database::open(path);
    db->executeScript(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                     "CREATE TABLE metadata (name TEXT, value TEXT);"
                                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"));
    db->transaction([&] {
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
            db->execute(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"), {t.z, t.x, (1 << t.z) - 1 - t.y, images[i]});
        }
    });
    db->executeScript(QStringLiteral("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"));
    db->close();
}

void ChartSetBuilder::buildBaseTiles(const Geography& geography, const PackOptions& options, const QString& dir,
    const PackBuilder::Progress& progress)
{
    std::vector<TileKey> tiles;
    for (int z = 0; z <= options.baseMaxZoom; ++z) {
        const auto part = z <= 5 ? tilesOver(-85.0, 85.0, -180.0, 179.999, z) : tilesOver(24.0, 49.5, -125.0, -66.5, z);
        tiles.insert(tiles.end(), part.begin(), part.end());
    }
    const TilePainter painter(ChartKind::vfr, nullptr, &geography);
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(tiles, [&](const TileKey& t) {
        const QString folder = QStringLiteral("%1/%2/%3").arg(dir).arg(t.z).arg(t.x);
        QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/%2.png").arg(folder).arg(t.y));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(painter.draw(t, false));
        }
    });
    progress(QStringLiteral("base tiles: %1 in %2 s").arg(tiles.size()).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
}

} // namespace qm::datapack
