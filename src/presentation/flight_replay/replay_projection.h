#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QSizeF>
#include <QVector3D>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The replay's metric frame and the maths that take a track into it and onto the screen. The
// frame is right-handed in metres around the track's centroid: x east, y height above sea level
// doubled (a vertical exaggeration of 2), z south (north is -z).
namespace ReplayProjection {

inline constexpr double kMetresPerDegree = 111320.0;
inline constexpr double kVerticalExaggeration = 2.0;
// A projected point whose w is at or below this lies at or behind the camera.
inline constexpr double kNearW = 0.01;

// Track points are [latitude, longitude, altitude ft, epoch ms].
using RawPoint = std::vector<double>;

QVector3D geoToLocal(double latitude, double longitude, double altitudeFt, double refLatitude, double refLongitude);
// geoToLocal of the point's first three numbers (missing numbers count as 0).
QVector3D trackPointToLocal(const RawPoint& point, double refLatitude, double refLongitude);

struct Centroid {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitudeFt = 0.0;
};
// The mean latitude, longitude and altitude of the points; all 0 without points.
Centroid trackCentroid(const std::vector<RawPoint>& points);
// Component-wise minimum and maximum; two zero vectors without points.
std::pair<QVector3D, QVector3D> trackBounds(const std::vector<QVector3D>& points);
// Compass bearing from a to b in radians (0 north, pi/2 east), within -pi..pi.
double headingBetween(const QVector3D& a, const QVector3D& b);
QVector3D lerpTrackPoint(const QVector3D& a, const QVector3D& b, double t);
// An angle difference brought into -pi..pi.
double wrapAngle(double radians);

// Vertical field of view pi/4, near 10, far 100000, looking down -z.
QMatrix4x4 perspective(QSizeF paintSize);
// The screen position of a local point, or nullopt when it is at or behind the near threshold
// (w <= 0.01; a NaN w is not rejected).
std::optional<QPointF> projectPoint(const QVector3D& point, const QMatrix4x4& combined, QSizeF paintSize);

// Where the aircraft is at a playback index and fraction: the last point at or past the end,
// else between the index's point and the next.
QVector3D positionAt(const std::vector<QVector3D>& track, int index, double fraction);
// The heading at a playback index and fraction, turning ahead of the next segment: it holds the
// segment's bearing until 0.92 - |turn| / pi x 0.07 of it and then turns linearly, reaching the
// next bearing at the segment's end. Not normalised; 0 for fewer than 2 points.
double anticipatedHeading(const std::vector<QVector3D>& track, int index, double fraction);

} // namespace ReplayProjection
} // namespace qm
