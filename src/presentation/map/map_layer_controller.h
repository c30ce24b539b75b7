#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng_bounds.h"
#include "presentation/map/layer_status.h"
#include "presentation/map/map_layer_connections.h"
#include "presentation/map/map_layer_settings.h"
#include "presentation/map/overlay_tile_errors.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

class PreferencesStore;
struct MapLayerHealth;

// The map screen's layer state: the switches and their stored values, the per-layer bookkeeping
// (fetched-at times, failure marks, retry counters, the coverage flag), the health of each layer,
// the weather of the visible area and the viewport loaders (PIREPs, fuel prices, wind and
// cloud/visibility grids, obstacles). The layers panel calls its actions; the screen rebuilds its
// layers and panel on changed(). Other features are reached through MapLayerConnections.
class MapLayerController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWeatherDebounceMs = 500;
    static constexpr qint64 kWindDebounceMs = 600;
    static constexpr qint64 kObstacleDebounceMs = 400;
    // The traffic start's centre while the map has no camera yet.
    static constexpr double kFallbackLatitude = 39.8283;
    static constexpr double kFallbackLongitude = -98.5795;

    enum Section { weather, reports, traffic, ownship, airspace, map, sectionCount };

    using CameraRead = std::function<std::optional<MapViewport>()>;

    MapLayerController(PreferencesStore& store, Clock& clock, MapLayerConnections connections, CameraRead camera,
        QObject* parent = nullptr);
    ~MapLayerController() override;

    // The registry's overlays in registry order, the animated wind overlay ("wind") last.
    void setOverlays(std::vector<MapOverlayInfo> overlays);
    const std::vector<MapOverlayInfo>& overlays() const { return m_overlays; }
    // A new timeline offset also moves the wind and cloud/visibility grids to its hour.
    void setHolderStates(const MapHolderStates& states);
    const MapHolderStates& holders() const { return m_holders; }
    MapLayerConnections& connections() { return m_connections; }

    // Reads every switch once and starts what the restored switches need; the METAR load and
    // the traffic start run after the next frame.
    void restore();

    const MapLayerSettings& settings() const { return m_settings; }
    const MapLayerSwitches& switches() const { return m_settings.switches; }
    bool sectionExpanded(Section section) const { return m_sections[section]; }
    void toggleSection(Section section);

    // Bookkeeping.
    std::optional<QDateTime> fetchedAt(const QString& id) const;
    bool isErrored(const QString& id) const { return m_errored.contains(id); }
    const QSet<QString>& erroredOverlays() const { return m_errored; }
    const QHash<QString, int>& retryNonces() const { return m_nonce; }
    bool outsideConus() const { return m_outsideConus; }
    // A layer's tiles failed; true when that marks it failed.
    bool recordTileError(const QString& id);

    // Health.
    LayerHealth metarHealth() const;
    LayerHealth sigmetHealth() const;
    LayerHealth pirepHealth() const;
    LayerHealth convectiveHealth() const;
    LayerHealth tfrHealth() const;
    LayerHealth fuelPricesHealth() const;
    LayerHealth windHealth() const;
    LayerHealth overlayHealth(const QString& id) const;
    // What features hand in, joined with what the layer state knows itself.
    MapLayerHealth joinedHealth(MapLayerHealth fed) const;

    // Weather of the visible area.
    void scheduleWeatherLoad();
    void loadWeatherForVisibleArea(bool force = false);
    void retryMetarOverlay() { loadWeatherForVisibleArea(true); }
    const std::optional<LatLngBounds>& lastWeatherFetchBounds() const { return m_lastWeatherFetchBounds; }
    const std::optional<QSet<QString>>& significantStations() const { return m_significantStations; }

    // Loaders.
    void loadPirepsForVisibleArea();
    void loadFuelPriceOverlay();
    const std::vector<MapFuelPrice>& fuelPrices() const { return m_fuelPrices; }
    bool fuelPricesLoading() const { return m_fuelPricesLoading; }
    void scheduleWindLoad(bool immediate = false);
    void loadWindGrid();
    const std::shared_ptr<const MapWindGrid>& windGrid() const { return m_windGrid; }
    const std::optional<LatLngBounds>& windGridBounds() const { return m_windGridBounds; }
    bool windLoading() const { return m_windLoading; }
    void loadCloudVisGrid();
    void maybeRefreshCloudVisGrid();
    bool cloudVisEnabled() const;
    int enabledTileOverlayCount() const;
    void scheduleObstacleLoad();
    void loadObstaclesForViewport();
    void updateConusCoverage(const LatLngBounds& visible);

    // The timeline's hour: offset / 60 rounded half away from zero, clamped to 0..maxHour.
    static int forecastHour(int offsetMinutes, int maxHour);
    // The wind grid shown can stay: same hour and level, zoom within 1.5, and the area inside the
    // grid's bounds by a quarter of the area's own size on every side.
    static bool windGridStillCovers(const LatLngBounds& gridBounds, const LatLngBounds& area);
    // The box grown by 20 % of its height and width on every side, unclamped.
    static LatLngBounds obstacleArea(const LatLngBounds& visible);
    // The view reaches nowhere into 21..53° N, 127.5..65° W.
    static bool isOutsideConus(const LatLngBounds& visible);

    // Every camera change, in the screen's order.
    void onCameraChanged();
    // The timeline moved (the outlook holder already has the offset).
    void onForecastOffsetChanged();
    // The 120 s refresh.
    void weatherRefreshTick();
    // The session came back after an authentication failure.
    void onAuthSessionRecovered();

    // Switches set from outside the panel (a feature or a picture through MapScreen::updateInputs):
    // taken as they are, without storing them.
    void adoptSwitches(const MapLayerSwitches& switches);

    // Panel actions: each updates the state, writes its key without waiting and starts what the
    // layer needs.
    void setWeatherRadar(bool on);
    void setForecastRadar(bool on);
    void setConvective(bool on);
    void retryConvective();
    void toggleOverlay(const QString& id, bool on);
    void retryOverlay(const QString& id);
    void setOverlayOpacity(const QString& id, double opacity);
    void saveOverlayOpacity(const QString& id);
    void toggleWind(bool on);
    void setWindLevel(WindLevel level);
    void retryWind();
    void setMetarOverlay(bool on);
    void chooseMetarType(MetarOverlayType type);
    void setSigmets(bool on);
    void retrySigmets();
    void setSigmetOpacity(double opacity);
    void saveSigmetOpacity();
    void setPireps(bool on);
    void setTraffic(bool on);
    void setAdsbRadar(bool on);
    void setBreadcrumbs(bool on);
    void setTrackVector(bool on);
    void setTfrs(bool on);
    void retryTfrs();
    void setAirspace(bool on);
    void setSua(bool on);
    void setObstacles(bool on);
    void setDeclutterObstacles(bool on);
    void setTerrain(bool on);
    void setInfoBoxes(bool on);
    void setUserWaypoints(bool on);
    void setFuelPrices(bool on);
    void chooseFuelType(const QString& type);

