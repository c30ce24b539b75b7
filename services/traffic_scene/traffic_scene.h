#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace qm::traffic_scene {

// The own aircraft's address in the receiver simulator; no scene aircraft uses it.
inline constexpr std::uint32_t kOwnAddress = 0xA1B2C3;

// Where one scene aircraft is at a moment.
struct AircraftState {
    std::uint32_t address = 0; // ICAO 24-bit
    QString callsign;
    QString type; // ICAO type designator
    double latitude = 0;
    double longitude = 0;
    double altitudeFt = 0; // pressure altitude
    double groundSpeedKt = 0;
    double trackDegrees = 0; // true
    double verticalSpeedFpm = 0;
    bool onGround = false;
};

// The aircraft flying around the San Francisco Bay Area in the local stack: two in the pattern at
// Palo Alto, an arrival into San Francisco, a departure climbing out west, a trainer orbiting over the
// east shore, a transit down the Bay and an aircraft taxiing at San Carlos. Each flies its own
// closed path at its own speed, so where it is depends only on the time: the receiver simulator
// and the weather API's internet traffic show the same aircraft in the same places without
// talking to each other.
class TrafficScene {
public:
    static const TrafficScene& bayArea();

    std::size_t size() const { return m_paths.size(); }
    // Every aircraft at a time (milliseconds since the epoch).
    std::vector<AircraftState> at(std::int64_t epochMs) const;
    // Those within a radius of a point, nearest first.
    std::vector<AircraftState> around(std::int64_t epochMs, double latitude, double longitude, double radiusNm) const;

    static double distanceNm(double lat1, double lon1, double lat2, double lon2);

private:
    struct Point {
        double latitude;
        double longitude;
        double altitudeFt;
    };
    struct Path {
        std::uint32_t address;
        const char* callsign;
        const char* type;
        double speedKt; // 0: standing on the ground
        std::vector<Point> points; // flown in order, then back to the first
        bool onGround;
    };

    explicit TrafficScene(std::vector<Path> paths) : m_paths(std::move(paths)) {}
    static AircraftState place(const Path& path, std::int64_t epochMs);

    std::vector<Path> m_paths;
};

} // namespace qm::traffic_scene
