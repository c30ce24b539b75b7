#pragma once

#include <QImage>

#include <algorithm>
#include <random>

namespace qm::bench {

// A chart-like 256 px tile: one colour drawn from [baseLow, baseHigh] per channel with noise of
// +-noise on every pixel, so nothing a benchmark draws is trivially uniform.
inline QImage noiseTile(std::mt19937& rng, int baseLow, int baseHigh, int noise)
{
    QImage image(256, 256, QImage::Format_RGB32);
    std::uniform_int_distribution<int> base(baseLow, baseHigh);
    std::uniform_int_distribution<int> jitter(-noise, noise);
    const int r = base(rng), g = base(rng), b = base(rng);
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            const int n = jitter(rng);
            line[x] = qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
        }
    }
    return image;
}

} // namespace qm::bench
