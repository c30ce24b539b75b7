#include "scenario/weather_model.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace qm::services {
namespace {

constexpr double kKmPerDegree = 111.2;
constexpr double kKnotsPerMs = 1.9438444924406;

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

double unit(std::uint64_t x) { return static_cast<double>(mix(x) >> 11) / 9007199254740992.0; }

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

double smooth(double t) { return t * t * (3 - 2 * t); }

double gauss(double x, double sigma) { return std::exp(-0.5 * (x / sigma) * (x / sigma)); }

// The coast of northern and central California, west of which the marine layer lives.
double coastLongitude(double latitude)
{
    static constexpr std::array<std::array<double, 2>, 9> kCoast{{{34.5, -120.6}, {35.3, -120.9}, {36.6, -121.9}, {37.8, -122.55},
        {38.3, -123.05}, {39.0, -123.7}, {40.0, -124.1}, {41.0, -124.15}, {42.0, -124.3}}};
    if (latitude <= kCoast.front()[0]) {
        return kCoast.front()[1];
    }
    for (std::size_t i = 1; i < kCoast.size(); ++i) {
        if (latitude <= kCoast[i][0]) {
            const double t = (latitude - kCoast[i - 1][0]) / (kCoast[i][0] - kCoast[i - 1][0]);
            return kCoast[i - 1][1] + t * (kCoast[i][1] - kCoast[i - 1][1]);
        }
    }
    return kCoast.back()[1];
}

// Distance in km from the Central Valley's axis (Fresno by Stockton and Sacramento to Redding)
// and how far along it, 0 at Fresno and 1 at Redding.
std::pair<double, double> valleyPosition(double latitude, double longitude)
{
    static constexpr std::array<std::array<double, 2>, 6> kAxis{
        {{36.6, -119.6}, {37.3, -120.5}, {37.9, -121.25}, {38.6, -121.55}, {39.8, -121.9}, {40.6, -122.3}}};
    const double kmLon = kKmPerDegree * std::cos(38.5 * std::numbers::pi / 180);
    const double px = longitude * kmLon, py = latitude * kKmPerDegree;
    double best = 1e9, bestAlong = 0, travelled = 0, total = 0;
    for (std::size_t i = 1; i < kAxis.size(); ++i) {
        total += std::hypot((kAxis[i][1] - kAxis[i - 1][1]) * kmLon, (kAxis[i][0] - kAxis[i - 1][0]) * kKmPerDegree);
    }
    for (std::size_t i = 1; i < kAxis.size(); ++i) {
        const double ax = kAxis[i - 1][1] * kmLon, ay = kAxis[i - 1][0] * kKmPerDegree;
        const double vx = kAxis[i][1] * kmLon - ax, vy = kAxis[i][0] * kKmPerDegree - ay;
        const double length = std::hypot(vx, vy);
        const double t = ((px - ax) * vx + (py - ay) * vy) / (length * length);
        const double clamped = std::clamp(t, i == 1 ? -1.0 : 0.0, i + 1 == kAxis.size() ? 2.0 : 1.0);
        const double d = std::hypot(px - (ax + std::clamp(t, 0.0, 1.0) * vx), py - (ay + std::clamp(t, 0.0, 1.0) * vy));
        if (d < best) {
            best = d;
            bestAlong = (travelled + clamped * length) / total;
        }
        travelled += length;
    }
    return {best, bestAlong};
}

// Puts a layer into the two the model keeps, lowest first.
void addLayer(SurfaceWeather& w, double baseFt, double octas)
{
    if (octas < 1 || !(baseFt > 0)) {
        return;
    }
    if (std::isnan(w.cloudBaseFt)) {
        w.cloudBaseFt = baseFt;
        w.cloudOctas = octas;
    } else if (baseFt < w.cloudBaseFt) {
        if (std::isnan(w.upperBaseFt) || w.cloudBaseFt < w.upperBaseFt) {
            w.upperBaseFt = w.cloudBaseFt;
            w.upperOctas = w.cloudOctas;
        }
        w.cloudBaseFt = baseFt;
        w.cloudOctas = octas;
    } else if (std::isnan(w.upperBaseFt) || baseFt < w.upperBaseFt) {
        w.upperBaseFt = baseFt;
        w.upperOctas = octas;
    }
}

} // namespace

