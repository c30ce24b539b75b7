/*
 * Feeds the map screen its weather layers and runs the forecast timeline over it. The constructor
 * gives the map descriptions of the registered overlays and callbacks that post events to the
 * outlook bloc. Changes of the outlook state or of the layer settings both end in rebuildInputs,
 * which makes new layers from the current state, hands them to the map in one update and then
 * refreshes the timeline. A time picked on the timeline goes to the bloc as an event and comes
 * back as a state change, so the layers follow the bloc's state and not the control's.
 */
#include "presentation/weather_overlays/map_weather_overlays.h"

#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_service.h"
#include "data/weather_tiles/authenticated_wms_tile_provider.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_layers_panel.h"
#include "presentation/map/map_screen.h"
#include "presentation/outlook/forecast_controls_overlay.h"
#include "presentation/outlook/outlook_bloc.h"
#include "presentation/outlook/timeline_frames.h"
#include "presentation/weather_grids/cloud_vis_palette.h"
#include "presentation/weather_overlays/weather_overlay_layer.h"
#include "presentation/weather_overlays/weather_overlay_legend.h"

#include <QEvent>

#include <algorithm>

namespace qm {
namespace {

// Tile errors are recorded and the retry nonce is looked up under this same id, so the two uses
// have to agree.
const QString kForecastRadarId = QStringLiteral("forecast_radar");
const QString kCloudBasesOverlayId = QStringLiteral("cloud_bases");
const QString kVisibilityOverlayId = QStringLiteral("visibility");

MapHolderStatus mapStatusOf(OutlookStatus status)
{
    switch (status) {
    case OutlookStatus::initial: return MapHolderStatus::initial;
    case OutlookStatus::loading: return MapHolderStatus::loading;
    case OutlookStatus::loaded: return MapHolderStatus::loaded;
    case OutlookStatus::error: return MapHolderStatus::error;
    }
    return MapHolderStatus::initial;
}

} // namespace

// The initialisers of the registry, the provider and the bloc read m_services, so it must be
// declared before them in the class: members are initialised in declaration order, whatever the
// order written here.
MapWeatherOverlays::MapWeatherOverlays(MapScreen& map, MapWeatherOverlayServices services)
    : QObject(&map), m_map(map), m_services(std::move(services)), m_registry(m_services.weatherApiHost),
      m_provider(std::make_unique<AuthenticatedWmsTileProvider>(AuthenticatedWmsTileProvider::headersOf(m_services.tokens),
          m_services.diskCache, m_services.clock)),
      m_outlooks(std::make_unique<OutlookBloc>(
          std::make_unique<WeatherService>(m_services.weatherApiHost, m_services.tokens, m_services.clock), m_services.clock))
{
    setObjectName(QStringLiteral("map_weather_overlays"));
    // Each map start registers the animated wind; registering again never adds a second one.
    m_registry.registerWind();
    m_radarTiles = m_provider->forUrlTemplate(m_services.weatherApiHost + QStringLiteral("/api/v1/radar/composite/{z}/{x}/{y}.png"));

    std::vector<MapOverlayInfo> infos;
    for (const WeatherOverlay& overlay : m_registry.overlays()) {
        MapOverlayInfo info;
        info.id = overlay.id;
        info.name = overlay.name;
        info.forecastByLayerName = overlay.timeMode == OverlayTimeMode::forecastLayerName;
        info.defaultOpacity = overlay.defaultOpacity;
        info.refreshIntervalMs = overlay.refreshIntervalMs;
        info.tiles = overlay.isWms;
        // The overlay is captured by copy, as the loop variable is only a reference into the
        // registry's list.
        info.forecastLimitNote = [overlay](int offset) { return overlay.forecastLimitNote(offset); };
        // The cloud-base and visibility legends show the ramps their rasters are painted with.
        std::optional<QGradientStops> ramp;
        if (const auto gradient = cloudVisLegendGradientFor(overlay.id)) {
            ramp = gradient->toGradientStops();
        }
        // Each call makes a new widget and passes it no parent, so the receiver has to take it
        // over.
        info.legend = [overlay, ramp]() -> QWidget* { return new WeatherOverlayLegend(overlay, ramp); };
        infos.push_back(std::move(info));
    }

    // The callbacks below keep these plain pointers, so they must not be called once this object
    // or the tile cache is gone.
    OutlookBloc* outlooks = m_outlooks.get();
    TileImageCache* tileCache = &m_services.tileCache;
    map.connectLayers([outlooks, tileCache](MapLayerConnections& c) {
        c.toggleConvective = [outlooks](bool on) { outlooks->add(ToggleConvectiveLayer{on}); };
        c.toggleForecastRadar = [outlooks](bool on) { outlooks->add(ToggleForecastRadarLayer{on}); };
        c.loadAllConvectiveOutlooks = [outlooks] { outlooks->add(LoadAllConvectiveOutlooks{}); };
        c.applyOverlayCacheHeadroom = [tileCache](int n) { applyWeatherOverlayImageCacheHeadroom(*tileCache, n); };
    });
    map.setWeatherOverlays(std::move(infos));

    connect(m_outlooks.get(), &BlocBase::stateChanged, this, &MapWeatherOverlays::onOutlookState);
    connect(&map.layers(), &MapLayerController::changed, this, &MapWeatherOverlays::onLayersChanged);
    connect(m_provider.get(), &AuthenticatedWmsTileProvider::inFlightChanged, this, [this](int count) {
        // Only the busy flag's flips reach the timeline.
        const bool busy = count > 0;
        // Going from 0 to 1 request or from 3 to 0 refreshes the timeline; going from 1 to 2 does
        // not. While the controls are hidden the flag is still recorded below, so the next change
        // is compared with the latest state.
        if (m_controls && m_controls->isVisible() && busy != m_providerBusy) {
            m_providerBusy = busy;
            refreshControls();
        }
        m_providerBusy = busy;
    });
    map.installEventFilter(this);
    // The slots connected above answer later changes, so the first set of inputs is built by hand.
    rebuildInputs();
}

// Tile layers may outlive this object, since the map shares them, and their error callbacks hold
// the flag behind m_alive. Clearing it first turns those callbacks into no-ops. The signals are
// cut next, so that nothing the provider or the bloc emits while ending reaches a half-destroyed
// object.
MapWeatherOverlays::~MapWeatherOverlays()
{
    // Loads ended by the provider's going report nothing, and nothing here listens any more.
    *m_alive = false;
    disconnect(&m_map.layers(), nullptr, this, nullptr);
    disconnect(m_outlooks.get(), nullptr, this, nullptr);
    disconnect(m_provider.get(), nullptr, this, nullptr);
    m_provider.reset();
    m_outlooks->close();
}

// One of these being on is enough for the timeline to show; refreshControls hides it when this is
// false.
bool MapWeatherOverlays::forecastLayerOn() const
{
    const MapLayerController& layers = m_map.layers();
    const OutlookState& outlook = m_outlooks->state();
    const auto isOn = [&layers](const QString& id) { return layers.settings().overlayOn(id); };
    return outlook.convectiveEnabled || outlook.forecastRadarEnabled || isOn(WeatherOverlayRegistry::windId) ||
           m_registry.hasEnabledForecastOverlay(isOn);
}

std::vector<int> MapWeatherOverlays::timelineFrames() const
{
    const MapLayerController& layers = m_map.layers();
    const OutlookState& outlook = m_outlooks->state();
    bool rainForecast = false;
    for (const WeatherOverlay& overlay : m_registry.overlays()) {
        // An overlay that sets its own forecast limit does not count as a rain forecast here. One
        // without a limit asks for the same frames as the forecast radar, as both feed one
        // argument below.
        if (overlay.timeMode == OverlayTimeMode::forecastLayerName && !overlay.forecastLimitMinutes && layers.settings().overlayOn(overlay.id)) {
            rainForecast = true;
        }
    }
    const bool cloudVis = layers.settings().overlayOn(kCloudBasesOverlayId) || layers.settings().overlayOn(kVisibilityOverlayId);
    return buildTimelineFrameMinutes(cloudVis, outlook.convectiveEnabled, outlook.forecastRadarEnabled || rainForecast,
        layers.settings().overlayOn(WeatherOverlayRegistry::windId));
}

// The layer's name carries the field, hour and nonce: hour 6 with nonce 1 ends in "_6_1". Another
// hour or a raised nonce therefore gives a layer with a different name, even where the address of
// the tiles is unchanged.
std::shared_ptr<TileLayer> MapWeatherOverlays::cloudVisTileLayer(const QString& layerId, const QString& field, int hour, double opacity,
    int nonce) const
{
    TileLayerOptions options;
    options.minNativeZoom = 4;
    options.maxNativeZoom = 11;
    options.maxRetries = 0;
    QPointer<MapScreen> map(&m_map);
    // The callback holds a guarded map pointer and the shared flag rather than this object,
    // because the layer can still report a failed tile after the object has gone.
    options.onTileError = [map, layerId, alive = m_alive](const TileCoordinates&, const QString&) {
        if (*alive && map) {
            map->layers().recordTileError(layerId);
        }
    };
    const QString urlTemplate = m_services.weatherApiHost + QStringLiteral("/api/v1/cloud-vis-tiles/") + field +
                                QStringLiteral("/{z}/{x}/{y}.png?forecastHour=") + QString::number(hour);
    auto layer = TileLayer::fromProvider(QStringLiteral("cloud_vis_tiles_%1_%2_%3").arg(field).arg(hour).arg(nonce),
        m_provider->forUrlTemplate(urlTemplate), std::move(options));
    layer->setOpacity(std::clamp(opacity, 0.0, 1.0));
    return layer;
}

// The map's holder states are brought up to date before the layers are rebuilt from the same
// outlook state.
void MapWeatherOverlays::onOutlookState()
{
    const OutlookState& state = m_outlooks->state();
    m_map.updateHolderStates([&state](MapHolderStates& h) {
        h.outlookStatus = mapStatusOf(state.status);
        h.outlooksEmpty = !state.hasData();
        h.outlookUpdated = state.lastUpdated;
        h.convectiveEnabled = state.convectiveEnabled;
        h.forecastRadarEnabled = state.forecastRadarEnabled;
        h.forecastOffsetMinutes = state.selectedForecastOffsetMinutes;
        const std::optional<ConvectiveOutlook> selected = state.selectedConvective();
        // False both when no outlook is selected and when the selected one has no risk areas.
        h.selectedConvectiveHasAreas = selected && !selected->riskAreas.empty();
    });
    rebuildInputs();
}

void MapWeatherOverlays::onLayersChanged() { rebuildInputs(); }

// Builds everything anew on each call instead of patching the last result, so it can run after any
// change and in any order with the other slots. An overlay without a stored opacity takes its
// default, and one without a retry nonce counts as 0.
void MapWeatherOverlays::rebuildInputs()
{
    const MapLayerController& layers = m_map.layers();
    const OutlookState& outlook = m_outlooks->state();
    const int offset = outlook.selectedForecastOffsetMinutes;
    const auto nonceOf = [&layers](const QString& id) { return layers.retryNonces().value(id, 0); };
    const auto opacityOf = [&layers](const QString& id, double fallback) { return layers.settings().overlayOpacity.value(id, fallback); };
    QPointer<MapScreen> map(&m_map);
    // Makes an error callback bound to one layer id; the error text is dropped and only the id is
    // recorded.
    const auto reportTo = [map, alive = m_alive](const QString& id) {
        return [map, id, alive](const QString&) {
            if (*alive && map) {
                map->layers().recordTileError(id);
            }
        };
    };

    // Stays null unless the radar is both enabled and available. The null is handed to the map as
    // well, so it takes the place of an earlier radar layer.
    std::shared_ptr<MapLayer> forecastRadar;
    if (outlook.forecastRadarEnabled && outlook.forecastRadarAvailable()) {
        WmsOptions wms;
        wms.baseUrl = m_services.weatherApiHost + QStringLiteral("/api/v1/wms-tiles/rain?");
        wms.layers = QStringList{outlook.forecastRadarLayer()};
        TileLayerOptions options;
        options.minNativeZoom = 3;
        options.maxNativeZoom = 8;
        options.maxRetries = 0;
        options.onTileError = [report = reportTo(kForecastRadarId)](const TileCoordinates&, const QString& error) { report(error); };
        // The selected minutes and the nonce are part of the name: 60 minutes with nonce 0 gives
        // "forecast_radar_60_0".
        auto layer = TileLayer::fromProvider(
            QStringLiteral("forecast_radar_%1_%2").arg(outlook.selectedForecastMinutes()).arg(nonceOf(kForecastRadarId)),
            m_provider->forWms(std::move(wms)), std::move(options));
        layer->setOpacity(0.7);
        forecastRadar = std::move(layer);
    }

    std::vector<std::shared_ptr<MapLayer>> overlays;
    for (const WeatherOverlay& overlay : m_registry.renderable()) {
        if (!layers.settings().overlayOn(overlay.id)) {
            continue;
        }
        WeatherOverlayLayer view{overlay, offset, opacityOf(overlay.id, overlay.defaultOpacity), reportTo(overlay.id), m_provider.get()};
        // A build that yields no layer leaves the overlay out of the list, so the map is not
        // handed a null entry from here.
        if (auto layer = view.build(QStringLiteral("#%1").arg(nonceOf(overlay.id)))) {
            overlays.push_back(std::move(layer));
        }
    }

    std::optional<ConvectiveOutlook> convective = outlook.convectiveEnabled ? outlook.selectedConvective() : std::nullopt;
    const int day = OutlookState::dayForOffset(offset);
    // The callback refers to the locals and moves out of them, so updateInputs must run it before
    // returning and only once. The radar tiles are the provider made in the constructor, the same
    // one at each rebuild.
    m_map.updateInputs([&](MapLayerInputs& in) {
        in.weatherTiles = m_radarTiles;
        in.features.forecastRadar = std::move(forecastRadar);
        in.features.weatherOverlays = std::move(overlays);
        in.convectiveOutlook = std::move(convective);
        in.convectiveDay = day;
    });
    refreshControls();
}

// Only a change between none and some refreshes: 0 to 2 and 1 to 0 do, 2 to 1 does not. The count
// is stored first because refreshControls reads it for the busy flag.
void MapWeatherOverlays::setGridLoadCount(int count)
{
    const bool changed = (count > 0) != (m_gridLoads > 0);
    m_gridLoads = count;
    if (changed && m_controls && m_controls->isVisible()) {
        refreshControls();
    }
}

void MapWeatherOverlays::refreshControls()
{
    if (!forecastLayerOn()) {
        if (m_controls) {
            m_controls->hide();
        }
        return;
    }
    // The controls are made when a forecast layer is first on, and afterwards hidden and shown
    // again rather than made anew, so the signal is connected once.
    if (!m_controls) {
        m_controls = new ForecastControlsOverlay(m_services.clock, &m_map);
        OutlookBloc* outlooks = m_outlooks.get();
        connect(m_controls, &ForecastControlsOverlay::offsetChanged, this,
            [outlooks](int minutes) { outlooks->add(SelectForecastOffset{minutes}); });
    }
    const MapLayerController& layers = m_map.layers();
    const OutlookState& outlook = m_outlooks->state();
    // Busy combines four independent sources, so the end of one load does not clear it while
    // another still runs.
    const bool busy =
        outlook.status == OutlookStatus::loading || layers.windLoading() || m_provider->inFlight() > 0 || m_gridLoads > 0;
    m_controls->setInputs(outlook, timelineFrames(), busy, layers.settings().overlayOn(WeatherOverlayRegistry::windId), m_map.width());
    // Shown before being placed, since placeControls does nothing for hidden controls, and after
    // setInputs, so the height is taken from the new content.
    m_controls->show();
    placeControls();
}

void MapWeatherOverlays::placeControls()
{
    if (!m_controls || !m_controls->isVisible()) {
        return;
    }
    // A map narrower than the two side margins would give a negative width, which is held at 0.
    const int width = std::max(0, m_map.width() - 2 * ForecastControlsOverlay::kSideMargin);
    const int height = m_controls->sizeHint().height();
    m_controls->setGeometry(ForecastControlsOverlay::kSideMargin, m_map.height() - ForecastControlsOverlay::kBottomMargin - height, width, height);
    m_controls->raise();
    // An open layers panel stays on top.
    if (QWidget* panel = m_map.layersPanel(); panel && panel->isVisible()) {
        panel->raise();
    }
}

bool MapWeatherOverlays::eventFilter(QObject* watched, QEvent* event)
{
    // The map's width is one of the inputs of the controls, so a resize refreshes them fully
    // instead of only moving them. The event is not consumed and still reaches the map.
    if (watched == &m_map && event->type() == QEvent::Resize) {
        if (m_controls && m_controls->isVisible()) {
            refreshControls();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm
