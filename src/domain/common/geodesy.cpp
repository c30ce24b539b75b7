/*
 * Computes distances, bearings and destination points on the WGS-84 ellipsoid from positions in
 * degrees. The inverse and direct solutions both map latitudes onto an auxiliary sphere, iterate
 * there, and share the series helpers in the unnamed namespace to turn arcs into metres and sphere
 * longitudes into ellipsoid ones. distanceNm rests on distanceMeters and so inherits its
 * whole-metre rounding and its errors. surfacePoint and chordMeters form a separate path without
 * iteration, and initialBearing is purely spherical. Angles are radians inside and degrees at the
 * public boundary; no state is kept between calls.
 */
#include "domain/common/geodesy.h"

#include <cmath>
#include <numbers>

namespace qm {

namespace {

// WGS-84.
constexpr double kA = 6378137.0;
constexpr double kB = 6356752.314245;
constexpr double kF = 1.0 / 298.257223563;

// In radians: on the Earth's surface this is roughly 6 micrometres, far below the whole metre that
// distances are rounded to.
constexpr double kTolerance = 1e-12;
// Caps both iterations; a loop that uses up its turns ends in a GeodesyError instead of returning
// its last estimate.
constexpr int kMaxIterations = 200;
constexpr double kMetersPerNm = 1852.0;

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

bool isFinite(LatLng p)
{
    return std::isfinite(p.latitude) && std::isfinite(p.longitude);
}

// Brings an angle in radians into [-π, π] with one step, as the longitude of a point is
// expected to be at most one turn away.
double wrapOnce(double radians)
{
    // An angle of exactly π or -π is left as it is, so 180° and -180° can both come out.
    if (radians > kPi) {
        return radians - 2.0 * kPi;
    }
    if (radians < -kPi) {
        return radians + 2.0 * kPi;
    }
    return radians;
}

// Vincenty's series for the distance along the auxiliary sphere.
struct SeriesCoefficients {
    double a;
    double b;
};

// a scales the arc to a length and b sizes the periodic correction in deltaSigma. On the equator
// cosSqAlpha is 0, which gives a = 1 and b = 0, so no correction remains.
SeriesCoefficients seriesCoefficients(double cosSqAlpha)
{
    const double uSq = cosSqAlpha * (kA * kA - kB * kB) / (kB * kB);
    const double a = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double b = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
    return {a, b};
}

// The part of the arc σ that does not grow evenly with distance. The inverse formula subtracts it
// from a known arc; the direct formula adds it to find the arc, which is why that one has to
// iterate.
double deltaSigma(double b, double sinSigma, double cosSigma, double cos2SigmaM)
{
    const double c2 = cos2SigmaM * cos2SigmaM;
    return b * sinSigma
        * (cos2SigmaM
            + b / 4.0
                * (cosSigma * (-1.0 + 2.0 * c2)
                    - b / 6.0 * cos2SigmaM * (-3.0 + 4.0 * sinSigma * sinSigma) * (-3.0 + 4.0 * c2)));
}

// The longitude correction between the auxiliary sphere and the ellipsoid.
double longitudeCorrection(double sinAlpha, double cosSqAlpha, double sigma, double sinSigma, double cosSigma,
    double cos2SigmaM)
{
    const double c = kF / 16.0 * cosSqAlpha * (4.0 + kF * (4.0 - 3.0 * cosSqAlpha));
    return (1.0 - c) * kF * sinAlpha
        * (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM)));
}

