#pragma once

#include "domain/preferences/user_preferences.h"
#include "presentation/map/map_layer_connections.h"
#include "presentation/map/map_layer_inputs.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace qm {

class AirportLocalDataSourceImpl;
class MapLayerController;
class MapTapHandler;
class MapWeather;
class TfrBloc;
struct MapScreenServices;

// The map screen's own sources for its layers: the TFR and weather holders over the web-service
// tokens, the aviation database's stations and airport places, the FBO directory's fuel prices
// (drawn as markers that open the airport) and the terrain. It writes what they hold into the
// screen's layer inputs and hands the holders' statuses to the layer controller.
class MapLayerFeeds : public QObject {
    Q_OBJECT
public:
    // `screen` is where the fuel price markers find the router; `inputs` are the screen's.
    MapLayerFeeds(const MapScreenServices& services, MapLayerInputs& inputs, QWidget* screen);
    ~MapLayerFeeds() override;

    // The connections the layer controller starts with.
    MapLayerConnections connections();
    // The controller and tap handler made over those connections; `preferences` reads the pilot's.
    void attach(MapLayerController& layers, MapTapHandler& taps, std::function<UserPreferences()> preferences);
    // The holders' last states reach nobody; the screen is going.
    void close();

    TfrBloc* tfrs() const { return m_tfrs.get(); }
    // The aviation database's airports (none without it).
    AirportLocalDataSourceImpl* airports() const { return m_airports.get(); }

    // The layer switches changed: terrain, fuel price markers and weather follow them.
    void onLayersChanged();
    // The weather holder's lists and METAR overlay into the inputs (the overlay type or units changed).
    void refreshWeatherInputs();

Q_SIGNALS:
    // A holder's state reached the inputs and the controller: the layers and the error chip follow.
    void holdersChanged();
    // The terrain provider arrived.
    void terrainReady();

private:
    void onTfrs();
    void onWeather();
    void ensureTerrain();
    void refreshFuelPriceMarkers();

    const MapScreenServices& m_services;
    MapLayerInputs& m_inputs;
    QPointer<QWidget> m_screen;
    std::unique_ptr<AirportLocalDataSourceImpl> m_airports;
    std::unique_ptr<TfrBloc> m_tfrs;
    MapWeather* m_weather = nullptr;
    MapLayerController* m_layers = nullptr;
    QPointer<MapTapHandler> m_taps;
    std::function<UserPreferences()> m_preferences;
    std::vector<MapFuelPrice> m_shownFuelPrices;
};

} // namespace qm
