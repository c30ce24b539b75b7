#include "support/route_generator.h"

#include "domain/common/geodesy.h"

#include <random>

namespace qm::bench {

std::vector<LatLng> generateRoute(int count, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> legNm(10.0, 40.0);
    std::uniform_real_distribution<double> turn(-35.0, 35.0);
    std::vector<LatLng> route;
    route.reserve(static_cast<std::size_t>(count));
    LatLng position{39.5700, -104.8492};
    const double generalHeading = 75.0;
    for (int i = 0; i < count; ++i) {
        route.push_back(position);
        position = Geodesy::destinationPoint(position, legNm(rng) * 1852.0, generalHeading + turn(rng));
    }
    return route;
}

std::vector<std::pair<LatLng, LatLng>> generatePositionPairs(int count, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> latitude(25.0, 60.0);
    std::uniform_real_distribution<double> longitude(-125.0, -65.0);
    std::vector<std::pair<LatLng, LatLng>> pairs;
    pairs.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        pairs.emplace_back(LatLng{latitude(rng), longitude(rng)}, LatLng{latitude(rng), longitude(rng)});
    }
    return pairs;
}

} // namespace qm::bench
