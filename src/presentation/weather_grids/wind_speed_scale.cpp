/*
 * Turns wind speeds into colours and a whole wind grid into an RGBA image. The raster builder
 * walks rows evenly spaced in Mercator y, turns each row back into a latitude, samples the grid
 * there and colours the speed by interpolating between the legend stops. The legend and the fill
 * therefore agree as long as both read the same stop table.
 */
#include "presentation/weather_grids/wind_speed_scale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
namespace {

// Blends red, green and blue separately and forces alpha to opaque. Halfway from 0xFF4A90D9 to
// 0xFF3FA7D6, red goes from 74 to 63, giving 68.5, which rounds to 69.
quint32 windLerpArgb(quint32 a, quint32 b, double fraction)
{
    quint32 result = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        result |= static_cast<quint32>(std::clamp(std::round(from + (to - from) * fraction), 0.0, 255.0)) << shift;
    }
    return result;
}

} // namespace

const std::vector<WindLegendStop>& windLegendStops()
{
    static const std::vector<WindLegendStop> stops{{0, 0xFF4A90D9}, {10, 0xFF3FA7D6}, {20, 0xFF52C41A}, {30, 0xFFF1C40F}, {50, 0xFFF39C12},
        {80, 0xFFE74C3C}, {120, 0xFFD500F9}};
    return stops;
}

quint32 windSpeedColorArgb(double knots)
{
    const std::vector<WindLegendStop>& stops = windLegendStops();
    if (std::isnan(knots)) {
        return stops.back().argb;
    }
    if (knots <= stops.front().knots) {
        return stops.front().argb;
    }
    if (knots >= stops.back().knots) {
        return stops.back().argb;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const WindLegendStop& lower = stops[i - 1];
        const WindLegendStop& upper = stops[i];
        // A speed exactly on an inner stop matches the lower interval first: 20 kt gives fraction
        // 1 between 10 and 20, which is the 20 kt colour itself.
        if (knots >= lower.knots && knots <= upper.knots) {
            return windLerpArgb(lower.argb, upper.argb, (knots - lower.knots) / (upper.knots - lower.knots));
        }
    }
    return stops.back().argb;
}

double mercatorYForLat(double latitude)
{
    // Mercator y grows without limit towards the poles, so the latitude is held before the
    // tangent.
    const double held = std::clamp(latitude, -85.05, 85.05);
    return std::log(std::tan(held * std::numbers::pi / 180 / 2 + std::numbers::pi / 4));
}

WindSpeedRaster buildWindSpeedRaster(const WindGrid& grid)
{
    WindSpeedRaster raster;
    // Five columns are four cells, so 3 * 5 - 2 = 13 pixels: three a cell and one closing edge. A
    // single column or row gives one pixel.
    raster.width = grid.nx > 1 ? 3 * grid.nx - 2 : 1;
    raster.height = grid.ny > 1 ? 3 * grid.ny - 2 : 1;
    // Zeroed bytes are transparent, which is what the pixels skipped below keep.
    raster.rgba.assign(static_cast<std::size_t>(raster.width) * raster.height * 4, 0);
    const double yTop = mercatorYForLat(grid.la1);
    const double yBottom = mercatorYForLat(grid.la2);
    for (int i = 0; i < raster.height; ++i) {
        const double t = raster.height > 1 ? double(i) / (raster.height - 1) : 0.0;
        const double y = yTop + t * (yBottom - yTop);
        // The inverse Mercator can round slightly past the grid's edge rows, so the result is
        // clamped; this needs la2 to be no greater than la1.
        const double latitude = std::clamp((2 * std::atan(std::exp(y)) - std::numbers::pi / 2) * 180 / std::numbers::pi, grid.la2, grid.la1);
        unsigned char* row = raster.rgba.data() + static_cast<std::size_t>(i) * raster.width * 4;
        for (int j = 0; j < raster.width; ++j) {
            const double longitude = raster.width > 1 ? grid.lo1 + double(j) / (raster.width - 1) * (grid.lo2 - grid.lo1) : grid.lo1;
            const std::optional<WindSample> sample = grid.sampleAt(latitude, longitude);
            if (!sample) {
                continue;
            }
            const quint32 argb = windSpeedColorArgb(sample->speedKnots());
            unsigned char* px = row + static_cast<std::size_t>(j) * 4;
            px[0] = (argb >> 16) & 0xFF;
            px[1] = (argb >> 8) & 0xFF;
            px[2] = argb & 0xFF;
            px[3] = 255;
        }
    }
    return raster;
}

} // namespace qm
