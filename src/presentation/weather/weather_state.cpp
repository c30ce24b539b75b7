#include "presentation/weather/weather_state.h"

#include "domain/navigation/nearest_ranking.h"

#include <algorithm>

namespace qm {
namespace {

constexpr qint64 kWeatherStaleAfterMs = 300'000;
constexpr qint64 kFisBFreshForMs = 300'000;

template <typename T>
std::vector<T> weatherSortedByReference(const StationMap<T>& map, const std::optional<LatLng>& reference)
{
    std::vector<T> items;
    items.reserve(map.size());
    for (const auto& entry : map) {
        items.push_back(entry.second);
    }
    if (reference) {
        return NearestRanking::sortByDistance<T>(std::move(items), *reference, [](const T& item) { return item.location; });
    }
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.stationId < b.stationId; });
    return items;
}

} // namespace

QString WeatherState::windsAloftKey(const WindsAloftForecast& forecast)
{
    return forecast.stationId.toUpper() + QLatin1Char('|') + forecast.forecastPeriod.value_or(QStringLiteral("legacy"));
}

std::optional<LatLng> WeatherState::referenceLocation() const
{
    if (userLatitude && userLongitude) {
        return LatLng{*userLatitude, *userLongitude};
    }
    return std::nullopt;
}

std::vector<Metar> WeatherState::sortedMetars() const { return weatherSortedByReference(metars, referenceLocation()); }

std::vector<Taf> WeatherState::sortedTafs() const { return weatherSortedByReference(tafs, referenceLocation()); }

std::vector<WindsAloftForecast> WeatherState::sortedWindsAloft() const
{
    return weatherSortedByReference(windsAloft, referenceLocation());
}

bool WeatherState::isStale(const QDateTime& now) const
{
    return !lastUpdated || lastUpdated->msecsTo(now) > kWeatherStaleAfterMs;
}

bool WeatherState::hasFisBData(const QDateTime& now) const
{
    return lastFisBUpdate && lastFisBUpdate->msecsTo(now) < kFisBFreshForMs;
}

const WindsAloftForecast* WeatherState::getNearestWindsAloft(LatLng position) const
{
    const WindsAloftForecast* best = nullptr;
    double bestDistance = 0;
    for (const auto& [key, forecast] : windsAloft) {
        const double d = NearestRanking::distanceNm(position, forecast.location);
        if (!best || d < bestDistance) {
            best = &forecast;
            bestDistance = d;
        }
    }
    return best;
}

const WindsAloftForecast* WeatherState::getWindsAloftForTime(LatLng position, const QDateTime& time) const
{
    const WindsAloftForecast* nearest = getNearestWindsAloft(position);
    if (!nearest) {
        return nullptr;
    }
    std::vector<const WindsAloftForecast*> candidates;
    for (const auto& [key, forecast] : windsAloft) {
        if (forecast.stationId == nearest->stationId && forecast.validFrom && forecast.validTo) {
            candidates.push_back(&forecast);
        }
    }
    if (candidates.empty()) {
        return nearest;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const WindsAloftForecast* a, const WindsAloftForecast* b) { return *a->validFrom < *b->validFrom; });
    const QDateTime t = time.toUTC();
    const WindsAloftForecast* pick = nullptr;
    for (const WindsAloftForecast* c : candidates) {
        if (*c->validFrom <= t && t < *c->validTo) {
            pick = c;
        }
    }
    if (pick) {
        return pick;
    }
    // The window nearest the time.
    const auto distanceToWindow = [&t](const WindsAloftForecast* c) -> qint64 {
        if (t < *c->validFrom) {
            return t.msecsTo(*c->validFrom);
        }
        if (t < *c->validTo) {
            return 0;
        }
        return c->validTo->msecsTo(t);
    };
    const WindsAloftForecast* best = candidates.front();
    qint64 bestDistance = distanceToWindow(best);
    for (const WindsAloftForecast* c : candidates) {
        const qint64 d = distanceToWindow(c);
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace qm
