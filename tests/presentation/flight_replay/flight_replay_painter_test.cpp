/*
 * Renders replay snapshots into a small off-screen image and judges the painter by pixels of exact
 * colours, and calls its static helpers directly where the numbers matter. A test picks a camera,
 * turns raw track points into a snapshot and adds a mesh or model if needed; the render helper
 * then paints one frame from it. Projection and image share one size, so a point projected by hand
 * in a test can be compared with the pixel the painter drew.
 */
#include "presentation/flight_replay/flight_replay_painter.h"

#include "presentation/flight_replay/replay_camera.h"

#include <gtest/gtest.h>

#include <QVector4D>

namespace qm {
namespace {

using ReplayProjection::RawPoint;

constexpr QRgb kPainterTestAircraft = 0xFFFF00FF;
const QSize kPainterTestSize(400, 300);

// Looks down on the origin from the south-east, 3000 m away.
ReplayCamera painterOrbitCamera(QVector3D target = {})
{
    ReplayCamera camera;
    camera.mode = CameraMode::orbit;
    camera.orbitTarget = target;
    camera.orbitDistance = 3000;
    camera.orbitPitch = 0.6;
    camera.orbitYaw = 0.4;
    // Needs the fields above set first, because it derives from them the eye that the snapshot
    // copies.
    camera.updateOrbit();
    return camera;
}

// Places the track around 40.0, -105.0, so a raw point there lies on the vertical axis through the
// local origin. Mesh, model and times stay at their defaults for the test to fill in.
FlightReplaySnapshot painterSnapshot(const std::vector<RawPoint>& raw, const ReplayCamera& camera)
{
    FlightReplaySnapshot s;
    auto local = std::make_shared<std::vector<QVector3D>>();
    for (const RawPoint& p : raw) {
        local->push_back(ReplayProjection::trackPointToLocal(p, 40.0, -105.0));
    }
    s.trackLocal = local;
    s.rawPoints = std::make_shared<const std::vector<RawPoint>>(raw);
    s.perspective = ReplayProjection::perspective(QSizeF(kPainterTestSize));
    s.view = camera.viewMatrix();
    s.eye = camera.eye;
    s.currentIndex = int(raw.size()); // everything flown: opaque
    return s;
}

QImage painterRender(const FlightReplaySnapshot& snapshot)
{
    // The pixels of a new QImage are undefined, so the counts rely on paint covering the whole
    // frame.
    QImage frame(kPainterTestSize, QImage::Format_ARGB32_Premultiplied);
    FlightReplayPainter(snapshot).paint(frame);
    return frame;
}

// Counts exact matches, so blended edge pixels are left out and the tests ask for a minimum rather
// than a precise number. The cast fits 32-bit formats, where an opaque colour is stored the same
// with or without premultiplied alpha.
int painterCount(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        n += int(std::count(line, line + image.width(), colour));
    }
    return n;
}

// A big single-coloured triangle as the aircraft.
std::shared_ptr<const AircraftModel> painterModel()
{
    return std::make_shared<const AircraftModel>(AircraftModel{{QVector3D(-40, 0, 30), QVector3D(40, 0, 30), QVector3D(0, 0, -50), kPainterTestAircraft}});
}

TEST(FlightReplayPainterTest, PathColoursFollowTheAltitudeRange)
{
    // A level flight: the range is 1 ft wide and every segment is blue; after a climb, red.
    struct Case {
        const char* name;
        std::vector<RawPoint> track;
        bool red;
    };
    // Three points make two segments, each coloured by the altitude at its start. The climb's
    // segments start at 0 and 600 in a range of 0 to 600, fractions 0 and 1, so blue and red both
    // appear.
    const std::vector<Case> cases{
        {"level", {{39.995, -105.0, 300, 0}, {40.0, -105.0, 300, 1}, {40.005, -105.0, 300, 2}}, false},
        {"climb", {{39.995, -105.0, 0, 0}, {40.0, -105.0, 600, 1}, {40.005, -105.0, 600, 2}}, true},
    };
    for (const Case& c : cases) {
        const QImage frame = painterRender(painterSnapshot(c.track, painterOrbitCamera()));
        EXPECT_GT(painterCount(frame, 0xFF3B82F6), 20) << c.name;
        EXPECT_EQ(painterCount(frame, 0xFFEF4444) > 0, c.red) << c.name;
        EXPECT_EQ(painterCount(frame, 0xFF22D3EE), 0) << c.name; // no segment starts between the two
    }
    EXPECT_EQ(FlightReplayPainter::altitudeColor(0.0), 0xFF3B82F6u);
    EXPECT_EQ(FlightReplayPainter::altitudeColor(0.5), 0xFF22C55Eu);
    EXPECT_EQ(FlightReplayPainter::altitudeColor(1.0), 0xFFEF4444u);
}

TEST(FlightReplayPainterTest, ASegmentBehindTheCameraIsCutAtTheThreshold)
{
    ReplayCamera camera; // at the origin looking north (-z)
    // By default the chase eye sits 150 behind and 80 above the first point, which from (0, -80,
    // -150) heading north comes to (0, 0, 0).
    camera.updateChase(QVector3D(0, -80, -150), QVector3D(0, 0, -1000), 0.0);
    const QMatrix4x4 combined = ReplayProjection::perspective(QSizeF(kPainterTestSize)) * camera.viewMatrix();
    const QVector3D ahead(10, 0, -100), behind(10, 0, 100);
    const auto cut = FlightReplayPainter::pathSegment(ahead, behind, combined, QSizeF(kPainterTestSize));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->p1(), *ReplayProjection::projectPoint(ahead, combined, QSizeF(kPainterTestSize)));
    // The far end is where w is 0.02.
    const double wa = combined.map(QVector4D(ahead, 1)).w(), wb = combined.map(QVector4D(behind, 1)).w();
    // w changes linearly along the segment, so it equals 0.02 at the fraction (0.02 - wa) / (wb -
    // wa); with w of 100 and -100 that would be 0.4999, just before the middle.
    const QVector3D atThreshold = ReplayProjection::lerpTrackPoint(ahead, behind, (0.02 - wa) / (wb - wa));
    EXPECT_NEAR(combined.map(QVector4D(atThreshold, 1)).w(), 0.02, 1e-4);
    const QPointF expected = *ReplayProjection::projectPoint(atThreshold, combined, QSizeF(kPainterTestSize));
    // Dividing by a w of 0.02 makes the coordinates very large, so the tolerance grows with them;
    // the fixed part for y covers an expected value near 0.
    EXPECT_NEAR(cut->p2().x(), expected.x(), 1e-3 * std::abs(expected.x()));
    EXPECT_NEAR(cut->p2().y(), expected.y(), 1e-3 * std::abs(expected.y()) + 1e-3);
    // Reversed, the start moves; wholly behind, nothing.
    EXPECT_TRUE(FlightReplayPainter::pathSegment(behind, ahead, combined, QSizeF(kPainterTestSize)));
    EXPECT_FALSE(FlightReplayPainter::pathSegment(behind, QVector3D(0, 0, 300), combined, QSizeF(kPainterTestSize)));
}

