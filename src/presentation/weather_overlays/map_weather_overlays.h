#pragma once

#include "domain/weather/weather_overlay_registry.h"
#include "platform/map/tile_layer.h"
#include "presentation/outlook/forecast_controls_overlay.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace qm {

class AuthenticatedHttpClient;
class AuthenticatedWmsTileProvider;
class Clock;
class MapScreen;
class OutlookBloc;
class TileDiskCache;
class TileImageCache;
struct OutlookState;

// What the map screen needs to build its weather overlays.
struct MapWeatherOverlayServices {
    QString weatherApiHost;
    AuthenticatedHttpClient& tokens;
    Clock& clock;
    TileImageCache& tileCache;
    // May be null: every tile then comes from the network.
    TileDiskCache* diskCache = nullptr;
};

// The map screen's weather imagery and forecast time, in one place: the overlay registry (its
// rows, legends and notes in the layers panel), the authenticated tile provider that every
// weather tile layer goes through (composite radar, forecast radar, the WMS overlays, the cloud
// base and visibility tiles), the outlook holder (convective outlooks, forecast radar switch,
// the timeline's offset) and the forecast controls shown over the bottom of the map while a
// forecast layer is on. Made by the map screen; the provider and the holder close with it.
class MapWeatherOverlays : public QObject {
    Q_OBJECT
public:
    MapWeatherOverlays(MapScreen& map, MapWeatherOverlayServices services);
    ~MapWeatherOverlays() override;

    const WeatherOverlayRegistry& registry() const { return m_registry; }
    AuthenticatedWmsTileProvider& tileProvider() const { return *m_provider; }
    OutlookBloc& outlooks() const { return *m_outlooks; }
    // Shown while a forecast layer is on; null before it was first needed.
    ForecastControlsOverlay* forecastControls() const { return m_controls; }

    // The frames of the timeline for the switches now on.
    std::vector<int> timelineFrames() const;
    // A forecast layer is on (the controls are shown).
    bool forecastLayerOn() const;
    // The server tiles of a cloud-base ("ceiling") or visibility field at a forecast hour: the
    // fallback drawn while no decoded grid of that hour is held.
    std::shared_ptr<TileLayer> cloudVisTileLayer(const QString& layerId, const QString& field, int hour, double opacity, int nonce) const;
    // The cloud/visibility store's loads under way; the timeline shows weather loading with them.
    void setGridLoadCount(int count);

private:
    void onOutlookState();
    void onLayersChanged();
    void rebuildInputs();
    void refreshControls();
    void placeControls();
    bool eventFilter(QObject* watched, QEvent* event) override;

    MapScreen& m_map;
    MapWeatherOverlayServices m_services;
    WeatherOverlayRegistry m_registry;
    std::unique_ptr<AuthenticatedWmsTileProvider> m_provider;
    std::unique_ptr<OutlookBloc> m_outlooks;
    std::shared_ptr<TileProvider> m_radarTiles;
    QPointer<ForecastControlsOverlay> m_controls;
    bool m_providerBusy = false;
    int m_gridLoads = 0;
    // Tile error reports check it: the provider's going ends its loads with errors.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
