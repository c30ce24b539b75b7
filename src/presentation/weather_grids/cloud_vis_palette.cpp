/*
 * Maps ceiling and visibility values to colours by blending between fixed stops, and turns the
 * same stops into legend ramps, so map and legend cannot drift apart. The sampling and ramp
 * functions read the first and last stop without a check, so a palette must be non-empty and
 * sorted by rising value.
 */
#include "presentation/weather_grids/cloud_vis_palette.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace qm {

const std::vector<CloudVisPaletteStop>& ceilingPalette()
{
    // The last stop repeats the green with zero alpha, so the fade changes opacity but not hue.
    static const std::vector<CloudVisPaletteStop> stops{{0, 0xFFFF00FF}, {500, 0xFFFF1744}, {1000, 0xFF2979FF}, {3000, 0xFF00E676},
        {10000, 0xFF00E676}, {12000, 0x0000E676}};
    return stops;
}

const std::vector<CloudVisPaletteStop>& visibilityPalette()
{
    static const std::vector<CloudVisPaletteStop> stops{{0, 0xFFFF00FF}, {1, 0xFFFF1744}, {3, 0xFF2979FF}, {5, 0xFF00E676}, {10, 0x9900E676}};
    return stops;
}

quint32 lerpCloudVisArgb(quint32 a, quint32 b, double t)
{
    quint32 result = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        // Halfway from 255 to 0 is 127.5, which becomes 128. The clamp keeps a t outside 0 to 1
        // from spilling into the neighbouring channel.
        const double channel = std::clamp(std::round(from + (to - from) * t), 0.0, 255.0);
        result |= static_cast<quint32>(channel) << shift;
    }
    return result;
}

quint32 sampleCloudVisPalette(const std::vector<CloudVisPaletteStop>& stops, double value)
{
    if (std::isnan(value) || value <= stops.front().value) {
        return stops.front().argb;
    }
    if (value >= stops.back().value) {
        return stops.back().argb;
    }
    // A ceiling of 750 lies halfway between the stops at 500 and 1000, so it blends to 0xFF9448A2.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].value >= value) {
            const CloudVisPaletteStop& p = stops[i - 1];
            const double span = stops[i].value - p.value;
            // Two stops at the same value would divide by zero, so the later one's colour is
            // taken.
            const double t = span > 0 ? (value - p.value) / span : 1.0;
            return lerpCloudVisArgb(p.argb, stops[i].argb, t);
        }
    }
    return stops.back().argb;
}

QGradientStops CloudVisLegendGradient::toGradientStops() const
{
    QGradientStops stops;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // fromRgba keeps the alpha, which the QColor constructor taking a QRgb would drop.
        stops.append({positions[i], QColor::fromRgba(colors[i])});
    }
    return stops;
}

CloudVisLegendGradient cloudVisLegendGradient(const std::vector<CloudVisPaletteStop>& stops)
{
    CloudVisLegendGradient ramp;
    const double first = stops.front().value;
    const double span = stops.back().value - first;
    for (const CloudVisPaletteStop& stop : stops) {
        ramp.colors.push_back(stop.argb);
        // Positions follow the values, not the stop count: 3000 of 12000 ft lands at 0.25.
        ramp.positions.push_back(span > 0 ? (stop.value - first) / span : 0.0);
    }
    return ramp;
}

std::optional<CloudVisLegendGradient> cloudVisLegendGradientFor(const QString& overlayId)
{
    if (overlayId == QStringLiteral("cloud_bases")) {
        return cloudVisLegendGradient(ceilingPalette());
    }
    if (overlayId == QStringLiteral("visibility")) {
        return cloudVisLegendGradient(visibilityPalette());
    }
    return std::nullopt;
}

} // namespace qm
