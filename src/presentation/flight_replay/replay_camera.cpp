/*
 * Computes where the replay's eye stands and what it looks at. updateChase() and updateOrbit()
 * each work out a wanted eye and target and pass them to ease(), which moves the public eye and
 * lookTarget; viewMatrix() then reads those two. Gestures change only distances and angles, so
 * they show after the next update.
 */
#include "presentation/flight_replay/replay_camera.h"

#include "presentation/flight_replay/replay_projection.h"

#include <algorithm>
#include <cmath>

namespace qm {

QString cameraModeText(CameraMode mode)
{
    return mode == CameraMode::chase ? QStringLiteral("CameraMode.chase") : QStringLiteral("CameraMode.orbit");
}

ReplayCamera ReplayCamera::framing(const std::vector<QVector3D>& track)
{
    ReplayCamera camera;
    const auto [lo, hi] = ReplayProjection::trackBounds(track);
    camera.orbitTarget = (lo + hi) / 2.0f;
    // An empty or tiny track still gets 1000 m.
    camera.orbitDistance = std::clamp(double((hi - lo).length()), 1000.0, 50000.0);
    return camera;
}

void ReplayCamera::updateChase(const QVector3D& position, const QVector3D& lookPoint, double heading)
{
    // Heading 0 points to -z, so the eye then sits at +z, behind the aircraft.
    const QVector3D offset(float(-std::sin(heading) * chaseDistance), float(chaseHeight), float(std::cos(heading) * chaseDistance));
    ease(position + offset, lookPoint);
}

void ReplayCamera::updateOrbit()
{
    // orbitPitch is public, so it is limited here as well as in rotateOrbit().
    const double p = std::clamp(orbitPitch, kMinPitch, kMaxPitch);
    const double d = orbitDistance;
    const QVector3D offset(float(std::sin(orbitYaw) * std::cos(p) * d), float(std::sin(p) * d), float(std::cos(orbitYaw) * std::cos(p) * d));
    ease(orbitTarget + offset, orbitTarget);
}

void ReplayCamera::rotateOrbit(double yawChange, double pitchChange)
{
    orbitYaw += yawChange;
    orbitPitch = std::clamp(orbitPitch + pitchChange, kMinPitch, kMaxPitch);
}

void ReplayCamera::zoom(double factor)
{
    if (!(factor > 0) || !std::isfinite(factor)) {
        return;
    }
    if (mode == CameraMode::orbit) {
        orbitDistance = std::clamp(orbitDistance / factor, 500.0, 50000.0);
    } else {
        // From 150 and 80, a factor of 2 gives 75 and 40; a factor of 4 stops at the limits 50 and
        // 30.
        chaseDistance = std::clamp(chaseDistance / factor, 50.0, 500.0);
        chaseHeight = std::clamp(chaseHeight / factor, 30.0, 250.0);
    }
}

QMatrix4x4 ReplayCamera::viewMatrix() const
{
    // The camera looks along its own -z, so zc points from the target back to the eye. Straight
    // above the target the cross product with +y would vanish; the pitch limit keeps the orbit off
    // that pole.
    const QVector3D zc = (eye - lookTarget).normalized();
    const QVector3D xc = QVector3D::crossProduct(QVector3D(0, 1, 0), zc).normalized();
    const QVector3D yc = QVector3D::crossProduct(zc, xc).normalized();
    return QMatrix4x4(xc.x(), xc.y(), xc.z(), -QVector3D::dotProduct(xc, eye),
                      yc.x(), yc.y(), yc.z(), -QVector3D::dotProduct(yc, eye),
                      zc.x(), zc.y(), zc.z(), -QVector3D::dotProduct(zc, eye),
                      0, 0, 0, 1);
}

void ReplayCamera::ease(const QVector3D& newEye, const QVector3D& newTarget)
{
    if (m_smoothed) {
        // For a fixed goal 0.65 of the gap remains after each call, about 12 % after five.
        eye += (newEye - eye) * float(kEase);
        lookTarget += (newTarget - lookTarget) * float(kEase);
    } else {
        eye = newEye;
        lookTarget = newTarget;
        m_smoothed = true;
    }
}

} // namespace qm