// Distance in metres by Vincenty's inverse formula, unrounded.
double vincentyInverse(LatLng a, LatLng b)
{
    // Same longitude difference, taken the short way round, so 179° to -179° is 2°.
    const double l = std::remainder((b.longitude - a.longitude) * kDegToRad, 2.0 * kPi);
    // U1 and U2 are reduced latitudes, the latitudes on the auxiliary sphere. Deriving cosine and
    // sine from the tangent avoids an arctangent, and the cosine is never negative, as fits
    // latitudes from -90° to 90°.
    const double tanU1 = (1.0 - kF) * std::tan(a.latitude * kDegToRad);
    const double tanU2 = (1.0 - kF) * std::tan(b.latitude * kDegToRad);
    const double cosU1 = 1.0 / std::sqrt(1.0 + tanU1 * tanU1);
    const double sinU1 = tanU1 * cosU1;
    const double cosU2 = 1.0 / std::sqrt(1.0 + tanU2 * tanU2);
    const double sinU2 = tanU2 * cosU2;

    // The ellipsoid's longitude difference is the first guess for the sphere's. Each turn corrects
    // it from l again, not from the previous lambda, so corrections do not pile up.
    double lambda = l;
    for (int i = 0; i < kMaxIterations; ++i) {
        const double sinLambda = std::sin(lambda);
        const double cosLambda = std::cos(lambda);
        const double t1 = cosU2 * sinLambda;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        const double sinSigma = std::sqrt(t1 * t1 + t2 * t2);
        // This must come before the division by sinSigma below, which would otherwise be 0 / 0 for
        // equal points.
        if (sinSigma == 0.0) {
            return 0.0; // coincident points
        }
        const double cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        const double sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        const double cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
        // On the equator cos²α is 0 and the term vanishes.
        const double cos2SigmaM = cosSqAlpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cosSqAlpha : 0.0;

        const double previous = lambda;
        lambda = l + longitudeCorrection(sinAlpha, cosSqAlpha, sigma, sinSigma, cosSigma, cos2SigmaM);
        // Written so that a value that is not a number never counts as converged.
        if (std::abs(lambda - previous) <= kTolerance) {
            const auto [coefA, coefB] = seriesCoefficients(cosSqAlpha);
            // For one degree along the equator, sigma settles at l / (1 - kF), and kB times that
            // equals kA times l: about 111319.49 m, which distanceMeters returns as 111319.
            return kB * coefA * (sigma - deltaSigma(coefB, sinSigma, cosSigma, cos2SigmaM));
        }
    }
    throw GeodesyError("Geodesy: Vincenty's inverse formula did not converge (nearly antipodal points)");
}

} // namespace

int Geodesy::distanceMeters(LatLng a, LatLng b)
{
    // Without this check a position that is not a number would never converge and would end in a
    // GeodesyError instead of 0.
    if (!isFinite(a) || !isFinite(b)) {
        return 0;
    }
    const double meters = vincentyInverse(a, b);
    if (!std::isfinite(meters)) {
        return 0;
    }
    // The longest geodesic is about 20,004 km, so the metres fit an int with ample room.
    return static_cast<int>(std::round(meters));
}

Geodesy::SurfacePoint Geodesy::surfacePoint(LatLng p)
{
    constexpr double e2 = kF * (2.0 - kF);
    const double phi = p.latitude * kDegToRad;
    const double lambda = p.longitude * kDegToRad;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    // The radius of curvature across the meridian. At the equator it equals kA, so latitude 0,
    // longitude 0 gives (6378137, 0, 0); at a pole n * (1 - e2) comes to kB.
    const double n = kA / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    return {n * cosPhi * std::cos(lambda), n * cosPhi * std::sin(lambda), n * (1.0 - e2) * sinPhi};
}

