#include "presentation/map/metar_fetch_planner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

MetarFetchPlan MetarFetchPlanner::planMetarFetch(bool force, const std::optional<LatLngBounds>& previous,
    bool significantActive, const LatLngBounds& visible, double zoom)
{
    if (zoom < kMinZoom) {
        return {MetarFetchMode::skip};
    }
    const double radius = radiusNmForBounds(visible);
    const bool wide = radius > kMaxRadiusNm;
    // A change between a wide and a regional view always asks again, whatever the overlap.
    if (!force && previous && significantActive == wide) {
        const double north = std::min(previous->north, visible.north);
        const double south = std::max(previous->south, visible.south);
        const double east = std::min(previous->east, visible.east);
        const double west = std::max(previous->west, visible.west);
        const double visibleArea = (visible.north - visible.south) * (visible.east - visible.west);
        if (north > south && east > west && visibleArea > 0) {
            const double ratio = (north - south) * (east - west) / visibleArea;
            if (ratio > kNoopOverlap) {
                return {MetarFetchMode::noop};
            }
        }
    }
    const LatLngBounds grown = inflate(visible);
    if (wide) {
        return {MetarFetchMode::significant, grown};
    }
    const LatLng center{(visible.north + visible.south) / 2.0, (visible.east + visible.west) / 2.0};
    return {MetarFetchMode::radius, grown, center, std::clamp(radius, kMinRadiusNm, kMaxRadiusNm)};
}

double MetarFetchPlanner::radiusNmForBounds(const LatLngBounds& bounds)
{
    const double latNm = std::abs(bounds.north - bounds.south) * 60.0;
    const double midLatitude = (bounds.north + bounds.south) / 2.0 * std::numbers::pi / 180.0;
    const double lonNm = std::abs(bounds.east - bounds.west) * 60.0 * std::abs(std::cos(midLatitude));
    return std::max(latNm, lonNm) / 2.0;
}

LatLngBounds MetarFetchPlanner::inflate(const LatLngBounds& bounds)
{
    const double latPad = (bounds.north - bounds.south) * 0.15;
    const double lonPad = (bounds.east - bounds.west) * 0.15;
    return {std::clamp(bounds.south - latPad, -90.0, 90.0), std::clamp(bounds.west - lonPad, -180.0, 180.0),
        std::clamp(bounds.north + latPad, -90.0, 90.0), std::clamp(bounds.east + lonPad, -180.0, 180.0)};
}

QStringList MetarFetchPlanner::gridSampleStations(const std::vector<MetarStationCandidate>& candidates, const LatLngBounds& box)
{
    QStringList result;
    if (static_cast<int>(candidates.size()) <= kMaxStations) {
        for (const MetarStationCandidate& c : candidates) {
            result << c.icao;
        }
        return result;
    }
    const double latSpan = std::abs(box.north - box.south);
    const double lonSpan = std::abs(box.east - box.west);
    if (latSpan == 0.0 || lonSpan == 0.0) {
        for (int i = 0; i < kMaxStations; ++i) {
            result << candidates[static_cast<std::size_t>(i)].icao;
        }
        return result;
    }
    // std::round rounds halves away from zero.
    const int rows = std::max(1, static_cast<int>(std::round(std::sqrt(kMaxStations / (lonSpan / latSpan)))));
    const int cols = std::max(1, kMaxStations / rows);
    struct Kept {
        std::size_t candidate;
        double d2;
    };
    std::vector<std::optional<Kept>> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    std::vector<std::size_t> firstFilled;
    firstFilled.reserve(cells.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const MetarStationCandidate& c = candidates[i];
        const int row = std::clamp(static_cast<int>(std::floor((c.lat - box.south) / latSpan * rows)), 0, rows - 1);
        const int col = std::clamp(static_cast<int>(std::floor((c.lon - box.west) / lonSpan * cols)), 0, cols - 1);
        const std::size_t cell = static_cast<std::size_t>(col + cols * row);
        const double centreLat = box.south + (row + 0.5) * latSpan / rows;
        const double centreLon = box.west + (col + 0.5) * lonSpan / cols;
        const double d2 = (c.lat - centreLat) * (c.lat - centreLat) + (c.lon - centreLon) * (c.lon - centreLon);
        std::optional<Kept>& kept = cells[cell];
        if (!kept) {
            kept = Kept{i, d2};
            firstFilled.push_back(cell);
        } else if (d2 < kept->d2) {
            kept = Kept{i, d2};
        }
    }
    result.reserve(static_cast<qsizetype>(firstFilled.size()));
    for (const std::size_t cell : firstFilled) {
        result << candidates[cells[cell]->candidate].icao;
    }
    return result;
}

} // namespace qm
