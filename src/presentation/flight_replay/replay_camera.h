#pragma once

#include <QMatrix4x4>
#include <QString>
#include <QVector3D>

#include <vector>

namespace qm {

enum class CameraMode { chase, orbit };

// "CameraMode.chase" / "CameraMode.orbit"
QString cameraModeText(CameraMode mode);

// The replay's eye: behind the aircraft (chase) or circling the whole track (orbit). Each update
// eases the eye and the looked-at point 35 % of the way to their new places, except the first
// after creation or resetSmoothing(), which jumps.
class ReplayCamera {
public:
    static constexpr double kMinPitch = 0.1;
    static constexpr double kMaxPitch = 1.5207963267948965; // pi/2 - 0.05
    static constexpr double kEase = 0.35;

    CameraMode mode = CameraMode::chase;
    double chaseDistance = 150.0; // metres behind the aircraft
    double chaseHeight = 80.0;    // metres above it (local y units)
    double orbitYaw = 0.0;
    double orbitPitch = 0.5;
    double orbitDistance = 5000.0;
    QVector3D orbitTarget;
    QVector3D eye;
    QVector3D lookTarget;

    // A chase camera whose orbit centres on the track's box, as far as the box's diagonal
    // (1000..50000 m).
    static ReplayCamera framing(const std::vector<QVector3D>& track);

    void updateChase(const QVector3D& position, const QVector3D& lookPoint, double heading);
    void updateOrbit();
    void rotateOrbit(double yawChange, double pitchChange);
    // Moves closer by the factor (2 halves the distance) within the mode's bounds.
    void zoom(double factor);
    void resetSmoothing() { m_smoothed = false; }
    bool smoothed() const { return m_smoothed; }
    // Look-at from eye to lookTarget with +y up.
    QMatrix4x4 viewMatrix() const;

private:
    void ease(const QVector3D& newEye, const QVector3D& newTarget);

    bool m_smoothed = false;
};

} // namespace qm
