#pragma once

#include "domain/weather/cloud_vis_grid.h"

#include <QSize>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// One RGBA raster of a grid field over an area: row 0 on `north`, the last row on `south`, rows
// evenly spaced in Web Mercator so the image stretches onto the map as one rectangle.
struct CloudVisRaster {
    static constexpr int kMinSide = 2;
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kMaxPixels = 700'000;

    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // width x height x 4, red, green, blue, alpha
    double north = 0.0;
    double south = 0.0;
    double west = 0.0;
    double east = 0.0;
};

// The Web Mercator ordinate of a latitude (held to +-85.05).
double cloudVisMercator(double latitude);
// About two pixels per grid cell, at most 700,000 pixels and 4,096 a side.
QSize cloudVisRasterSize(const CloudVisGrid& grid, double east, double north, double south, double west);
// An empty raster for the area clipped to the grid's cell centres; none when it misses the grid.
std::optional<CloudVisRaster> prepareCloudVisRaster(const CloudVisGrid& grid, double east, double north, double south, double west);
// Paints rows first .. end - 1: the field's palette colour where the grid has a value.
void fillCloudVisRasterRows(CloudVisRaster& raster, const CloudVisGrid& grid, CloudVisField field, int firstRow, int endRow);

// Builds the raster on a worker, 64 rows at a time, giving up between chunks once `cancelled`
// is set; isStale is asked on the caller's thread before and after. None when the area misses
// the grid or the build went stale.
QCoro::Task<std::optional<CloudVisRaster>> buildCloudVisRasterAsync(CloudVisField field, std::shared_ptr<const CloudVisGrid> grid,
    std::function<bool()> isStale, double east, double north, double south, double west,
    std::shared_ptr<const std::atomic<bool>> cancelled = nullptr);

} // namespace qm