// Compare with distanceMeters only with half a metre of slack: points 10.4 m apart have a chord of
// about 10.4, yet distanceMeters rounds them to 10.
double Geodesy::SurfacePoint::chordMeters(const SurfacePoint& other) const
{
    const double dx = x - other.x;
    const double dy = y - other.y;
    const double dz = z - other.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Geodesy::distanceNm(LatLng a, LatLng b)
{
    return distanceMeters(a, b) / kMetersPerNm;
}

double Geodesy::initialBearing(LatLng from, LatLng to)
{
    const double phi1 = from.latitude * kDegToRad;
    const double phi2 = to.latitude * kDegToRad;
    // No wrapping is needed, since only the sine and cosine are used: 179° to -179° gives -358°,
    // which acts as 2°.
    const double deltaLambda = (to.longitude - from.longitude) * kDegToRad;
    const double degrees = std::atan2(std::sin(deltaLambda),
                               std::cos(phi1) * std::tan(phi2) - std::sin(phi1) * std::cos(deltaLambda))
        * kRadToDeg;
    // atan2 gives -π for a negative zero numerator; due south reads 180, never -180.
    return degrees <= -180.0 ? degrees + 360.0 : degrees;
}

LatLng Geodesy::destinationPoint(LatLng start, double distanceMeters, double bearingDegrees)
{
    if (!isFinite(start) || !std::isfinite(distanceMeters) || !std::isfinite(bearingDegrees)) {
        throw GeodesyError("Geodesy: destination point needs a finite start, distance and bearing");
    }
    const double alpha1 = bearingDegrees * kDegToRad;
    const double sinAlpha1 = std::sin(alpha1);
    const double cosAlpha1 = std::cos(alpha1);

    const double tanU1 = (1.0 - kF) * std::tan(start.latitude * kDegToRad);
    const double cosU1 = 1.0 / std::sqrt(1.0 + tanU1 * tanU1);
    const double sinU1 = tanU1 * cosU1;
    // The arc on the sphere from the equator crossing to the start; 2 * sigma1 + sigma below is
    // then twice the arc from that crossing to the middle of the line.
    const double sigma1 = std::atan2(tanU1, cosAlpha1);
    const double sinAlpha = cosU1 * sinAlpha1;
    const double cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
    const auto [coefA, coefB] = seriesCoefficients(cosSqAlpha);

    // The arc without the periodic correction. A distance of 0 makes it 0, the first turn
    // converges, and the result is the start itself, apart from rounding.
    const double sigma0 = distanceMeters / (kB * coefA);
    double sigma = sigma0;
    for (int i = 0; i < kMaxIterations; ++i) {
        const double cos2SigmaM = std::cos(2.0 * sigma1 + sigma);
        const double sinSigma = std::sin(sigma);
        const double cosSigma = std::cos(sigma);
        const double previous = sigma;
        sigma = sigma0 + deltaSigma(coefB, sinSigma, cosSigma, cos2SigmaM);
        if (std::abs(sigma - previous) > kTolerance) {
            continue;
        }
        // Evaluate the result at the converged σ.
        const double cos2SigmaMEnd = std::cos(2.0 * sigma1 + sigma);
        const double sinSigmaEnd = std::sin(sigma);
        const double cosSigmaEnd = std::cos(sigma);
        const double x = sinU1 * sinSigmaEnd - cosU1 * cosSigmaEnd * cosAlpha1;
        // Dividing by (1 - kF) in effect undoes the reduction applied to tanU1, so phi2 is a
        // geographic latitude again.
        const double phi2 = std::atan2(sinU1 * cosSigmaEnd + cosU1 * sinSigmaEnd * cosAlpha1,
            (1.0 - kF) * std::sqrt(sinAlpha * sinAlpha + x * x));
        const double lambda = std::atan2(sinSigmaEnd * sinAlpha1, cosU1 * cosSigmaEnd - sinU1 * sinSigmaEnd * cosAlpha1);
        // The inverse formula adds this correction to reach the sphere's longitude; here it is
        // subtracted to come back to the ellipsoid's.
        const double l = lambda
            - longitudeCorrection(sinAlpha, cosSqAlpha, sigma, sinSigmaEnd, cosSigmaEnd, cos2SigmaMEnd);
        // A start at 179.5° moved 1° east reaches 180.5° and is returned as -179.5°.
        const double lambda2 = wrapOnce(start.longitude * kDegToRad + l);
        return {phi2 * kRadToDeg, lambda2 * kRadToDeg};
    }
    throw GeodesyError("Geodesy: Vincenty's direct formula did not converge");
}

} // namespace qm
