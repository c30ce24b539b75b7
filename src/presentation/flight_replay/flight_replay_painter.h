#pragma once

#include "presentation/flight_replay/aircraft_model_loader.h"
#include "presentation/flight_replay/gouraud_rasterizer.h"
#include "presentation/flight_replay/replay_projection.h"
#include "presentation/flight_replay/terrain_mesh_data.h"

#include <QImage>
#include <QLineF>
#include <QMatrix4x4>
#include <QVector3D>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace qm {

// What one frame of the replay is drawn from; the screen makes a new one for every frame.
struct FlightReplaySnapshot {
    std::shared_ptr<const TerrainMeshData> mesh;
    std::shared_ptr<const std::vector<QVector3D>> trackLocal;
    std::shared_ptr<const std::vector<ReplayProjection::RawPoint>> rawPoints;
    std::shared_ptr<const AircraftModel> model;
    QMatrix4x4 perspective;
    QMatrix4x4 view;
    QVector3D eye;
    int currentIndex = 0;
    double segmentFraction = 0.0;
    double currentAltitudeFt = 0.0;
    double groundSpeedKt = 0.0;
    qint64 elapsedMs = 0;
    qint64 totalMs = 0;
};

// Draws one replay frame with no depth buffer, each layer over the earlier ones: the ground
// (per-corner-coloured triangles through GouraudRasterizer, in grid order), the path coloured by
// altitude, the aircraft's shadow, the aircraft's faces sorted back to front, and the texts.
class FlightReplayPainter {
public:
    static constexpr double kPathNearW = 0.02;
    static constexpr double kBehindClamp = 5000.0;
    static constexpr double kCullMargin = 100.0;
    static constexpr QRgb kSkyTop = 0xFF0B1222;
    static constexpr QRgb kSkyBottom = 0xFF1E293B;

    struct Attitude {
        double heading = 0.0;
        double pitch = 0.0;
        double roll = 0.0;
    };

    explicit FlightReplayPainter(FlightReplaySnapshot snapshot) : m_s(std::move(snapshot)) {}

    // Draws the frame into an ARGB32-premultiplied image (its device pixel ratio honoured).
    void paint(QImage& frame) const;
    // Draws the frame into a new image of the size and places it on the painter.
    void paint(QPainter& painter, QSize size) const;

    // The ground's triangles on screen, culled as the frame culls them.
    static GouraudRasterizer::Triangles projectTerrain(const TerrainMeshData& mesh, const QMatrix4x4& combined, QSizeF size);
    // A path segment on screen, its end behind the camera moved to w = 0.02; nullopt when it is
    // wholly behind.
    static std::optional<QLineF> pathSegment(const QVector3D& a, const QVector3D& b, const QMatrix4x4& combined, QSizeF size);
    static QRgb altitudeColor(double x);
    static Attitude currentAttitude(const std::vector<QVector3D>& track, int index, double fraction);
    // "4:07" under an hour, "1h 02m" from an hour on.
    static QString formatDuration(qint64 ms);
    // Rows of the frame filled by each worker band when the frame is this large.
    static int bandsFor(QSize pixels);

private:
    void paintOverlays(QPainter& p, QSizeF size, const QMatrix4x4& combined) const;
    void paintFlightPath(QPainter& p, QSizeF size, const QMatrix4x4& combined) const;
    void paintShadow(QPainter& p, QSizeF size, const QMatrix4x4& combined) const;
    void paintAircraft(QPainter& p, QSizeF size, const QMatrix4x4& combined) const;
    void paintHud(QPainter& p, QSizeF size) const;

    FlightReplaySnapshot m_s;
};

} // namespace qm
