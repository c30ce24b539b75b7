/*
 * Holds the geometry between recorded points and the screen. Latitude, longitude and feet become
 * local metres around a reference point, with x to the east, y up and z to the south.
 * perspective() combined with a view matrix feeds projectPoint(), which gives widget coordinates.
 * positionAt() and anticipatedHeading() take a segment index and a fraction and give the place and
 * direction along the local track.
 */
#include "presentation/flight_replay/replay_projection.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::ReplayProjection {

QVector3D geoToLocal(double latitude, double longitude, double altitudeFt, double refLatitude, double refLongitude)
{
    // One cosine, that of the reference latitude, serves all points, so the mapping stays linear;
    // at 60 degrees a degree of longitude counts half.
    const double x = (longitude - refLongitude) * kMetresPerDegree * std::cos(refLatitude * std::numbers::pi / 180.0);
    const double y = altitudeFt * 0.3048 * kVerticalExaggeration;
    const double z = -(latitude - refLatitude) * kMetresPerDegree;
    return QVector3D(float(x), float(y), float(z));
}

QVector3D trackPointToLocal(const RawPoint& point, double refLatitude, double refLongitude)
{
    const auto at = [&point](std::size_t i) { return i < point.size() ? point[i] : 0.0; };
    return geoToLocal(at(0), at(1), at(2), refLatitude, refLongitude);
}

Centroid trackCentroid(const std::vector<RawPoint>& points)
{
    Centroid c;
    if (points.empty()) {
        return c;
    }
    for (const RawPoint& p : points) {
        // A missing field adds 0, yet its point still counts in the divisor.
        c.latitude += p.size() > 0 ? p[0] : 0.0;
        c.longitude += p.size() > 1 ? p[1] : 0.0;
        c.altitudeFt += p.size() > 2 ? p[2] : 0.0;
    }
    const double n = double(points.size());
    c.latitude /= n;
    c.longitude /= n;
    c.altitudeFt /= n;
    return c;
}

std::pair<QVector3D, QVector3D> trackBounds(const std::vector<QVector3D>& points)
{
    if (points.empty()) {
        return {QVector3D(), QVector3D()};
    }
    QVector3D lo = points.front();
    QVector3D hi = points.front();
    for (const QVector3D& p : points) {
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
    }
    return {lo, hi};
}

double headingBetween(const QVector3D& a, const QVector3D& b)
{
    // North is -z, hence the minus: due north gives 0 and due east pi/2.
    return std::atan2(double(b.x()) - a.x(), -(double(b.z()) - a.z()));
}

QVector3D lerpTrackPoint(const QVector3D& a, const QVector3D& b, double t)
{
    return a + (b - a) * float(t);
}

double wrapAngle(double radians)
{
    // Bounded loops: a NaN or an absurd angle must not spin forever.
    for (int i = 0; i < 64 && radians > std::numbers::pi; ++i) {
        radians -= 2 * std::numbers::pi;
    }
    for (int i = 0; i < 64 && radians < -std::numbers::pi; ++i) {
        radians += 2 * std::numbers::pi;
    }
    return radians;
}

QMatrix4x4 perspective(QSizeF paintSize)
{
    constexpr double nearPlane = 10.0;
    constexpr double farPlane = 100000.0;
    const double aspect = paintSize.height() > 0 ? paintSize.width() / paintSize.height() : 1.0;
    // Half of a 45 degree vertical field of view; f is about 2.414.
    const double f = 1.0 / std::tan(std::numbers::pi / 8);
    QMatrix4x4 m(float(f / aspect), 0, 0, 0,
                 0, float(f), 0, 0,
                 0, 0, float(-(farPlane + nearPlane) / (farPlane - nearPlane)), float(-2 * farPlane * nearPlane / (farPlane - nearPlane)),
                 0, 0, -1, 0);
    return m;
}

std::optional<QPointF> projectPoint(const QVector3D& point, const QMatrix4x4& combined, QSizeF paintSize)
{
    const QVector4D clip = combined.map(QVector4D(point, 1.0f));
    // The last row of perspective() makes w the depth in front of the eye. Points at or below
    // kNearW are dropped before the division, which would mirror those behind the eye onto the
    // screen.
    const double w = clip.w();
    if (w <= kNearW) {
        return std::nullopt;
    }
    // Clip y grows upwards but widget y grows downwards, so y is flipped; clip (0, 0) lands in the
    // centre.
    return QPointF((clip.x() / w * 0.5 + 0.5) * paintSize.width(), (1.0 - (clip.y() / w * 0.5 + 0.5)) * paintSize.height());
}

QVector3D positionAt(const std::vector<QVector3D>& track, int index, double fraction)
{
    if (track.empty()) {
        return QVector3D();
    }
    const int n = int(track.size());
    const int i = std::clamp(index, 0, n - 1);
    // The last point has no successor to blend towards.
    if (i >= n - 1) {
        return track.back();
    }
    return lerpTrackPoint(track[i], track[i + 1], fraction);
}

double anticipatedHeading(const std::vector<QVector3D>& track, int index, double fraction)
{
    const int n = int(track.size());
    if (n < 2) {
        return 0.0;
    }
    const int i = std::clamp(index, 0, n - 2);
    const double h0 = headingBetween(track[i], track[i + 1]);
    if (i >= n - 2) {
        return h0;
    }
    // Wrapping picks the shorter turn: from 170 to -170 degrees the raw difference of -340 becomes
    // 20.
    const double d = wrapAngle(headingBetween(track[i + 1], track[i + 2]) - h0);
    // Sharper turns begin earlier: a quarter turn starts at 0.92 - 0.5 * 0.07 = 0.885 of the
    // segment, a full reversal at 0.85.
    const double start = 0.92 - std::abs(d) / std::numbers::pi * 0.07;
    if (fraction > start) {
        // At fraction 1 this reaches h0 + d, the next segment's direction, so the heading does not
        // jump at the joint. The sum is not wrapped and may pass pi.
        return h0 + (fraction - start) / (1.0 - start) * d;
    }
    return h0;
}

} // namespace qm::ReplayProjection
