#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::test {

// A 256 x 256 PNG of one colour, as an imagery server would answer.
inline QByteArray solidTilePng(QColor colour)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 256 x 256 PNG that looks a little like farmland from above: fields of greens and browns
// that differ from tile to tile.
inline QByteArray patchworkTilePng(int column, int row)
{
    QImage image(256, 256, QImage::Format_RGB32);
    for (int by = 0; by < 8; ++by) {
        for (int bx = 0; bx < 8; ++bx) {
            const unsigned h = unsigned(column) * 73856093u ^ unsigned(row) * 19349663u ^ unsigned(by * 8 + bx) * 83492791u;
            const int hue = 35 + int(h % 60);          // olive to green
            const int sat = 70 + int((h >> 8) % 90);
            const int val = 70 + int((h >> 16) % 80);
            const QColor field = QColor::fromHsv(hue, sat, val);
            for (int y = by * 32; y < by * 32 + 32; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = bx * 32; x < bx * 32 + 32; ++x) {
                    const int grain = int((unsigned(x * 31 + y * 17) * 2654435761u) >> 28) - 8;
                    line[x] = qRgb(std::clamp(field.red() + grain, 0, 255), std::clamp(field.green() + grain, 0, 255),
                                   std::clamp(field.blue() + grain, 0, 255));
                }
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 256 x 256 PNG that looks like a street map tile: a light ground with a street grid, wider
// roads every eighth street and a river band, laid out in world pixels so they run on across
// neighbouring tiles.
inline QByteArray streetTilePng(int zoom, int column, int row)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xEE, 0xEA, 0xE2));
    const long long originX = static_cast<long long>(column) * 256;
    const long long originY = static_cast<long long>(row) * 256;
    // Streets closer together in pixels the further out the zoom, as a town's grid would be.
    const int spacing = std::clamp(24 - 2 * (14 - zoom), 12, 32);
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const long long wy = originY + y;
        for (int x = 0; x < 256; ++x) {
            const long long wx = originX + x;
            const bool major = wx % (spacing * 8) < 4 || wy % (spacing * 8) < 4;
            const bool minor = wx % spacing < 2 || wy % spacing < 2;
            const double river = std::sin(wx / 90.0) * 40.0;
            if (std::abs(static_cast<double>(wy % 1024) - 300.0 - river) < 9) {
                line[x] = qRgb(0xAA, 0xD3, 0xDF);
            } else if (major) {
                line[x] = qRgb(0xF7, 0xD4, 0x96);
            } else if (minor) {
                line[x] = qRgb(0xFF, 0xFF, 0xFF);
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The centre of a zoom-12 tile in degrees.
inline double tileCentreLongitude(int column) { return (column + 0.5) / 4096.0 * 360.0 - 180.0; }
inline double tileCentreLatitude(int row)
{
    const double n = std::numbers::pi * (1.0 - 2.0 * (row + 0.5) / 4096.0);
    return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

} // namespace qm::test