double AloftWeather::speedKt() const { return std::hypot(windU, windV) * kKnotsPerMs; }

double AloftWeather::directionDegrees() const
{
    const double degrees = std::atan2(-windU, -windV) * 180.0 / std::numbers::pi;
    return std::fmod(degrees + 360.0, 360.0);
}

WeatherModel::WeatherModel(std::uint64_t seed, QDateTime anchor, ScenarioRegion region)
    : m_seed(seed), m_anchor(std::move(anchor)), m_region(region)
{
    m_lowLat0 = 39.8 + 1.2 * random(1);
    m_lowLon0 = -126.2 + 1.0 * random(2);
    m_speedDegPerHour = 0.27 + 0.08 * random(3);
    m_depthMb = 10 + 8 * random(4);
    m_stratusBase = 450 + 350 * random(5);
    m_fogLiftHour = 3.5 + 2.0 * random(6);
    for (int i = 0; i < 6; ++i) {
        const int k = 100 + i * 10;
        m_storms.push_back(Storm{0.4 + 3.2 * random(k), 0.08 + 0.4 * random(k + 1), 9 + 9 * random(k + 2), 22 + 40 * random(k + 3),
            28000 + 15000 * random(k + 4), -2 + 13 * random(k + 5), 3 + 4 * random(k + 6)});
    }
    m_nx = m_region.nx();
    m_ny = m_region.ny();
    const int nx = m_nx;
    const int ny = m_ny;
    const double startUtcHours = m_anchor.toUTC().time().hour() + m_anchor.toUTC().time().minute() / 60.0;
    // Warmest in late July, coolest in late January.
    const double season = 16 + 7 * std::cos(2 * std::numbers::pi * (m_anchor.toUTC().date().dayOfYear() - 205) / 365.25);
    m_grid.resize(kHours);
    for (int h = 0; h < kHours; ++h) {
        std::vector<SurfaceWeather>& cells = m_grid[static_cast<std::size_t>(h)];
        cells.resize(static_cast<std::size_t>(nx) * ny);
        for (int row = 0; row < ny; ++row) {
            for (int column = 0; column < nx; ++column) {
                cells[static_cast<std::size_t>(row) * nx + column] =
                    compute(Cell{m_region.north - row * m_region.step, m_region.west + column * m_region.step, double(h), startUtcHours, season});
            }
        }
    }
}

double WeatherModel::random(int index) const { return unit(m_seed * 0x100000001B3ULL + static_cast<std::uint64_t>(index)); }

double WeatherModel::noise(double x, double y, int channel) const
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto corner = [&](double cx, double cy) {
        const auto ix = static_cast<std::uint64_t>(static_cast<std::int64_t>(cx) + (1 << 20));
        const auto iy = static_cast<std::uint64_t>(static_cast<std::int64_t>(cy) + (1 << 20));
        return unit(mix(m_seed ^ (static_cast<std::uint64_t>(channel) << 48)) ^ (ix << 24) ^ iy);
    };
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double top = corner(fx, fy) + (corner(fx + 1, fy) - corner(fx, fy)) * tx;
    const double bottom = corner(fx, fy + 1) + (corner(fx + 1, fy + 1) - corner(fx, fy + 1)) * tx;
    return top + (bottom - top) * ty;
}

double WeatherModel::lowLatitude(double hour) const { return m_lowLat0 + 0.04 * hour; }

double WeatherModel::lowLongitude(double hour) const { return m_lowLon0 + m_speedDegPerHour * hour; }

