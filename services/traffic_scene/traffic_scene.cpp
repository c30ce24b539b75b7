#include "traffic_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::traffic_scene {
namespace {

constexpr double kEarthRadiusNm = 3440.065;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

double bearing(double lat1, double lon1, double lat2, double lon2)
{
    const double y = std::sin(radians(lon2 - lon1)) * std::cos(radians(lat2));
    const double x = std::cos(radians(lat1)) * std::sin(radians(lat2)) - std::sin(radians(lat1)) * std::cos(radians(lat2)) * std::cos(radians(lon2 - lon1));
    return std::fmod(std::atan2(y, x) * 180 / std::numbers::pi + 360, 360);
}

} // namespace

double TrafficScene::distanceNm(double lat1, double lon1, double lat2, double lon2)
{
    const double a = std::pow(std::sin(radians(lat2 - lat1) / 2), 2) + std::cos(radians(lat1)) * std::cos(radians(lat2)) * std::pow(std::sin(radians(lon2 - lon1) / 2), 2);
    return 2 * kEarthRadiusNm * std::asin(std::min(1.0, std::sqrt(a)));
}

const TrafficScene& TrafficScene::bayArea()
{
    static const TrafficScene scene({
        // Left traffic for runway 31 at Palo Alto, pattern altitude 800 ft: two aircraft at the
        // same speed, the second starting on the downwind, so they stay apart round the circuit.
        {0xA0C3F1, "N52QM", "C172", 85, {{37.4560, -122.1080, 300}, {37.4700, -122.1240, 800}, {37.4790, -122.1130, 800}, {37.4640, -122.0960, 800},
                                                 {37.4520, -122.1010, 500}}, false},
        {0xA4C501, "N512QM", "C152", 85, {{37.4790, -122.1130, 800}, {37.4640, -122.0960, 800}, {37.4520, -122.1010, 500},
                                                  {37.4560, -122.1080, 300}, {37.4700, -122.1240, 800}}, false},
        // An arrival from the south-east down to runway 28 at San Francisco.
        {0xA8F2B4, "SWA1234", "B737", 180, {{37.3300, -121.8000, 6000}, {37.5000, -122.1500, 3000}, {37.6040, -122.3580, 600},
                                                    {37.4000, -121.9000, 5000}}, false},
        // A departure climbing out over the Pacific.
        {0xA3D9E7, "UAL88", "B77W", 250, {{37.6200, -122.3900, 1500}, {37.6600, -122.6500, 7000}, {37.7200, -123.0500, 13000},
                                                  {37.6500, -122.7000, 9000}}, false},
        // A trainer turning over Coyote Hills.
        {0xA5B6C7, "N815QM", "PA28", 95, {{37.5700, -122.0900, 3500}, {37.5900, -122.0600, 3500}, {37.5700, -122.0300, 3500},
                                                  {37.5500, -122.0600, 3500}}, false},
        // A transit down the Bay at 5,500 ft, and back.
        {0xA7E1D2, "N411QM", "SR22", 160, {{37.9000, -122.3500, 5500}, {37.3500, -121.9500, 5500}}, false},
        // Taxiing at San Carlos.
        {0xA2B3C4, "N7QM", "C182", 0, {{37.5120, -122.2500, 5}}, true},
    });
    return scene;
}

AircraftState TrafficScene::place(const Path& path, std::int64_t epochMs)
{
    AircraftState state{path.address, QString::fromLatin1(path.callsign), QString::fromLatin1(path.type), path.points.front().latitude,
        path.points.front().longitude, path.points.front().altitudeFt, 0, 0, 0, path.onGround};
    if (path.speedKt <= 0 || path.points.size() < 2) {
        return state;
    }
    std::vector<double> legs;
    double total = 0;
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        const Point& a = path.points[i];
        const Point& b = path.points[(i + 1) % path.points.size()];
        legs.push_back(distanceNm(a.latitude, a.longitude, b.latitude, b.longitude));
        total += legs.back();
    }
    const double hours = static_cast<double>(epochMs % (24LL * 3600 * 1000)) / 3600000.0;
    double along = std::fmod(hours * path.speedKt, total);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        if (along > legs[i] && i + 1 < legs.size()) {
            along -= legs[i];
            continue;
        }
        const Point& a = path.points[i];
        const Point& b = path.points[(i + 1) % path.points.size()];
        const double t = legs[i] > 0 ? std::clamp(along / legs[i], 0.0, 1.0) : 0.0;
        state.latitude = a.latitude + t * (b.latitude - a.latitude);
        state.longitude = a.longitude + t * (b.longitude - a.longitude);
        state.altitudeFt = a.altitudeFt + t * (b.altitudeFt - a.altitudeFt);
        state.groundSpeedKt = path.speedKt;
        state.trackDegrees = bearing(a.latitude, a.longitude, b.latitude, b.longitude);
        const double legMinutes = legs[i] / path.speedKt * 60;
        state.verticalSpeedFpm = legMinutes > 0 ? (b.altitudeFt - a.altitudeFt) / legMinutes : 0;
        break;
    }
    return state;
}

std::vector<AircraftState> TrafficScene::at(std::int64_t epochMs) const
{
    std::vector<AircraftState> states;
    for (const Path& path : m_paths) {
        states.push_back(place(path, epochMs));
    }
    return states;
}

std::vector<AircraftState> TrafficScene::around(std::int64_t epochMs, double latitude, double longitude, double radiusNm) const
{
    std::vector<std::pair<double, AircraftState>> found;
    for (AircraftState& state : at(epochMs)) {
        const double d = distanceNm(latitude, longitude, state.latitude, state.longitude);
        if (d <= radiusNm) {
            found.emplace_back(d, std::move(state));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AircraftState> states;
    for (auto& [distance, state] : found) {
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace qm::traffic_scene
