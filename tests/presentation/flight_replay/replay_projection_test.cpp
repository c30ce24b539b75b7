#include "presentation/flight_replay/replay_camera.h"
#include "presentation/flight_replay/replay_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qm {
namespace {

using namespace ReplayProjection;

constexpr double kProjectionDeg = std::numbers::pi / 180.0;

// A local point at the given compass bearing and distance from a.
QVector3D projectionStep(const QVector3D& a, double bearingDeg, double metres)
{
    return a + QVector3D(float(std::sin(bearingDeg * kProjectionDeg) * metres), 0, float(-std::cos(bearingDeg * kProjectionDeg) * metres));
}

TEST(ReplayProjectionTest, FrameAndPerspectiveFollowTheirConventions)
{
    // 1 degree of latitude north is 111320 m towards -z; heights are doubled.
    const QVector3D p = geoToLocal(41.0, -104.0, 1000.0, 40.0, -105.0);
    EXPECT_NEAR(p.x(), 111320.0 * std::cos(40.0 * kProjectionDeg), 0.01);
    EXPECT_NEAR(p.y(), 609.6, 1e-3);
    EXPECT_NEAR(p.z(), -111320.0, 0.01);
    EXPECT_NEAR(headingBetween(QVector3D(0, 0, 0), QVector3D(0, 0, -1)), 0.0, 1e-9);          // north
    EXPECT_NEAR(headingBetween(QVector3D(0, 0, 0), QVector3D(1, 0, 0)), std::numbers::pi / 2, 1e-9); // east

    const QMatrix4x4 m = perspective(QSizeF(800, 400));
    const double f = 1.0 / std::tan(std::numbers::pi / 8);
    EXPECT_NEAR(m(0, 0), f / 2.0, 1e-6);
    EXPECT_NEAR(m(1, 1), f, 1e-6);
    EXPECT_NEAR(m(2, 2), -1.0002000200020003, 1e-6);
    EXPECT_NEAR(m(2, 3), -20.002000200020003, 1e-5);
    EXPECT_EQ(m(3, 2), -1.0f);
    EXPECT_EQ(m(3, 3), 0.0f);

    const auto centroid = trackCentroid({{40, -105, 1000, 0}, {42, -103, 3000, 1}});
    EXPECT_DOUBLE_EQ(centroid.latitude, 41);
    EXPECT_DOUBLE_EQ(centroid.longitude, -104);
    EXPECT_DOUBLE_EQ(centroid.altitudeFt, 2000);
    EXPECT_EQ(trackCentroid({}).latitude, 0.0);
    EXPECT_EQ(trackBounds({}).first, QVector3D());
}

TEST(ReplayProjectionTest, ProjectPointRejectsPointsAtOrBehindTheNearThreshold)
{
    struct Case {
        float w;
        bool visible;
    };
    for (const Case c : {Case{-1.0f, false}, Case{0.0f, false}, Case{0.01f, false}, Case{0.011f, true}, Case{1.0f, true}}) {
        QMatrix4x4 m; // identity with the chosen w
        m(3, 3) = c.w;
        EXPECT_EQ(projectPoint(QVector3D(0, 0, 0), m, QSizeF(200, 100)).has_value(), c.visible) << c.w;
    }
    const QMatrix4x4 identity;
    EXPECT_EQ(projectPoint(QVector3D(0, 0, 0), identity, QSizeF(200, 100)), QPointF(100, 50));
    EXPECT_EQ(projectPoint(QVector3D(1, 1, 0), identity, QSizeF(200, 100)), QPointF(200, 0)); // y grows downwards
}

TEST(ReplayProjectionTest, HeadingTurnsTheShortWayAndAheadOfTheCorner)
{
    // 350 degrees, then 10 degrees: a turn of +20 degrees, not -340.
    const QVector3D a(0, 0, 0);
    const QVector3D b = projectionStep(a, 350, 1000);
    const QVector3D c = projectionStep(b, 10, 1000);
    const std::vector<QVector3D> north{a, b, c};
    const double h0 = headingBetween(a, b);
    EXPECT_NEAR(anticipatedHeading(north, 0, 1.0) - h0, 20 * kProjectionDeg, 1e-5);

    // A 90 degree turn holds the bearing up to 0.92 - 0.5 x 0.07 = 0.885 of the segment.
    const QVector3D d = projectionStep(a, 0, 1000);
    const QVector3D e = projectionStep(d, 90, 1000);
    const std::vector<QVector3D> right{a, d, e};
    struct Case {
        double fraction;
        double turnedDeg;
    };
    for (const Case k : {Case{0.5, 0}, Case{0.885, 0}, Case{0.885 + 0.115 / 2, 45}, Case{1.0, 90}}) {
        EXPECT_NEAR(anticipatedHeading(right, 0, k.fraction), k.turnedDeg * kProjectionDeg, 1e-4) << k.fraction;
    }
    EXPECT_NEAR(anticipatedHeading(right, 1, 0.99), 90 * kProjectionDeg, 1e-5); // last segment: its own bearing
    EXPECT_EQ(anticipatedHeading({a}, 0, 0.5), 0.0);
}

TEST(ReplayCameraTest, OrbitStartsFromTheTrackBoxAndStaysWithinItsStops)
{
    struct Case {
        std::vector<QVector3D> track;
        double distance;
    };
    const std::vector<Case> cases{
        {{QVector3D(5, 100, 5)}, 1000.0},                                 // one point
        {{QVector3D(0, 0, 0), QVector3D(3000, 0, 4000)}, 5000.0},         // the diagonal
        {{QVector3D(0, 0, 0), QVector3D(40000, 2000, 40000)}, 50000.0},   // over 50 km
    };
    for (const Case& c : cases) {
        const ReplayCamera camera = ReplayCamera::framing(c.track);
        EXPECT_NEAR(camera.orbitDistance, c.distance, 0.01);
        EXPECT_EQ(camera.mode, CameraMode::chase);
    }
    ReplayCamera camera = ReplayCamera::framing({QVector3D(0, 0, 0), QVector3D(40000, 0, 40000)});
    EXPECT_EQ(camera.orbitTarget, QVector3D(20000, 0, 20000));
    camera.mode = CameraMode::orbit;
    camera.zoom(0.5);
    EXPECT_EQ(camera.orbitDistance, 50000.0);
    for (int i = 0; i < 20; ++i) {
        camera.zoom(2.0);
    }
    EXPECT_EQ(camera.orbitDistance, 500.0);

    camera.rotateOrbit(0.3, -10.0);
    EXPECT_EQ(camera.orbitPitch, 0.1);
    camera.rotateOrbit(0.3, 10.0);
    EXPECT_EQ(camera.orbitPitch, 1.5207963267948965);
    EXPECT_NEAR(camera.orbitYaw, 0.6, 1e-12);
    EXPECT_EQ(cameraModeText(CameraMode::orbit), QStringLiteral("CameraMode.orbit"));
}

TEST(ReplayCameraTest, UpdatesEaseExceptTheFirstAfterAReset)
{
    ReplayCamera camera;
    camera.updateChase(QVector3D(0, 1000, 0), QVector3D(0, 1000, -200), 0.0);
    EXPECT_EQ(camera.eye, QVector3D(0, 1080, 150)); // behind (south of) a north-bound aircraft, above it
    camera.updateChase(QVector3D(0, 1000, -100), QVector3D(0, 1000, -300), 0.0);
    EXPECT_NEAR(camera.eye.z(), 150 - 100 * 0.35, 1e-4); // eased 35 %

    camera.mode = CameraMode::orbit;
    camera.orbitTarget = QVector3D(10, 20, 30);
    camera.orbitPitch = 0.5;
    camera.orbitYaw = 0.0;
    camera.orbitDistance = 1000;
    camera.resetSmoothing();
    camera.updateOrbit(); // jumps
    EXPECT_NEAR(camera.eye.x(), 10, 1e-3);
    EXPECT_NEAR(camera.eye.y(), 20 + std::sin(0.5) * 1000, 1e-3);
    EXPECT_NEAR(camera.eye.z(), 30 + std::cos(0.5) * 1000, 1e-3);
    EXPECT_EQ(camera.lookTarget, QVector3D(10, 20, 30));

    // The view matrix takes the eye to the origin and the target straight ahead (-z).
    const QMatrix4x4 view = camera.viewMatrix();
    EXPECT_NEAR(view.map(camera.eye).length(), 0.0, 1e-2);
    const QVector3D ahead = view.map(camera.lookTarget);
    EXPECT_NEAR(ahead.x(), 0, 1e-2);
    EXPECT_NEAR(ahead.y(), 0, 1e-2);
    EXPECT_NEAR(ahead.z(), -1000, 1e-2);
}

} // namespace
} // namespace qm
