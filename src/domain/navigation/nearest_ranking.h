#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/airport.h"
#include "domain/navigation/navigation_calculations.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace qm {

// Orders airports for the nearest-airports list and any records by distance from a point.
class NearestRanking {
public:
    // Great-circle distance on the sphere, NM.
    static double distanceNm(LatLng from, LatLng to) { return NavigationCalculations::calculateDistanceNm(from, to); }

    // Best first: a towered airport counts as 20 % nearer, one with an ICAO identifier 10 %;
    // ties by distance, then by id.
    static std::vector<Airport> rankNearbyAirports(std::vector<Airport> airports, LatLng position);

    // Nearest first; equal distances keep their input order.
    template <typename T>
    static std::vector<T> sortByDistance(std::vector<T> items, LatLng position, const std::function<LatLng(const T&)>& positionOf)
    {
        std::vector<std::pair<double, std::size_t>> keyed;
        keyed.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            keyed.emplace_back(distanceNm(position, positionOf(items[i])), i);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<T> sorted;
        sorted.reserve(items.size());
        for (const auto& [d, i] : keyed) {
            sorted.push_back(std::move(items[i]));
        }
        return sorted;
    }
};

} // namespace qm
