#pragma once

#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

// What a camera change asks of the METAR layer: nothing (too far out), nothing (the view mostly
// lies inside the last request), the stations around a centre, or a sampled station list.
enum class MetarFetchMode { skip, noop, radius, significant };

struct MetarFetchPlan {
    MetarFetchMode mode = MetarFetchMode::skip;
    // The view grown by 15 % each side; radius and significant only.
    std::optional<LatLngBounds> bounds;
    // Radius only.
    std::optional<LatLng> center;
    std::optional<double> radiusNm;
};

// A station the sampler may pick: upper-case trimmed ICAO identifier and position.
struct MetarStationCandidate {
    QString icao;
    double lat = 0.0;
    double lon = 0.0;
};

// Decides from the camera whether and how the map asks for METARs. Pure.
class MetarFetchPlanner {
public:
    static constexpr double kMinZoom = 3.5;
    static constexpr double kMaxRadiusNm = 200.0;
    static constexpr double kMinRadiusNm = 50.0;
    static constexpr double kNoopOverlap = 0.6;
    static constexpr int kMaxStations = 100;

    static MetarFetchPlan planMetarFetch(bool force, const std::optional<LatLngBounds>& previous, bool significantActive,
        const LatLngBounds& visible, double zoom);
    // Half the larger of the view's height and (cosine-corrected) width, in nautical miles.
    static double radiusNmForBounds(const LatLngBounds& bounds);
    // Grown by 15 % of its height and width each side, clamped to the globe.
    static LatLngBounds inflate(const LatLngBounds& bounds);
    // At most 100 identifiers spread over a grid of the box: in each cell the candidate nearest
    // its centre (the earlier on a tie), in the order the cells were first filled.
    static QStringList gridSampleStations(const std::vector<MetarStationCandidate>& candidates, const LatLngBounds& box);
};

} // namespace qm
