#include "gallery/gallery_map_fixtures.h"

#include "support/mbtiles_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace qm::gallery {
namespace {

int galleryTileX(double lng, int z) { return static_cast<int>(std::floor((lng + 180.0) / 360.0 * (1 << z))); }
int galleryTileY(double lat, int z)
{
    const double r = lat * M_PI / 180.0;
    return static_cast<int>(std::floor((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * (1 << z)));
}

// A chart-like tile: pale paper with terrain tints, a river and a grid, so a chart reads as one.
QByteArray galleryChartTile(int z, int x, int y, std::mt19937& rng)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xEF, 0xEA, 0xD4));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    std::uniform_int_distribution<int> pos(0, 255);
    std::uniform_int_distribution<int> size(40, 120);
    for (int i = 0; i < 6; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? QColor(0xC8, 0xDB, 0xB0, 150) : QColor(0xE2, 0xC9, 0x9A, 140));
        p.drawEllipse(QPoint(pos(rng), pos(rng)), size(rng), size(rng));
    }
    p.setPen(QPen(QColor(0x5B, 0x8F, 0xC9), 3));
    p.drawLine(0, pos(rng), 256, pos(rng));
    p.setPen(QPen(QColor(0x7D, 0x6A, 0x9B, 120), 1));
    for (int g = 0; g < 256; g += 64) {
        p.drawLine(g, 0, g, 256);
        p.drawLine(0, g, 256, g);
    }
    p.setPen(QColor(0x33, 0x33, 0x55));
    p.drawText(QRect(4, 4, 120, 16), Qt::AlignLeft, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int row = 0; row < 256; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < 256; ++col) {
            const int n = noise(rng);
            const QRgb c = line[col];
            line[col] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void writeGalleryChart(const QString& path)
{
    std::mt19937 rng(11);
    std::vector<std::tuple<int, int, int, QByteArray>> tiles;
    for (const auto& [z, spanX, spanY] : {std::tuple{5, 1, 1}, std::tuple{9, 4, 3}}) {
        const int cx = galleryTileX(kGalleryLng, z);
        const int cy = galleryTileY(kGalleryLat, z);
        for (int x = cx - spanX; x <= cx + spanX; ++x) {
            for (int y = cy - spanY; y <= cy + spanY; ++y) {
                tiles.emplace_back(z, x, (1 << z) - 1 - y, galleryChartTile(z, x, y, rng));
            }
        }
    }
    test::writeMbtiles(path, tiles, {{QStringLiteral("minzoom"), QStringLiteral("5")}, {QStringLiteral("maxzoom"), QStringLiteral("9")}});
}

Traffic galleryTarget(const char* icao, const char* callsign, double dLat, double dLng, double altitude, double track,
    TrafficAlertStatus alert)
{
    Traffic t;
    t.icaoAddress = QString::fromLatin1(icao);
    if (callsign) {
        t.callsign = QString::fromLatin1(callsign);
    }
    t.position = {kGalleryLat + dLat, kGalleryLng + dLng};
    t.altitude = altitude;
    t.groundSpeed = 120;
    t.track = track;
    t.alertStatus = alert;
    t.category = TrafficCategory::light;
    t.nic = 8;
    t.nacp = 9;
    return t;
}

Waypoint galleryWaypoint(const char* id, WaypointType type, LatLng at)
{
    Waypoint w;
    w.type = type;
    w.identifier = QString::fromLatin1(id);
    w.location = at;
    return w;
}

} // namespace qm::gallery
