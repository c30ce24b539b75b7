#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// Which of a cloud/visibility grid's two arrays.
enum class CloudVisField { ceiling, visibility };

// Ceiling in feet above ground and visibility in statute miles at one point; each none where the
// grid has nothing (no ceiling: clear; no visibility: outside the grid's data).
struct CloudVisPointValues {
    std::optional<double> ceilingFt;
    std::optional<double> visibilitySm;
};

// A forecast ceiling and surface visibility grid for one hour and model cycle: nx x ny cell
// centres, row 0 the northernmost (la1), column 0 the westernmost (lo1), row-major; NaN where a
// cell has no value. Immutable once decoded.
class CloudVisGrid {
public:
    static constexpr double kFeetPerMetre = 3.28084;
    static constexpr double kMilesPerMetre = 0.0006213727366498068;

    double lo1 = 0.0;
    double la1 = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    int nx = 0;
    int ny = 0;
    std::vector<float> ceilingMetres;
    std::vector<float> visibilityMetres;
    int forecastHour = 0;
    // The model cycle as the server sent it (YYYYMMDDHH, UTC).
    QString cycle;

    const std::vector<float>& values(CloudVisField field) const
    {
        return field == CloudVisField::ceiling ? ceilingMetres : visibilityMetres;
    }
    // The southernmost row's and easternmost column's centres.
    double southCentre() const { return la1 - (ny - 1) * dy; }
    double eastCentre() const { return lo1 + (nx - 1) * dx; }

    // Inside the outer cells (half a cell beyond the outer centres), bounds included.
    bool covers(double latitude, double longitude) const;
    // The interpolated value of an array; NaN outside or where every contributing corner is NaN.
    // NaN corners are left out and the rest renormalised, so gaps do not bleed into neighbours.
    double sampleBilinear(const std::vector<float>& values, double latitude, double longitude) const;
    int rowFor(double latitude) const;
    int colFor(double longitude) const;
    CloudVisPointValues pointValues(double latitude, double longitude) const;
};

// "3000 ft AGL · MVFR", "clear / unlimited" or "outside coverage".
QString ceilingReadout(std::optional<double> ceilingFt, std::optional<double> visibilitySm);
// "4.5 SM · MVFR", "10+ SM · VFR" or "outside coverage".
QString visibilityReadout(std::optional<double> visibilitySm);

} // namespace qm
