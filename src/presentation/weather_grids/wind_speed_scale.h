#pragma once

#include "domain/weather/wind_grid.h"

#include <QtGlobal>

#include <vector>

namespace qm {

// One stop of the wind-speed colour scale shared by the wind fill, its particles and its legend.
struct WindLegendStop {
    double knots = 0.0;
    quint32 argb = 0;
};

// 0, 10, 20, 30, 50, 80 and 120 kt: blue, light blue, green, yellow, orange, red, violet.
const std::vector<WindLegendStop>& windLegendStops();

// The colour of a speed in knots, opaque; not-a-number gets the last colour.
quint32 windSpeedColorArgb(double knots);

// The speed fill: three pixels a cell sharing the edge pixels, rows evenly spaced in Web
// Mercator between la1 and la2 so one stretched image lines up with the map; transparent where
// the grid has no sample.
struct WindSpeedRaster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};
WindSpeedRaster buildWindSpeedRaster(const WindGrid& grid);

// The Mercator y of a latitude (held to +-85.05).
double mercatorYForLat(double latitude);

} // namespace qm
