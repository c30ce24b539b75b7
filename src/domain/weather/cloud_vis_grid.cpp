/*
 * Answers point queries against the ceiling and visibility grids and words the results for
 * display. pointValues checks coverage, lets the nearest cell decide whether there is data, then
 * has sampleBilinear smooth the metres before converting them. The readout functions take those
 * optionals. Lookups need positive spacings, at least one row and column, and arrays of nx times
 * ny values.
 */
#include "domain/weather/cloud_vis_grid.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

const QString kReadoutSeparator = QStringLiteral(" \u00B7 ");

QString readoutCeilingCategory(double feet)
{
    if (feet < 500) {
        return QStringLiteral("LIFR");
    }
    if (feet < 1000) {
        return QStringLiteral("IFR");
    }
    return feet < 3000 ? QStringLiteral("MVFR") : QStringLiteral("VFR");
}

QString readoutVisibilityCategory(double miles)
{
    if (miles < 1) {
        return QStringLiteral("LIFR");
    }
    if (miles < 3) {
        return QStringLiteral("IFR");
    }
    return miles < 5 ? QStringLiteral("MVFR") : QStringLiteral("VFR");
}

} // namespace

// With la1 50, dy 1 and ny 3 the centres are 50, 49 and 48, so latitudes 47.5 to 50.5 count. A NaN
// coordinate fails the comparisons and is outside.
bool CloudVisGrid::covers(double latitude, double longitude) const
{
    return latitude >= southCentre() - dy / 2 && latitude <= la1 + dy / 2 && longitude >= lo1 - dx / 2 &&
           longitude <= eastCentre() + dx / 2;
}

// Rows count southwards, hence la1 minus latitude. The clamp matters at the rim: in a three-row
// grid the southern bound gives 2.5, which rounds to 3 and is held at row 2.
int CloudVisGrid::rowFor(double latitude) const
{
    return static_cast<int>(std::clamp(std::round((la1 - latitude) / dy), 0.0, static_cast<double>(ny - 1)));
}

int CloudVisGrid::colFor(double longitude) const
{
    return static_cast<int>(std::clamp(std::round((longitude - lo1) / dx), 0.0, static_cast<double>(nx - 1)));
}

double CloudVisGrid::sampleBilinear(const std::vector<float>& v, double latitude, double longitude) const
{
    if (!covers(latitude, longitude)) {
        return std::nan("");
    }
    const double fx = (longitude - lo1) / dx;
    const double fy = (la1 - latitude) / dy;
    // West of the first centre fx is negative, so x0 and tx become 0; from the last centre on, x0
    // and x1 coincide. Either way the edge column is used unblended.
    const int x0 = std::clamp(static_cast<int>(std::floor(fx)), 0, nx - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(fy)), 0, ny - 1);
    const int x1 = std::min(x0 + 1, nx - 1);
    const int y1 = std::min(y0 + 1, ny - 1);
    const double tx = std::clamp(fx - x0, 0.0, 1.0);
    const double ty = std::clamp(fy - y0, 0.0, 1.0);
    const double weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    const float values[4] = {v[static_cast<std::size_t>(y0) * nx + x0], v[static_cast<std::size_t>(y0) * nx + x1],
        v[static_cast<std::size_t>(y1) * nx + x0], v[static_cast<std::size_t>(y1) * nx + x1]};
    double sum = 0;
    double weightSum = 0;
    for (int i = 0; i < 4; ++i) {
        // With 100 at weight 0.75 and NaN at 0.25, the result is 75 / 0.75 = 100.
        if (weights[i] > 0 && !std::isnan(values[i])) {
            sum += weights[i] * values[i];
            weightSum += weights[i];
        }
    }
    return weightSum > 0 ? sum / weightSum : std::nan("");
}

CloudVisPointValues CloudVisGrid::pointValues(double latitude, double longitude) const
{
    if (!covers(latitude, longitude)) {
        return {};
    }
    const std::size_t cell = static_cast<std::size_t>(rowFor(latitude)) * nx + colFor(longitude);
    // Visibility marks where the grid has data, so a NaN here drops the ceiling too.
    if (std::isnan(visibilityMetres[cell])) {
        return {};
    }
    CloudVisPointValues result;
    // A NaN ceiling in the nearest cell means clear, and stays so even if neighbours hold values.
    if (!std::isnan(ceilingMetres[cell])) {
        double metres = sampleBilinear(ceilingMetres, latitude, longitude);
        if (std::isnan(metres)) {
            metres = ceilingMetres[cell];
        }
        result.ceilingFt = metres * kFeetPerMetre;
    }
    double visibility = sampleBilinear(visibilityMetres, latitude, longitude);
    if (std::isnan(visibility)) {
        visibility = visibilityMetres[cell];
    }
    result.visibilitySm = visibility * kMilesPerMetre;
    return result;
}

QString ceilingReadout(std::optional<double> ceilingFt, std::optional<double> visibilitySm)
{
    if (!ceilingFt && !visibilitySm) {
        return QStringLiteral("outside coverage");
    }
    if (!ceilingFt) {
        return QStringLiteral("clear / unlimited");
    }
    // std::round rounds halves away from zero.
    const auto rounded = static_cast<long long>(std::round(*ceilingFt / 100.0)) * 100;
    // The category comes from the unrounded height: 2960 ft prints as 3000 ft but is MVFR.
    return QString::number(rounded) + QStringLiteral(" ft AGL") + kReadoutSeparator + readoutCeilingCategory(*ceilingFt);
}

QString visibilityReadout(std::optional<double> visibilitySm)
{
    if (!visibilitySm) {
        return QStringLiteral("outside coverage");
    }
    if (*visibilitySm >= 10) {
        return QStringLiteral("10+ SM") + kReadoutSeparator + readoutVisibilityCategory(*visibilitySm);
    }
    return QString::number(*visibilitySm, 'f', 1) + QStringLiteral(" SM") + kReadoutSeparator + readoutVisibilityCategory(*visibilitySm);
}

} // namespace qm
