#pragma once

#include <QDateTime>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace qm::services {

// The region the scenario covers and the grid its surface fields live on: cell centres every
// `step` degrees from the north-west corner, the way the app's grids are laid out.
struct ScenarioRegion {
    double south = 34.0;
    double north = 42.0;
    double west = -125.0;
    double east = -117.0;
    double step = 0.1;

    int nx() const { return static_cast<int>(std::lround((east - west) / step)) + 1; }
    int ny() const { return static_cast<int>(std::lround((north - south) / step)) + 1; }
    bool contains(double latitude, double longitude) const
    {
        return latitude >= south && latitude <= north && longitude >= west && longitude <= east;
    }
};

// What is in the air over one point at one hour. Heights that are not there (no layer, no
// ceiling, no storm) are NaN, as in the grids the app reads.
struct SurfaceWeather {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    double pressureMb = 1013.25;
    double windU = 0; // metres per second towards the east
    double windV = 0; // towards the north
    double gustKt = 0; // 0: no gusts
    double tempC = 15;
    double dewpointC = 10;
    double cloudBaseFt = kNone; // lowest layer
    double cloudOctas = 0;       // cover of the lowest layer
    double ceilingFt = kNone;   // lowest broken or overcast layer
    double upperBaseFt = kNone; // a second, higher layer
    double upperOctas = 0;
    double visibilitySm = 10;
    double precipMmH = 0;
    double echoTopFt = kNone; // convective tops where a storm stands
    bool convective = false;
    bool showers = false; // precipitation from the cumulus behind the front
};

// The wind and temperature at one height.
struct AloftWeather {
    double windU = 0;
    double windV = 0;
    double tempC = 0;

    double speedKt() const;
    double directionDegrees() const; // where the wind blows from, 0..360
};

// One seeded weather situation: a low with its cold front moving in from the Pacific, marine
// stratus on the coast, fog in the Central Valley, rain and thunderstorms along the front, winds
// and temperatures aloft. Every product is derived from it, so they agree the way real ones do.
// The surface fields are computed once per forecast hour on the region's grid; a point between
// cells is read from the grid bilinearly, as the app reads the grids it is sent.
class WeatherModel {
public:
    static constexpr int kHours = 19; // now to +18 h
    static constexpr std::uint64_t kDefaultSeed = 20261219;

    // anchor: the time of hour 0 (the services' start, whole hours).
    WeatherModel(std::uint64_t seed, QDateTime anchor, ScenarioRegion region = {});

    std::uint64_t seed() const { return m_seed; }
    const QDateTime& anchor() const { return m_anchor; }
    const ScenarioRegion& region() const { return m_region; }
    // The forecast hour a time falls in, held to 0..kHours-1.
    int hourAt(const QDateTime& time) const;

    // The grid's values at a cell, and a point read from the grid.
    const SurfaceWeather& cell(int hour, int row, int column) const;
    SurfaceWeather at(int hour, double latitude, double longitude) const;
    // One field read bilinearly from the grid, for drawing many points fast; NaN cells are left out.
    double field(int hour, double latitude, double longitude, double SurfaceWeather::*member) const;
    // Winds and temperature aloft at a height above sea level, from the model's own formula.
    AloftWeather aloft(int hour, double latitude, double longitude, double altitudeFt) const;
    // The radar reflectivity the precipitation at a point gives, in dBZ; below zero: no echo.
    double reflectivityDbz(int hour, double latitude, double longitude) const;
    static double reflectivityFromRate(double mmPerHour);
    // Whether a thunderstorm stands within nm of a point (the point itself included).
    bool stormWithin(int hour, double latitude, double longitude, double nm) const;

    // Where the low's centre and the front stand at an hour.
    double lowLatitude(double hour) const;
    double lowLongitude(double hour) const;
    double frontLongitude(double hour, double latitude) const;

private:
    struct Cell {
        double latitude;
        double longitude;
        double hour;
        double startHours; // the anchor's hour of the day, UTC
        double seasonC;    // the season's mean temperature at sea level
    };
    struct Storm {
        double alongFront; // degrees of latitude along the front
        double offset;     // degrees east of the front
        double radiusKm;
        double peakMmH;
        double topFt;
        double bornHour;
        double lifeHours;
    };

    SurfaceWeather compute(const Cell& at) const;
    double noise(double x, double y, int channel) const;
    double random(int index) const;

    std::uint64_t m_seed;
    QDateTime m_anchor;
    ScenarioRegion m_region;
    // Drawn from the seed: where the low starts, how fast and deep it is, the storms.
    double m_lowLat0 = 0;
    double m_lowLon0 = 0;
    double m_speedDegPerHour = 0;
    double m_depthMb = 0;
    double m_stratusBase = 0;
    double m_fogLiftHour = 0;
    std::vector<Storm> m_storms;
    std::vector<std::vector<SurfaceWeather>> m_grid; // per hour, row-major from the north-west
    int m_nx = 0; // the region's grid, counted once: every read of a point needs them
    int m_ny = 0;
};

} // namespace qm::services