double WeatherModel::frontLongitude(double hour, double latitude) const
{
    // The cold front trails south-south-west from the low.
    return lowLongitude(hour) + 1.0 - 0.35 * (lowLatitude(hour) - latitude);
}

int WeatherModel::hourAt(const QDateTime& time) const
{
    const qint64 seconds = m_anchor.secsTo(time);
    return static_cast<int>(std::clamp<qint64>(seconds < 0 ? 0 : seconds / 3600, 0, kHours - 1));
}

SurfaceWeather WeatherModel::compute(const Cell& at) const
{
    const double lat = at.latitude, lon = at.longitude, h = at.hour;
    const double kmLon = kKmPerDegree * std::cos(lat * std::numbers::pi / 180);
    SurfaceWeather w;
    w.tempC = 0; // what the clouds take off is added to the day's temperature below

    // The low and its circulation.
    const double lowLat = lowLatitude(h), lowLon = lowLongitude(h);
    const double dx = (lon - lowLon) * kmLon, dy = (lat - lowLat) * kKmPerDegree;
    const double r = std::max(1.0, std::hypot(dx, dy));
    constexpr double kRadius = 350;
    w.pressureMb = 1019 - m_depthMb * std::exp(-r * r / (2 * kRadius * kRadius)) - 0.5 * (lat - 38) + 0.6 * (noise(lon * 3, lat * 3, 1) - 0.5);
    const double swirl = (3 + 0.3 * m_depthMb) * (r / kRadius) * std::exp(1 - r / kRadius);
    w.windU = swirl * (0.85 * -dy / r + 0.3 * -dx / r) + 1.5;
    w.windV = swirl * (0.85 * dx / r + 0.3 * -dy / r) - 2.5;

    // The front: ahead (east) southerly wind, rain and lowering cloud; behind it westerly wind,
    // showers and colder air.
    const double front = (lon - frontLongitude(h, lat)) * kmLon;
    const double strength = clamp01((lat - 35.0) / 1.5) * clamp01((lowLat + 0.5 - lat) / 0.8);
    if (front > 0) {
        w.windV += 5 * strength * std::exp(-front / 150);
    } else {
        w.windU += 4 * strength * std::exp(front / 120);
        w.windV -= 1 * strength;
    }
    const double along = lat * 4 - h * 0.3;
    w.precipMmH = strength * 3.8 * gauss(front - 20, 45) * (0.45 + 0.9 * noise(along, front / 40, 2));
    if (front < -30 && front > -160) {
        const double cells = noise(lon * 6 - h * 1.5, lat * 6, 3);
        if (cells > 0.62) {
            w.precipMmH += strength * (cells - 0.62) * 9;
            w.showers = true;
        }
    }
    for (const Storm& storm : m_storms) {
        const double life = (h - storm.bornHour) / storm.lifeHours;
        if (life <= 0 || life >= 1) {
            continue;
        }
        const double envelope = std::sin(std::numbers::pi * life);
        const double sLat = lowLat - 0.5 - storm.alongFront;
        const double sLon = frontLongitude(h, sLat) + storm.offset;
        const double d = std::hypot((lon - sLon) * kmLon, (lat - sLat) * kKmPerDegree);
        w.precipMmH += storm.peakMmH * envelope * gauss(d, storm.radiusKm);
        if (d < storm.radiusKm * 1.3 && envelope > 0.3) {
            w.convective = true;
            const double top = storm.topFt * std::sqrt(envelope) * (1 - 0.25 * d / (storm.radiusKm * 1.3));
            w.echoTopFt = std::isnan(w.echoTopFt) ? top : std::max(w.echoTopFt, top);
        }
    }
    if (w.precipMmH < 0.05) {
        w.precipMmH = 0;
        w.showers = false;
    }

    // Clouds: frontal layers, marine stratus on the coast, fog in the valley.
    if (front > 60 && front < 320) {
        addLayer(w, 22000 + 6000 * noise(lon * 2, lat * 2, 4), front < 200 ? 6 : 3);
    }
    if (front > -60 && front < 150 && strength > 0.2) {
        addLayer(w, 8000 + 4000 * noise(lon * 3, lat * 3, 5) + 20 * std::max(0.0, front - 60), front > 90 ? 5 : 7);
    }
    if (w.precipMmH > 0.25) {
        const double base = w.convective ? 900 + 700 * noise(lon * 5, lat * 5, 6) : 3400 - 420 * std::min(w.precipMmH, 5.0) + 400 * noise(lon * 5, lat * 5, 6);
        addLayer(w, base, w.showers ? 5 : 7);
    } else if (front < -30 && front > -200 && strength > 0.2) {
        addLayer(w, 3500 + 1500 * noise(lon * 4, lat * 4, 7), 3);
    }
    const double coastKm = (lon - coastLongitude(lat)) * kmLon;
    const bool bayInlet = lat > 37.35 && lat < 38.15 && lon < -121.85;
    const double burn = clamp01((h - 3) / 6);
    const double reach = (bayInlet ? 48.0 : 18.0) * (1 - 0.75 * burn) + 8 * (noise(lat * 5, h * 0.2, 8) - 0.5);
    if (coastKm < reach && coastKm > -250 && w.precipMmH < 0.25) {
        const double inland = clamp01((coastKm + 30) / (reach + 30));
        const double base = m_stratusBase + 550 * inland + 260 * (noise(lon * 8, lat * 8, 9) - 0.5) + 700 * burn;
        addLayer(w, std::max(200.0, base), coastKm > reach * 0.85 ? 3 : inland < 0.55 ? 8 : 6);
        w.tempC -= 1;
    }
    const auto [valleyKm, valleyAlong] = valleyPosition(lat, lon);
    bool fog = false;
    bool haze = false;
    if (valleyKm < 42 && valleyAlong > -0.02 && valleyAlong < 1.02 && w.precipMmH < 0.25) {
        if (valleyAlong < 0.42) {
            const double edge = valleyKm / 42;
            if (h < m_fogLiftHour - 2 * edge) {
                fog = true;
                addLayer(w, 100 + 200 * edge + 100 * noise(lon * 10, lat * 10, 10), 8);
                w.visibilitySm = 0.2 + 0.9 * edge + 0.3 * noise(lon * 10, lat * 10, 11);
            } else if (h < m_fogLiftHour + 3) {
                addLayer(w, 600 + 300 * edge + 150 * noise(lon * 10, lat * 10, 10), 7);
                w.visibilitySm = 3 + 3 * edge;
            } else if (h < m_fogLiftHour + 5) {
                addLayer(w, 1600 + 400 * noise(lon * 10, lat * 10, 10), 3);
            }
        } else {
            haze = true;
            w.visibilitySm = 3.5 + 3 * noise(lon * 6, lat * 6, 12) + 2 * (valleyAlong - 0.5);
        }
    }
    if (fog) {
        w.windU *= 0.2;
        w.windV *= 0.2;
    }
    for (const auto& [base, octas] : {std::pair{w.cloudBaseFt, w.cloudOctas}, std::pair{w.upperBaseFt, w.upperOctas}}) {
        if (octas >= 5 && (std::isnan(w.ceilingFt) || base < w.ceilingFt)) {
            w.ceilingFt = base;
        }
    }

    // Visibility in precipitation and under a low marine layer.
    if (w.precipMmH > 0.25) {
        w.visibilitySm = std::min(w.visibilitySm, std::clamp(9.5 - 1.5 * w.precipMmH, w.convective ? 1.0 : 2.0, 10.0));
    }
    if (!std::isnan(w.ceilingFt) && w.ceilingFt < 700 && !fog) {
        w.visibilitySm = std::min(w.visibilitySm, 1.2 + w.ceilingFt / 200);
    }

    // Temperature and dew point: the sea-level values a station corrects for its elevation.
    const double solar = at.startHours + h + lon / 15;
    const double diurnal = 5 * std::cos(2 * std::numbers::pi * (solar - 15) / 24);
    // The sea, near 12 C all year, holds the coast's temperature close to its own.
    const double land = at.seasonC - 0.8 * (lat - 36) + diurnal;
    w.tempC += land + (12 - land) * 0.7 * std::exp(-std::max(0.0, coastKm) / 40) + 2 * (noise(lon * 4, lat * 4, 13) - 0.5);
    if (front < 0) {
        w.tempC -= 4 * strength * clamp01(-front / 100);
    }
    double spread = 2 + 10 * clamp01(coastKm / 200) + 1.5 * noise(lon * 4, lat * 4, 14);
    if (fog || (!std::isnan(w.ceilingFt) && w.ceilingFt < 1200) || w.precipMmH > 0.25) {
        spread = 0.4 + 0.8 * noise(lon * 6, lat * 6, 15);
    } else if (haze || valleyKm < 42) {
        spread = std::min(spread, 3.0 + noise(lon * 6, lat * 6, 15));
    }
    w.dewpointC = w.tempC - spread;
    if (w.visibilitySm > 10 || haze) {
        w.visibilitySm = std::min(w.visibilitySm, 10.0);
    }

    const double speedKt = std::hypot(w.windU, w.windV) * kKnotsPerMs;
    if (speedKt >= 14) {
        w.gustKt = speedKt + 7 + 6 * noise(lon * 5, lat * 5 + h, 16);
    }
    return w;
}

