#pragma once

#include "presentation/flight_replay/aircraft_model_loader.h"
#include "presentation/flight_replay/frame_ticker.h"
#include "presentation/flight_replay/replay_camera.h"
#include "presentation/flight_replay/replay_projection.h"
#include "presentation/flight_replay/terrain_mesh_data.h"
#include "presentation/logbook/flight_replay_args.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace qm {

class Clock;
class FlightReplayView;
class PlaybackController;
class SatelliteTileService;
class ScreenAppBar;
class TerrainService;

// What the replay screen loads from.
struct FlightReplayServices {
    Clock& clock;
    TerrainService* terrain = nullptr;      // none: no ground
    QString imageryUrlTemplate;             // Endpoints::worldImageryTiles; empty: ramp colours only
    std::shared_ptr<AircraftModelLoader> aircraftModel; // none: no aircraft
    std::function<std::unique_ptr<FrameTicker>()> makeTicker; // none: a 16 ms precise timer
};

// "/logbook/replay": one recorded flight in three dimensions. The aircraft flies the track over
// the terrain and imagery, seen from a chase or orbit camera (drag orbits, wheel and pinch zoom),
// with play and pause (Space), skip (Left and Right), a timeline and four speeds. The terrain
// and imagery load off the UI thread while the controls already work.
class FlightReplayScreen : public QWidget {
    Q_OBJECT
public:
    FlightReplayScreen(FlightReplayArgs args, FlightReplayServices services, QWidget* parent = nullptr);
    ~FlightReplayScreen() override;

    ReplayCamera& camera() { return m_camera; }
    PlaybackController& playback() const { return *m_playback; }
    bool isLoading() const { return m_loading; }
    const std::shared_ptr<const TerrainMeshData>& mesh() const { return m_mesh; }
    bool hasModel() const { return m_model && !m_model->empty(); }
    bool modelSettled() const { return m_modelSettled; }
    const std::vector<QVector3D>& trackLocal() const { return *m_trackLocal; }

    void toggleCameraMode();
    void onScaleStart(QPointF focalPoint);
    void onScaleUpdate(QPointF focalPoint, double scale);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> buildTerrain();
    QCoro::Task<void> loadAircraftModel();
    void updateCamera();
    void onPlaybackUpdate();
    void refreshControls();
    void setNotice(const QString& text);
    void setLoadingDetail(const QString& text);

    FlightReplayArgs m_args;
    FlightReplayServices m_services;
    ReplayProjection::Centroid m_centroid;
    std::shared_ptr<const std::vector<ReplayProjection::RawPoint>> m_raw;
    std::shared_ptr<const std::vector<QVector3D>> m_trackLocal;
    ReplayCamera m_camera;
    std::unique_ptr<PlaybackController> m_playback;
    std::shared_ptr<const TerrainMeshData> m_mesh;
    std::shared_ptr<const AircraftModel> m_model;
    std::unique_ptr<SatelliteTileService> m_satellite;
    bool m_loading = true;
    bool m_modelSettled = false;
    std::optional<QPointF> m_lastFocalPoint;
    std::optional<double> m_lastScale;
    QStringList m_notices;

    ScreenAppBar* m_bar = nullptr;
    QToolButton* m_cameraToggle = nullptr;
    QStackedWidget* m_main = nullptr;
    QLabel* m_loadingDetail = nullptr;
    FlightReplayView* m_view = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_altitudeChip = nullptr;
    QLabel* m_speedChip = nullptr;
    QSlider* m_timeline = nullptr;
    QToolButton* m_playPause = nullptr;
    QPushButton* m_speedBadge = nullptr;
    QLabel* m_cameraIcon = nullptr;
};

} // namespace qm
