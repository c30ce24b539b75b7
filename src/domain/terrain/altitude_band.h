#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace qm {

// The aircraft altitude the terrain layer colours against, in steps of 500 ft. Without an
// altitude the layer draws a neutral hillshade instead of terrain-awareness colours.
struct AltitudeBand {
    std::optional<int> altitudeFt;

    // The nearest multiple of 500 ft, halves away from zero (1,249 → 1,000; 1,250 → 1,500;
    // −250 → −500). No altitude, or one that is not a finite number, gives the band without one.
    static AltitudeBand fromAltitude(std::optional<double> altitudeFt);

    // "AltitudeBand(4500)", "AltitudeBand(null)".
    QString toString() const;

    bool operator==(const AltitudeBand&) const = default;
};

inline size_t qHash(const AltitudeBand& band, size_t seed = 0)
{
    return band.altitudeFt ? ::qHash(*band.altitudeFt, seed) : ::qHash(0x7fffffffLL, seed);
}

} // namespace qm