const SurfaceWeather& WeatherModel::cell(int hour, int row, int column) const
{
    return m_grid[static_cast<std::size_t>(std::clamp(hour, 0, kHours - 1))]
                 [static_cast<std::size_t>(std::clamp(row, 0, m_ny - 1)) * m_nx + std::clamp(column, 0, m_nx - 1)];
}

SurfaceWeather WeatherModel::at(int hour, double latitude, double longitude) const
{
    const double fx = std::clamp((longitude - m_region.west) / m_region.step, 0.0, m_nx - 1.0);
    const double fy = std::clamp((m_region.north - latitude) / m_region.step, 0.0, m_ny - 1.0);
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    const SurfaceWeather* corners[4] = {&cell(hour, y0, x0), &cell(hour, y0, x0 + 1), &cell(hour, y0 + 1, x0), &cell(hour, y0 + 1, x0 + 1)};
    const double weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    // What is counted (layers, storms) comes from the nearest cell; heights are averaged over
    // the neighbours that have one, the way the app reads the ceiling grid.
    const SurfaceWeather& nearest = cell(hour, static_cast<int>(std::lround(fy)), static_cast<int>(std::lround(fx)));
    SurfaceWeather w = nearest;
    const auto blend = [&](double SurfaceWeather::*field, bool onlyWhereNearestHas) {
        if (onlyWhereNearestHas && std::isnan(nearest.*field)) {
            return;
        }
        double sum = 0, weightSum = 0;
        for (int i = 0; i < 4; ++i) {
            if (weights[i] > 0 && !std::isnan(corners[i]->*field)) {
                sum += weights[i] * (corners[i]->*field);
                weightSum += weights[i];
            }
        }
        if (weightSum > 0) {
            w.*field = sum / weightSum;
        }
    };
    for (double SurfaceWeather::*field : {&SurfaceWeather::pressureMb, &SurfaceWeather::windU, &SurfaceWeather::windV, &SurfaceWeather::tempC,
             &SurfaceWeather::dewpointC, &SurfaceWeather::visibilitySm, &SurfaceWeather::precipMmH}) {
        blend(field, false);
    }
    for (double SurfaceWeather::*field :
        {&SurfaceWeather::cloudBaseFt, &SurfaceWeather::ceilingFt, &SurfaceWeather::upperBaseFt, &SurfaceWeather::echoTopFt}) {
        blend(field, true);
    }
    if (!std::isnan(w.ceilingFt)) {
        // The layer that makes the ceiling keeps its height.
        if (nearest.cloudOctas >= 5 && nearest.cloudBaseFt == nearest.ceilingFt) {
            w.cloudBaseFt = w.ceilingFt;
        } else if (nearest.upperOctas >= 5 && nearest.upperBaseFt == nearest.ceilingFt) {
            w.upperBaseFt = w.ceilingFt;
        }
    }
    if (!std::isnan(w.cloudBaseFt) && !std::isnan(w.upperBaseFt) && w.upperBaseFt <= w.cloudBaseFt) {
        w.upperBaseFt = w.cloudBaseFt + 500;
    }
    w.gustKt = nearest.gustKt > 0 ? std::max(nearest.gustKt, std::hypot(w.windU, w.windV) * kKnotsPerMs + 5) : 0;
    return w;
}

