#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QTimer;

namespace qm {

class AdsbRadarBloc;
class AdsbRadarImageCache;
class MapCamera;
class MapScreen;
class TrafficBloc;

// The map's side of the receiver and the traffic holder: connects the map's traffic and radar
// hooks (automatic traffic at start, the traffic switch, the radar switch) to the process-wide
// holders, draws interpolatedActiveTraffic and statusText (at most once a frame, however many
// reports arrive), tells the traffic holder the map's centre after the camera settles, and lays
// the receiver radar layer at 60 % while it has blocks. Lives as a child of the map screen.
class MapReceiverTraffic : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;
    static constexpr int kCameraSettleMs = 500;

    MapReceiverTraffic(MapScreen& map, TrafficBloc& traffic, AdsbRadarBloc& radar);
    ~MapReceiverTraffic() override;

    // Map updates made so far (each one rebuilds the map's layers once).
    int trafficUpdates() const { return m_trafficUpdates; }

private:
    void onTrafficState();
    void pushTraffic();
    void onRadarState();
    void onCameraChanged(const MapCamera& camera);
    void sendCentre();

    QPointer<MapScreen> m_map;
    QPointer<TrafficBloc> m_traffic;
    QPointer<AdsbRadarBloc> m_radar;
    std::shared_ptr<AdsbRadarImageCache> m_radarImages;
    int m_radarRevision = -1;
    QTimer* m_frame;
    QTimer* m_cameraSettle;
    int m_trafficUpdates = 0;
};

} // namespace qm
