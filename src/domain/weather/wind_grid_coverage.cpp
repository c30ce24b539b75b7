/*
 * Turns a map view into a request box. clampToCoverage only cuts a box, while padSnapped grows it
 * with pad, takes a step from niceStep and moves the edges outwards to multiples of it.
 */
#include "domain/weather/wind_grid_coverage.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::optional<LatLngBounds> WindGridCoverage::clampToCoverage(const LatLngBounds& box)
{
    LatLngBounds cut;
    cut.south = std::max(box.south, kSouth);
    cut.north = std::min(box.north, kNorth);
    cut.west = std::max(box.west, kWest);
    cut.east = std::min(box.east, kEast);
    // A box that merely touches the coverage has no area and gives none; the negated tests also
    // reject NaN.
    if (!(cut.south < cut.north) || !(cut.west < cut.east)) {
        return std::nullopt;
    }
    return cut;
}

LatLngBounds WindGridCoverage::pad(const LatLngBounds& box)
{
    const double latMargin = (box.north - box.south) * 0.6;
    const double lonMargin = (box.east - box.west) * 0.6;
    LatLngBounds padded;
    padded.south = std::clamp(box.south - latMargin, -89.9, 89.9);
    padded.north = std::clamp(box.north + latMargin, -89.9, 89.9);
    padded.west = std::clamp(box.west - lonMargin, -179.9, 179.9);
    padded.east = std::clamp(box.east + lonMargin, -179.9, 179.9);
    return padded;
}

double WindGridCoverage::niceStep(double span)
{
    const double raw = std::clamp(span / 4.0, 0.25, 20.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    const double factor = n < 1.5 ? 1.0 : n < 3.5 ? 2.0 : n < 7.5 ? 5.0 : 10.0;
    // The second clamp matters at the low end: a raw step of 0.25 rounds to 0.2 and is lifted back
    // to 0.25.
    return std::clamp(factor * magnitude, 0.25, 20.0);
}

LatLngBounds WindGridCoverage::padSnapped(const LatLngBounds& box)
{
    const LatLngBounds padded = pad(box);
    // One step serves both axes. For 40..44 N, 100..94 W the padded spans are 8.8 and 13.2, the
    // step is 2, and the result is 36..48 N, 104..90 W.
    const double span = std::max(padded.east - padded.west, padded.north - padded.south);
    const double step = niceStep(span);
    LatLngBounds snapped;
    snapped.west = std::clamp(std::floor(padded.west / step) * step, kWest, kEast);
    snapped.east = std::clamp(std::ceil(padded.east / step) * step, kWest, kEast);
    snapped.south = std::clamp(std::floor(padded.south / step) * step, kSouth, kNorth);
    snapped.north = std::clamp(std::ceil(padded.north / step) * step, kSouth, kNorth);
    return snapped;
}

} // namespace qm