Q_SIGNALS:
    // The state changed: the screen rebuilds its layers and panel.
    void changed();
    // The breadcrumb switch went off: the stack drops its cached trail.
    void breadcrumbsDropped();

private:
    void afterFirstFrame();
    void startTrafficAtStart();
    QCoro::Task<void> loadSignificantAirportMetars(LatLngBounds box);
    QCoro::Task<void> fuelLoad();
    QCoro::Task<void> windFetch(int seq, int hour, WindLevel level, LatLngBounds request, double zoom);
    QCoro::Task<void> cloudVisFetch(int seq, int hour, bool aging);
    void resetLegacyLayerHealth(const QString& id, bool on);
    void clearErrored(const QString& id);
    void applyOverlayCacheHeadroom();
    void setFlag(bool MapLayerSwitches::*member, const char* key, bool on);
    std::optional<LatLngBounds> visibleArea() const;
    void cancelTimer(std::optional<Clock::TimerId>& timer);
    void notify() { Q_EMIT changed(); }

    PreferencesStore& m_store;
    MapLayerPreferences m_preferences;
    Clock& m_clock;
    MapLayerConnections m_connections;
    CameraRead m_camera;
    std::vector<MapOverlayInfo> m_overlays;
    MapHolderStates m_holders;
    MapLayerSettings m_settings;
    std::array<bool, sectionCount> m_sections{true, true, true, true, true, true};

    QHash<QString, QDateTime> m_fetchedAt;
    QSet<QString> m_errored;
    OverlayTileErrors m_tileErrors;
    QHash<QString, int> m_nonce;
    bool m_outsideConus = false;

    std::optional<LatLngBounds> m_lastWeatherFetchBounds;
    std::optional<QSet<QString>> m_significantStations;

    std::vector<MapFuelPrice> m_fuelPrices;
    bool m_fuelPricesLoading = false;
    bool m_fuelPricesError = false;

    std::shared_ptr<const MapWindGrid> m_windGrid;
    bool m_windLoading = false;
    std::optional<LatLngBounds> m_windGridBounds;
    double m_windGridZoom = -1;
    int m_windGridHour = -1;
    std::optional<QString> m_windGridLevel;
    int m_windRequestSeq = 0;
    int m_cloudVisRequestSeq = 0;

    std::optional<Clock::TimerId> m_weatherDebounce;
    std::optional<Clock::TimerId> m_windDebounce;
    std::optional<Clock::TimerId> m_obstacleDebounce;
    // Coroutines check it after every wait: the controller may be gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
