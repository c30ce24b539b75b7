/*
 * Ranks airports by a distance weighted for tower and ICAO identifier, sorting small keys and
 * moving each airport once into the result.
 */
#include "domain/navigation/nearest_ranking.h"

namespace qm {

std::vector<Airport> NearestRanking::rankNearbyAirports(std::vector<Airport> airports, LatLng position)
{
    struct Keyed {
        double score;
        double distance;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(airports.size());
    for (std::size_t i = 0; i < airports.size(); ++i) {
        const Airport& a = airports[i];
        const double d = distanceNm(position, a.location);
        // The two bonuses do not add up, the tower wins: a towered airport at 10 NM scores 8 and
        // precedes a plain one at 9.
        const int weight = a.hasControlTower ? 2 : (a.icaoId && !a.icaoId->isEmpty() ? 1 : 0);
        keyed.push_back({(1.0 - 0.1 * weight) * d, d, i});
    }
    // The comparator reads ids through the index, so the airports may be moved out only after the
    // sort.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
        if (x.score != y.score) {
            return x.score < y.score;
        }
        if (x.distance != y.distance) {
            return x.distance < y.distance;
        }
        return airports[x.index].id < airports[y.index].id;
    });
    std::vector<Airport> ranked;
    ranked.reserve(airports.size());
    for (const Keyed& k : keyed) {
        ranked.push_back(std::move(airports[k.index]));
    }
    return ranked;
}

} // namespace qm
