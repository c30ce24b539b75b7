#pragma once

#include "presentation/map/map_layer_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class MapAreaWeatherLoader;
class MapFuelPriceLoader;
class MapWindGridLoader;
class PreferencesStore;
struct MapLayerHealth;

// The map screen's layer controller over its layer state: restores the switches and starts what
// they need, runs the panel actions that start or stop loads, follows the camera and the timeline,
// and owns the viewport loaders (weather of the visible area, PIREPs, fuel prices, wind and
// cloud/visibility grids, obstacles). The layers panel calls its actions; the screen rebuilds its
// layers and panel on changed(). Other features are reached through MapLayerConnections.
class MapLayerController : public MapLayerState {
    Q_OBJECT
public:
    static constexpr qint64 kWeatherDebounceMs = 500;
    static constexpr qint64 kWindDebounceMs = 600;
    static constexpr qint64 kObstacleDebounceMs = 400;
    // The traffic start's centre while the map has no camera yet.
    static constexpr double kFallbackLatitude = 39.8283;
    static constexpr double kFallbackLongitude = -98.5795;

    using CameraRead = std::function<std::optional<MapViewport>()>;

    MapLayerController(PreferencesStore& store, Clock& clock, MapLayerConnections connections, CameraRead camera,
        QObject* parent = nullptr);
    ~MapLayerController() override;

    // A new timeline offset also moves the wind and cloud/visibility grids to its hour.
    void setHolderStates(const MapHolderStates& states);
    MapLayerConnections& connections() { return m_connections; }

    // Reads every switch once and starts what the restored switches need; the METAR load and
    // the traffic start run after the next frame.
    void restore();

    // Health of the layers the controller loads itself.
    LayerHealth fuelPricesHealth() const;
    LayerHealth windHealth() const;
    // What features hand in, joined with what the layer state knows itself.
    MapLayerHealth joinedHealth(MapLayerHealth fed) const;

    // Weather of the visible area.
    void scheduleWeatherLoad();
    void loadWeatherForVisibleArea(bool force = false);
    void retryMetarOverlay() { loadWeatherForVisibleArea(true); }
    const std::optional<LatLngBounds>& lastWeatherFetchBounds() const;
    const std::optional<QSet<QString>>& significantStations() const;

    // Loaders.
    void loadPirepsForVisibleArea();
    void loadFuelPriceOverlay();
    const std::vector<MapFuelPrice>& fuelPrices() const;
    bool fuelPricesLoading() const;
    void scheduleWindLoad(bool immediate = false);
    void loadWindGrid();
    const std::shared_ptr<const MapWindGrid>& windGrid() const;
    const std::optional<LatLngBounds>& windGridBounds() const;
    bool windLoading() const;
    void loadCloudVisGrid();
    void maybeRefreshCloudVisGrid();
    void scheduleObstacleLoad();
    void loadObstaclesForViewport();

    // Every camera change, in the screen's order.
    void onCameraChanged();
    // The timeline moved (the outlook holder already has the offset).
    void onForecastOffsetChanged();
    // The 120 s refresh.
    void weatherRefreshTick();
    // The session came back after an authentication failure.
    void onAuthSessionRecovered();

    // Panel actions: each updates the state, writes its key without waiting and starts what the
    // layer needs.
    void setWeatherRadar(bool on);
    void setForecastRadar(bool on);
    void setConvective(bool on);
    void retryConvective();
    void toggleOverlay(const QString& id, bool on);
    void retryOverlay(const QString& id);
    void toggleWind(bool on);
    void setWindLevel(WindLevel level);
    void retryWind();
    void setMetarOverlay(bool on);
    void chooseMetarType(MetarOverlayType type);
    void setSigmets(bool on);
    void retrySigmets();
    void setPireps(bool on);
    void setTraffic(bool on);
    void setAdsbRadar(bool on);
    void setTfrs(bool on);
    void retryTfrs();
    void setAirspace(bool on);
    void setSua(bool on);
    void setObstacles(bool on);
    void setFuelPrices(bool on);
    void chooseFuelType(const QString& type);

private:
    void afterFirstFrame();
    void startTrafficAtStart();
    QCoro::Task<void> cloudVisFetch(int seq, int hour, bool aging);
    void applyOverlayCacheHeadroom();
    std::optional<LatLngBounds> visibleArea() const;

    MapLayerConnections m_connections;
    CameraRead m_camera;
    std::unique_ptr<MapAreaWeatherLoader> m_areaWeather;
    std::unique_ptr<MapFuelPriceLoader> m_fuel;
    std::unique_ptr<MapWindGridLoader> m_wind;
    int m_cloudVisRequestSeq = 0;
    std::optional<Clock::TimerId> m_obstacleDebounce;
    // Coroutines check it after every wait: the controller may be gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
