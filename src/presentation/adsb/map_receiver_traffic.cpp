#include "presentation/adsb/map_receiver_traffic.h"

#include "platform/map/map_view.h"
#include "presentation/adsb/adsb_radar_bloc.h"
#include "presentation/adsb/adsb_radar_layer.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/map/map_screen.h"

#include <QTimer>

namespace qm {

MapReceiverTraffic::MapReceiverTraffic(MapScreen& map, TrafficBloc& traffic, AdsbRadarBloc& radar)
    : QObject(&map), m_map(&map), m_traffic(&traffic), m_radar(&radar), m_radarImages(std::make_shared<AdsbRadarImageCache>()),
      m_frame(new QTimer(this)), m_cameraSettle(new QTimer(this))
{
    m_frame->setSingleShot(true);
    m_frame->setInterval(kFrameMs);
    connect(m_frame, &QTimer::timeout, this, &MapReceiverTraffic::pushTraffic);
    m_cameraSettle->setSingleShot(true);
    m_cameraSettle->setInterval(kCameraSettleMs);
    connect(m_cameraSettle, &QTimer::timeout, this, &MapReceiverTraffic::sendCentre);

    QPointer<TrafficBloc> trafficHolder(&traffic);
    QPointer<AdsbRadarBloc> radarHolder(&radar);
    map.connectLayers([trafficHolder, radarHolder](MapLayerConnections& c) {
        c.startAutoTraffic = [trafficHolder](LatLng centre, bool internetFallback) {
            if (trafficHolder) {
                trafficHolder->add(StartAutoTraffic{centre, internetFallback});
            }
        };
        c.stopTrafficTracking = [trafficHolder] {
            if (trafficHolder) {
                trafficHolder->add(StopTrafficTracking{});
            }
        };
        c.setAdsbRadarLayerVisible = [radarHolder](bool visible) {
            if (radarHolder) {
                radarHolder->add(SetAdsbRadarLayerVisible{visible});
            }
        };
    });
    connect(&traffic, &BlocBase::stateChanged, this, &MapReceiverTraffic::onTrafficState);
    connect(&radar, &BlocBase::stateChanged, this, &MapReceiverTraffic::onRadarState);
    if (MapView* view = map.mapView()) {
        connect(view, &MapView::cameraChanged, this, [this](const MapCamera& camera, bool) { onCameraChanged(camera); });
    }
    // The holders' present states before the map's start reads them.
    pushTraffic();
    onRadarState();
}

MapReceiverTraffic::~MapReceiverTraffic() = default;

void MapReceiverTraffic::onTrafficState()
{
    // Reports come many times a second; the map takes the latest picture once a frame.
    if (!m_frame->isActive()) {
        m_frame->start();
    }
}

void MapReceiverTraffic::pushTraffic()
{
    if (!m_map || !m_traffic) {
        return;
    }
    const TrafficState& s = m_traffic->state();
    const QDateTime now = m_traffic->clock().now();
    MapTrafficInputs inputs;
    inputs.interpolatedActiveTraffic = s.interpolatedActiveTraffic(now);
    inputs.hasActiveSource = s.activeSource.has_value();
    inputs.isLive = s.activeSource == TrafficSource::openSky || s.connectionState == Gdl90ConnectionState::connected;
    inputs.statusText = s.statusText(now);
    m_map->updateHolderStates([&s](MapHolderStates& h) {
        h.trafficHasActiveSource = s.activeSource.has_value();
        h.trafficAutoMode = s.autoMode;
        h.trafficInternetFallback = s.internetFallback;
    });
    if (m_map->inputs().traffic == inputs) {
        return;
    }
    ++m_trafficUpdates;
    m_map->updateInputs([&inputs](MapLayerInputs& in) { in.traffic = std::move(inputs); });
}

void MapReceiverTraffic::onRadarState()
{
    if (!m_map || !m_radar) {
        return;
    }
    const AdsbRadarState& s = m_radar->state();
    m_map->updateHolderStates([&s](MapHolderStates& h) {
        h.receiverConnected = s.receiverConnected;
        h.radarHasBlocks = s.hasBlocks();
        h.radarNewestReceipt = s.newestReceipt;
        h.radarOldestPainted = s.oldestPainted;
    });
    if (s.revision == m_radarRevision) {
        return;
    }
    m_radarRevision = s.revision;
    std::shared_ptr<MapLayer> layer;
    if (s.hasBlocks()) {
        m_radarImages->sync(*s.blocks);
        // A copy of the cache goes with the layer: the view may paint it after the next sync.
        auto radar = std::make_shared<AdsbRadarLayer>(s.blocks, std::make_shared<const AdsbRadarImageCache>(*m_radarImages));
        radar->setOpacity(AdsbRadarLayer::kMapOpacity);
        layer = std::move(radar);
    } else {
        m_radarImages->clear();
    }
    m_map->updateInputs([&layer](MapLayerInputs& in) { in.features.adsbRadar = std::move(layer); });
}

void MapReceiverTraffic::onCameraChanged(const MapCamera&)
{
    m_cameraSettle->start();
}

void MapReceiverTraffic::sendCentre()
{
    if (!m_map || !m_traffic || !m_map->mapView()) {
        return;
    }
    const bool trafficOn = m_map->inputs().switches.showTraffic;
    if (!trafficOn && !m_traffic->state().activeSource) {
        return;
    }
    const std::optional<MapCamera> camera = m_map->mapView()->camera();
    if (!camera) {
        return;
    }
    m_traffic->add(UpdateTrafficCenter{camera->center(), camera->visibleBounds()});
}

} // namespace qm
