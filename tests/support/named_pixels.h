#pragma once

#include <QImage>

namespace qm::test {

// Each pixel names its own place (row in the upper bits, column in the lower), so a sampled
// pixel tells where it was read.
inline QImage namedPixels(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = 0xFF000000u | (QRgb(y) << 12) | QRgb(x);
        }
    }
    return image;
}

} // namespace qm::test
