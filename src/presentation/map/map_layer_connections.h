#pragma once

#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"
#include "domain/weather/wind_level.h"
#include "presentation/map/metar_fetch_planner.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class WindGrid;

// What the layer loaders read of the camera: the visible area, the zoom and the centre.
struct MapViewport {
    LatLngBounds visible;
    double zoom = 0.0;
    LatLng center;
};

// A holder's load status as the map's health rules read it.
enum class MapHolderStatus { initial, loading, loaded, error };

// What the map's layer rules read of the holders' states (weather, TFR, outlook, receiver radar,
// traffic). Each holder's feature fills its part when it lands (MapScreen::updateHolderStates).
struct MapHolderStates {
    MapHolderStatus metarStatus = MapHolderStatus::initial;
    bool metarsEmpty = true;
    std::optional<QDateTime> metarsUpdated;
    MapHolderStatus sigmetStatus = MapHolderStatus::initial;
    bool sigmetsEmpty = true;
    std::optional<QDateTime> sigmetsUpdated;
    MapHolderStatus pirepStatus = MapHolderStatus::initial;
    bool pirepsEmpty = true;
    std::optional<QDateTime> pirepsUpdated;

    MapHolderStatus tfrStatus = MapHolderStatus::initial;
    bool tfrsEmpty = true;
    std::optional<QDateTime> tfrsUpdated;

    MapHolderStatus outlookStatus = MapHolderStatus::initial;
    bool outlooksEmpty = true;
    std::optional<QDateTime> outlookUpdated;
    bool convectiveEnabled = false;
    bool forecastRadarEnabled = false;
    // The forecast timeline's offset in minutes.
    int forecastOffsetMinutes = 0;
    // The outlook of the timeline's day has risk areas.
    bool selectedConvectiveHasAreas = false;

    bool receiverConnected = false;
    bool radarHasBlocks = false;
    std::optional<QDateTime> radarNewestReceipt;
    std::optional<QDateTime> radarOldestPainted;

    bool trafficHasActiveSource = false;
    bool trafficAutoMode = false;
    bool trafficInternetFallback = false;

    // "Today", "Tomorrow", "Day 3" for the timeline's offset.
    QString convectiveDayLabel() const
    {
        if (forecastOffsetMinutes < 1440) {
            return QStringLiteral("Today");
        }
        return forecastOffsetMinutes < 2880 ? QStringLiteral("Tomorrow") : QStringLiteral("Day 3");
    }
    // The forecast radar has a frame for the offset (its last is +18 h).
    bool forecastRadarAvailable() const { return forecastOffsetMinutes <= 1080; }
};

// One fuel price marker: the airport, where it is and the price.
struct MapFuelPrice {
    QString airportId;
    LatLng location;
    double price = 0.0;
    bool operator==(const MapFuelPrice&) const = default;
};

// A decoded wind grid as the map uses it: its valid time and a sampler.
struct MapWindSample {
    double directionDegrees = 0.0;
    double speedKnots = 0.0;
};
struct MapWindGrid {
    QDateTime validTime;
    // The grid itself, for the layer that draws it.
    std::shared_ptr<const WindGrid> grid;
    std::function<std::optional<MapWindSample>(double lat, double lon)> sampleAt;
};

// The wind grid client, its cache of recent grids and the coverage box (the weather-grid feature
// implements it over its WindGridService and GridLruCache).
class MapWindGridSource {
public:
    struct Cached {
        std::shared_ptr<const MapWindGrid> grid;
        LatLngBounds bounds;
        double zoom = 0.0;
    };
    virtual ~MapWindGridSource() = default;
    // The box cut to the wind coverage, none when nothing remains.
    virtual std::optional<LatLngBounds> clampToCoverage(const LatLngBounds& area) const = 0;
    // Padded and snapped to the grid's steps inside the coverage.
    virtual LatLngBounds padSnapped(const LatLngBounds& area) const = 0;
    virtual std::optional<Cached> find(int hour, const QString& level, qint64 nowMs, const LatLngBounds& area, double zoom) = 0;
    virtual void put(std::shared_ptr<const MapWindGrid> grid, const LatLngBounds& bounds, int hour, const QString& level,
        qint64 nowMs, double zoom) = 0;
    // Throws on failure.
    virtual QCoro::Task<std::shared_ptr<const MapWindGrid>> getWindGrid(int hour, WindLevel level, LatLngBounds area) = 0;
};

// Ceiling in feet above ground (none: no ceiling) and visibility in statute miles at a point;
// both none outside the grid.
struct CloudVisPoint {
    std::optional<double> ceilingFt;
    std::optional<double> visibilitySm;
};

// The cloud-base and visibility grids by forecast hour and their point query (the weather-grid
// feature implements it over CloudVisGridStore and CloudVisGridService).
class MapCloudVisSource {
public:
    virtual ~MapCloudVisSource() = default;
    // The values at a point from the resident grid of the hour; none without a resident grid.
    virtual std::optional<CloudVisPoint> residentPointValues(int hour, double lat, double lon) const = 0;
    virtual bool hasResident(int hour) const = 0;
    virtual bool isAging(int hour) const = 0;
    // True when a grid came.
    virtual QCoro::Task<bool> get(int hour) = 0;
    virtual QCoro::Task<bool> refresh(int hour) = 0;
    virtual void evictAll() = 0;
    // Throws on any failure.
    virtual QCoro::Task<CloudVisPoint> getPoint(int hour, double lat, double lon) = 0;
};

// The map's ways to the holders and services of other features. Each group is a few hooks; a
// hook left empty means the feature has not landed and its action does nothing.
struct MapLayerConnections {
    // Weather holder.
    std::function<void(double lat, double lng, double radiusNm)> loadNearbyWeather;
    std::function<void(QStringList stations)> loadMetar;
    std::function<void(double lat, double lng, double radiusNm, int hours)> loadWindsAloft;
    std::function<void(double west, double south, double east, double north)> loadPireps;
    std::function<void()> loadSigmets;
    // TFR holder.
    std::function<void()> loadTfrs;
    // Airspace holder.
    std::function<void()> loadAirspace;
    std::function<void()> loadSua;
    // Obstacle holder.
    std::function<void(double south, double west, double north, double east, double zoom)> loadObstaclesInView;
    std::function<void()> clearObstacles;
    // Outlook holder.
    std::function<void(bool)> toggleConvective;
    std::function<void(bool)> toggleForecastRadar;
    std::function<void()> loadAllConvectiveOutlooks;
    // Traffic and receiver radar holders.
    std::function<void(LatLng centre, bool internetFallback)> startAutoTraffic;
    std::function<void()> stopTrafficTracking;
    std::function<void(bool)> setAdsbRadarLayerVisible;
    // Aviation database: airports with an ICAO identifier in a box, and positions of airports.
    std::function<QCoro::Task<std::vector<MetarStationCandidate>>(LatLngBounds)> icaoStationsInBounds;
    std::function<QCoro::Task<QHash<QString, LatLng>>(QSet<QString>)> airportLocations;
    // FBO directory: pulls accepted price corrections, then gives the cheapest price per
    // airport id of a fuel. Throws on failure.
    std::function<QCoro::Task<QHash<QString, double>>(QString fuelType)> cheapestFuelPrices;
    // Sizes the weather tile image cache for n enabled tile overlays.
    std::function<void(int)> applyOverlayCacheHeadroom;
    MapWindGridSource* wind = nullptr;
    MapCloudVisSource* cloudVis = nullptr;
};

} // namespace qm