TEST(FlightReplayPainterTest, ACameraInsideTheTerrainBoxStillDrawsTheNearGround)
{
    // 5 x 5 vertices 2 km apart around the eye, at sea level, one colour.
    auto mesh = std::make_shared<TerrainMeshData>();
    mesh->rows = mesh->cols = 5;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            // x and z run from -4000 to 4000, which puts the middle vertex, index 12, directly
            // below the eye.
            mesh->vertices.emplace_back((c - 2) * 2000.0f, 0.0f, (r - 2) * 2000.0f);
            mesh->colors.push_back(qRgb(60, 139, 50));
        }
    }
    for (quint32 r = 0; r < 4; ++r) {
        for (quint32 c = 0; c < 4; ++c) {
            // o is the cell's first corner, o + 1 its neighbour in the row and o + 5 the one in
            // the next row. Cell 0 gives 0, 1, 5 and 1, 6, 5; the 16 cells give 32 triangles.
            const quint32 o = r * 5 + c;
            mesh->indices.insert(mesh->indices.end(), {o, o + 1, o + 5, o + 1, o + 6, o + 5});
        }
    }
    ReplayCamera camera; // 30 m up, looking north along the ground
    camera.updateChase(QVector3D(0, -50, -150), QVector3D(0, 30, -1000), 0.0);
    const QMatrix4x4 combined = ReplayProjection::perspective(QSizeF(kPainterTestSize)) * camera.viewMatrix();
    const auto triangles = FlightReplayPainter::projectTerrain(*mesh, combined, QSizeF(kPainterTestSize));
    // The cells under and beside the eye cross the threshold and stay, clamped.
    EXPECT_GT(triangles.count(), 8);
    for (float v : triangles.positions) {
        // positions mixes x and y, so both are held to the wider limit, 5000 beyond the 400 pixel
        // width; the extra 1 allows for float rounding.
        EXPECT_GE(v, -5000.0f - 1);
        EXPECT_LE(v, 400.0f + 5000.0f + 1);
    }
    FlightReplaySnapshot s = painterSnapshot({}, camera);
    s.mesh = mesh;
    const QImage frame = painterRender(s);
    // The whole lower half, right to the bottom edge, is ground.
    for (int x = 0; x < frame.width(); x += 50) {
        EXPECT_EQ(frame.pixel(x, frame.height() - 1), qRgb(60, 139, 50)) << x;
        EXPECT_EQ(frame.pixel(x, frame.height() * 3 / 4), qRgb(60, 139, 50)) << x;
    }
    EXPECT_NE(frame.pixel(200, 10), qRgb(60, 139, 50)); // sky above the horizon
}

