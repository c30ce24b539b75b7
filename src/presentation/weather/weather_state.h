#pragma once

#include "core/utils/lat_lng.h"
#include "domain/weather/metar.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/winds_aloft_forecast.h"
#include "presentation/weather/station_map.h"
#include "presentation/weather/weather_source.h"
#include "presentation/weather/weather_status.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// What a WeatherBloc holds: station products keyed by upper-case station identifier, winds
// aloft keyed by station and forecast period (windsAloftKey), the advisories, pilot reports and
// the FIS-B bookkeeping. Immutable; equal when every field is.
struct WeatherState {
    StationMap<Metar> metars;
    StationMap<Taf> tafs;
    std::vector<Sigmet> sigmets;
    WeatherStatus sigmetsStatus = WeatherStatus::initial;
    std::optional<QDateTime> sigmetsUpdated;
    std::vector<Pirep> pireps;
    WeatherStatus pirepsStatus = WeatherStatus::initial;
    std::optional<QDateTime> pirepsUpdated;
    StationMap<WindsAloftForecast> windsAloft;
    std::optional<QString> radarTileUrl;
    // Of the station products (METARs and TAFs).
    WeatherStatus status = WeatherStatus::initial;
    // Clock time of the last change to the METARs or TAFs.
    std::optional<QDateTime> lastUpdated;
    std::optional<QString> errorMessage;
    // Centre of the last nearby load.
    std::optional<double> userLatitude;
    std::optional<double> userLongitude;
    WeatherSource weatherSource = WeatherSource::both;
    QSet<QString> fisBMetarStations;
    std::optional<QDateTime> lastFisBUpdate;

    bool operator==(const WeatherState&) const = default;

    // Station upper-cased, "|", and the period, or "legacy" without one: "KDEN|06".
    static QString windsAloftKey(const WindsAloftForecast& forecast);

    // (userLatitude, userLongitude) when both are known.
    std::optional<LatLng> referenceLocation() const;
    // Nearest first from referenceLocation (equal distances in map order); without one, by the
    // products' own station identifiers in code-unit order.
    std::vector<Metar> sortedMetars() const;
    std::vector<Taf> sortedTafs() const;
    std::vector<WindsAloftForecast> sortedWindsAloft() const;
    // No lastUpdated, or more than 300 s before now (exactly 300 s is not stale).
    bool isStale(const QDateTime& now) const;
    // A FIS-B product arrived less than 300 s before now.
    bool hasFisBData(const QDateTime& now) const;
    // The held forecast whose station is nearest the position; the first held wins a tie.
    const WindsAloftForecast* getNearestWindsAloft(LatLng position) const;
    // Of the nearest station's forecasts with a validity window, the one whose window holds the
    // time (the latest starting such), else the one whose window is nearest the time; with no
    // windowed forecast, the nearest forecast itself.
    const WindsAloftForecast* getWindsAloftForTime(LatLng position, const QDateTime& time) const;
};

} // namespace qm
