/*
 * Renders a rectangle of a weather grid into an RGBA pixel buffer whose rows are evenly spaced in
 * Mercator. The bounds are first clipped to the grid and a pixel size is chosen, then rows are
 * filled by sampling the grid and colouring each value. The asynchronous entry point does the
 * sizing itself and leaves the filling to a worker, block by block. An empty result means the
 * build was stale, cancelled or had no overlap with the grid.
 */
#include "presentation/weather_grids/cloud_vis_raster.h"

#include "core/utils/run_in_worker.h"
#include "presentation/weather_grids/cloud_vis_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
namespace {

// The cancel flag is read once per block, so this bounds the work done after a cancel.
constexpr int kCloudVisChunkRows = 64;

// Inverse of cloudVisMercator, returning degrees.
double cloudVisLatitudeOf(double mercator) { return (2 * std::atan(std::exp(mercator)) - std::numbers::pi / 2) * 180 / std::numbers::pi; }

} // namespace

double cloudVisMercator(double latitude)
{
    // The projection runs to infinity at the poles, so the latitude is held short of them.
    const double held = std::clamp(latitude, -85.05, 85.05);
    return std::log(std::tan(held * std::numbers::pi / 360 + std::numbers::pi / 4));
}

QSize cloudVisRasterSize(const CloudVisGrid& grid, double east, double north, double south, double west)
{
    auto side = [](double v) { return static_cast<int>(std::clamp(v, double(CloudVisRaster::kMinSide), double(CloudVisRaster::kMaxSide))); };
    // Two pixels per grid cell: 10 degrees at a spacing of 0.25 asks for 80 columns, before the
    // side limits apply.
    int width = side(std::ceil((east - west) / grid.dx * 2));
    const double mid = (north + south) / 2;
    // This is the Mercator height of one degree around the middle latitude. Dividing by it turns
    // the projected height back into degrees, so rows get about the same density as columns.
    const double g = std::abs(cloudVisMercator(mid + 0.5) - cloudVisMercator(mid - 0.5));
    int height = g > 0 ? side(std::ceil((cloudVisMercator(north) - cloudVisMercator(south)) / (g * grid.dy) * 2)) : CloudVisRaster::kMinSide;
    const double pixels = double(width) * double(height);
    if (pixels > CloudVisRaster::kMaxPixels) {
        // Both sides shrink by the square root of the excess, which keeps the shape: four times
        // too many pixels halves each side.
        const double s = std::sqrt(CloudVisRaster::kMaxPixels / pixels);
        width = side(std::floor(width * s));
        height = side(std::floor(height * s));
    }
    return {width, height};
}

std::optional<CloudVisRaster> prepareCloudVisRaster(const CloudVisGrid& grid, double east, double north, double south, double west)
{
    north = std::min(north, grid.la1);
    south = std::max(south, grid.southCentre());
    west = std::max(west, grid.lo1);
    east = std::min(east, grid.eastCentre());
    // Written as negated comparisons so that NaN bounds are rejected too.
    if (!(north > south) || !(east > west)) {
        return std::nullopt;
    }
    const QSize size = cloudVisRasterSize(grid, east, north, south, west);
    CloudVisRaster raster;
    raster.width = size.width();
    raster.height = size.height();
    // Zeroed pixels are fully transparent, and the fill relies on this when it skips a pixel.
    raster.pixels.assign(static_cast<std::size_t>(raster.width) * raster.height * 4, 0);
    raster.north = north;
    raster.south = south;
    raster.west = west;
    raster.east = east;
    return raster;
}

// Touches only rows from firstRow up to but not including endRow, so a raster can be filled in
// separate blocks. Row positions depend on the full height, so the block size does not change the
// picture.
void fillCloudVisRasterRows(CloudVisRaster& raster, const CloudVisGrid& grid, CloudVisField field, int firstRow, int endRow)
{
    const std::vector<float>& values = grid.values(field);
    const std::vector<CloudVisPaletteStop>& palette = field == CloudVisField::ceiling ? ceilingPalette() : visibilityPalette();
    const double scale = field == CloudVisField::ceiling ? CloudVisGrid::kFeetPerMetre : CloudVisGrid::kMilesPerMetre;
    const double mNorth = cloudVisMercator(raster.north);
    const double mSouth = cloudVisMercator(raster.south);
    for (int r = firstRow; r < endRow; ++r) {
        const double t = raster.height > 1 ? double(r) / (raster.height - 1) : 0.0;
        // Going through Mercator and back can land a hair outside the bounds. The clamp brings
        // edge rows back, so they are not sampled beyond the raster's own edge.
        const double latitude = std::clamp(cloudVisLatitudeOf(mNorth + t * (mSouth - mNorth)), raster.south, raster.north);
        unsigned char* row = raster.pixels.data() + static_cast<std::size_t>(r) * raster.width * 4;
        for (int c = 0; c < raster.width; ++c) {
            const double longitude = raster.width > 1 ? raster.west + double(c) / (raster.width - 1) * (raster.east - raster.west) : raster.west;
            const double value = grid.sampleBilinear(values, latitude, longitude);
            // No data must be skipped here, because the palette would give NaN the colour of its
            // lowest stop.
            if (std::isnan(value)) {
                continue;
            }
            const quint32 argb = sampleCloudVisPalette(palette, value * scale);
            const unsigned char alpha = argb >> 24;
            if (alpha == 0) {
                continue;
            }
            unsigned char* px = row + static_cast<std::size_t>(c) * 4;
            // The colour is packed as ARGB but stored as R, G, B, A bytes, the layout of QImage's
            // RGBA8888 format.
            px[0] = (argb >> 16) & 0xFF;
            px[1] = (argb >> 8) & 0xFF;
            px[2] = argb & 0xFF;
            px[3] = alpha;
        }
    }
}

QCoro::Task<std::optional<CloudVisRaster>> buildCloudVisRasterAsync(CloudVisField field, std::shared_ptr<const CloudVisGrid> grid,
    std::function<bool()> isStale, double east, double north, double south, double west, std::shared_ptr<const std::atomic<bool>> cancelled)
{
    if (isStale()) {
        co_return std::nullopt;
    }
    std::optional<CloudVisRaster> prepared = prepareCloudVisRaster(*grid, east, north, south, west);
    if (!prepared) {
        co_return std::nullopt;
    }
    // The worker owns the raster by move and shares the grid, so neither depends on the caller
    // staying alive. It polls only the atomic flag; isStale is called outside the worker, before
    // and after the fill.
    auto filling = runInWorker([raster = std::move(*prepared), grid, field, cancelled]() mutable -> std::optional<CloudVisRaster> {
        for (int first = 0; first < raster.height; first += kCloudVisChunkRows) {
            if (cancelled && cancelled->load()) {
                return std::nullopt;
            }
            fillCloudVisRasterRows(raster, *grid, field, first, std::min(first + kCloudVisChunkRows, raster.height));
        }
        return std::move(raster);
    });
    std::optional<CloudVisRaster> raster = co_await std::move(filling);
    // The inputs may have changed while the worker ran, so a finished raster is still dropped if
    // it has become stale.
    if (!raster || isStale()) {
        co_return std::nullopt;
    }
    co_return raster;
}

} // namespace qm