TEST(FlightReplayPainterTest, OnePointShowsShadowAndAircraftWithoutAPath)
{
    struct Case {
        const char* name;
        std::shared_ptr<const AircraftModel> model;
        bool aircraft;
    };
    // An empty model and a null one give the same frame content: no aircraft, but shadow and texts
    // are still drawn.
    for (const Case& c : {Case{"model", painterModel(), true}, Case{"no model", std::make_shared<const AircraftModel>(), false},
                          Case{"not loaded", nullptr, false}}) {
        FlightReplaySnapshot s = painterSnapshot({{40.0, -105.0, 1000, 0}}, painterOrbitCamera());
        s.model = c.model;
        s.elapsedMs = 247'000;
        s.totalMs = 3'725'000;
        const QImage frame = painterRender(s);
        EXPECT_EQ(painterCount(frame, kPainterTestAircraft) > 0, c.aircraft) << c.name;
        EXPECT_EQ(painterCount(frame, 0xFF3B82F6), 0) << c.name;
        // The shadow darkens the sky under the point at sea level.
        const QMatrix4x4 combined = s.perspective * s.view;
        const QPointF under = *ReplayProjection::projectPoint(QVector3D(0, 0, 0), combined, QSizeF(kPainterTestSize));
        // The same camera with no track gives the plain background, so a darker pixel can be put
        // down to the shadow.
        const QImage sky = painterRender(painterSnapshot({}, painterOrbitCamera()));
        EXPECT_LT(qGray(frame.pixel(under.toPoint())), qGray(sky.pixel(under.toPoint()))) << c.name;
        // The texts are drawn in white.
        EXPECT_GT(painterCount(frame.copy(0, 240, 400, 60), qRgb(255, 255, 255)), 10) << c.name;
    }
}

TEST(FlightReplayPainterTest, DurationsAndAttitude)
{
    struct Case {
        qint64 ms;
        const char* text;
    };
    // 3,725,000 ms is 1 h 2 min 5 s: from one hour up the seconds are dropped. Below that, part
    // seconds are cut off, not rounded, so 59,999 ms reads 0:59.
    for (const Case c : {Case{3'725'000, "1h 02m"}, Case{247'000, "4:07"}, Case{0, "0:00"}, Case{3'600'000, "1h 00m"}, Case{59'999, "0:59"}}) {
        EXPECT_EQ(FlightReplayPainter::formatDuration(c.ms), QString::fromLatin1(c.text)) << c.ms;
    }
    // One point: all angles 0. A right turn ahead banks right, at most 0.44 rad.
    const auto still = FlightReplayPainter::currentAttitude({QVector3D()}, 0, 0.5);
    EXPECT_EQ(still.heading + still.pitch + still.roll, 0.0);
    const std::vector<QVector3D> turn{QVector3D(0, 0, 0), QVector3D(0, 0, -1000), QVector3D(1000, 0, -1000)};
    EXPECT_EQ(FlightReplayPainter::currentAttitude(turn, 0, 0.5).roll, 0.0);
    // Segment 0 at 1.0 and segment 1 at 0.0 are the same corner, so equal banks there mean the
    // aircraft does not jump as it passes to the next segment.
    EXPECT_NEAR(FlightReplayPainter::currentAttitude(turn, 0, 1.0).roll, 0.44, 1e-9);
    EXPECT_NEAR(FlightReplayPainter::currentAttitude(turn, 1, 0.0).roll, 0.44, 1e-9); // rolling out
    EXPECT_EQ(FlightReplayPainter::currentAttitude(turn, 1, 0.5).roll, 0.0);
}

} // namespace
} // namespace qm
