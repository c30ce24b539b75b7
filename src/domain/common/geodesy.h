#pragma once

#include "core/utils/lat_lng.h"

#include <stdexcept>
#include <string>

namespace qm {

// Raised when Vincenty's iteration does not settle (nearly antipodal points) or the input cannot
// be computed at all. Callers decide what to show; nothing here guesses a value.
class GeodesyError : public std::runtime_error {
public:
    explicit GeodesyError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

// Operations on the WGS-84 ellipsoid: the distances that records, nearby queries and route
// lengths report. Pure functions, safe on any thread.
class Geodesy {
public:
    // Vincenty's inverse formula, rounded to the nearest whole metre (halves away from zero).
    // Coincident points give 0, as does a result that is not finite (for instance from a
    // position that is not a number). Throws GeodesyError when the iteration does not converge.
    static int distanceMeters(LatLng a, LatLng b);

    // The whole-metre distance divided by 1852, so 1852 m reads as exactly 1.0 NM.
    static double distanceNm(LatLng a, LatLng b);

    // A position's point in earth-centred, earth-fixed metres, on the ellipsoid's surface.
    struct SurfacePoint {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        // The straight line between the two points, unrounded: never longer than the geodesic
        // distanceMeters rounds, and far cheaper, so that points surely beyond a radius can be
        // left out before they are measured.
        double chordMeters(const SurfacePoint& other) const;
    };
    static SurfacePoint surfacePoint(LatLng p);
    // The most metres a radian of latitude or of longitude spans anywhere on the ellipsoid (the
    // meridian's radius of curvature at the poles, rounded up): a path across a small box of
    // positions is at most its height plus its width in radians times this.
    static constexpr double kMostMetersPerRadian = 6399594.0;

    // Initial great-circle bearing in degrees, in (-180, 180] (not normalised to [0, 360)):
    // atan2(sin Δλ, cos φ1 · tan φ2 − sin φ1 · cos Δλ). This is the spherical bearing; it
    // differs from the WGS-84 geodesic's azimuth by up to about 0.2°.
    static double initialBearing(LatLng from, LatLng to);

    // Vincenty's direct formula: the point reached from start after distanceMeters along the
    // initial bearing. The longitude is wrapped once into [-180, 180]. Throws GeodesyError when
    // the iteration does not converge or an argument is not finite.
    static LatLng destinationPoint(LatLng start, double distanceMeters, double bearingDegrees);
};

} // namespace qm