double WeatherModel::field(int hour, double latitude, double longitude, double SurfaceWeather::*member) const
{
    const double fx = std::clamp((longitude - m_region.west) / m_region.step, 0.0, m_nx - 1.0);
    const double fy = std::clamp((m_region.north - latitude) / m_region.step, 0.0, m_ny - 1.0);
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    const double values[4] = {cell(hour, y0, x0).*member, cell(hour, y0, x0 + 1).*member, cell(hour, y0 + 1, x0).*member,
        cell(hour, y0 + 1, x0 + 1).*member};
    const double weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    double sum = 0, weightSum = 0;
    for (int i = 0; i < 4; ++i) {
        if (weights[i] > 0 && !std::isnan(values[i])) {
            sum += weights[i] * values[i];
            weightSum += weights[i];
        }
    }
    return weightSum > 0 ? sum / weightSum : std::nan("");
}

AloftWeather WeatherModel::aloft(int hour, double latitude, double longitude, double altitudeFt) const
{
    const SurfaceWeather surface = at(hour, latitude, longitude);
    const double kft = altitudeFt / 1000;
    const double jetKt = kft <= 34 ? 12 + 2.4 * kft : std::max(40.0, 12 + 2.4 * 34 - 1.5 * (kft - 34));
    const double jetFrom = (245 + 20 * (random(7) - 0.5) + 10 * (noise(longitude, latitude, 17) - 0.5)) * std::numbers::pi / 180;
    const double jetMs = jetKt / kKnotsPerMs;
    const double weight = std::exp(-altitudeFt / 5000);
    AloftWeather a;
    a.windU = weight * surface.windU + (1 - weight) * -jetMs * std::sin(jetFrom);
    a.windV = weight * surface.windV + (1 - weight) * -jetMs * std::cos(jetFrom);
    a.tempC = std::max(-56.5, surface.tempC - 1.98 * kft);
    return a;
}

double WeatherModel::reflectivityFromRate(double mmPerHour)
{
    // Marshall-Palmer: Z = 200 R^1.6.
    return mmPerHour <= 0 ? -99 : 10 * std::log10(200 * std::pow(mmPerHour, 1.6));
}

bool WeatherModel::stormWithin(int hour, double latitude, double longitude, double nm) const
{
    for (int bearing = 0; bearing < 360; bearing += 45) {
        for (double step = nm / 2; step <= nm + 1e-9; step += nm / 2) {
            const double radians = bearing * std::numbers::pi / 180;
            const double lat = latitude + step / 60 * std::cos(radians);
            const double lon = longitude + step / 60 * std::sin(radians) / std::cos(latitude * std::numbers::pi / 180);
            if (m_region.contains(lat, lon) && at(hour, lat, lon).convective) {
                return true;
            }
        }
    }
    return false;
}

double WeatherModel::reflectivityDbz(int hour, double latitude, double longitude) const
{
    if (!m_region.contains(latitude, longitude)) {
        return -99;
    }
    return reflectivityFromRate(field(hour, latitude, longitude, &SurfaceWeather::precipMmH));
}

} // namespace qm::services
