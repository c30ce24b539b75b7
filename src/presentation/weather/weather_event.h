#pragma once

#include "presentation/weather/weather_source.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <variant>

namespace qm {

// The events a WeatherBloc handles; see WeatherBloc for what each does.
struct LoadMetar {
    QStringList stationIds;
    bool operator==(const LoadMetar&) const = default;
};
struct LoadTaf {
    QStringList stationIds;
    bool operator==(const LoadTaf&) const = default;
};
struct LoadNearbyWeather {
    double latitude = 0;
    double longitude = 0;
    double radiusNm = 50;
    bool operator==(const LoadNearbyWeather&) const = default;
};
struct RefreshWeather {
    bool operator==(const RefreshWeather&) const = default;
};
struct LoadSigmets {
    bool operator==(const LoadSigmets&) const = default;
};
struct LoadPireps {
    double minLon = 0;
    double minLat = 0;
    double maxLon = 0;
    double maxLat = 0;
    bool operator==(const LoadPireps&) const = default;
};
struct LoadWindsAloft {
    double latitude = 0;
    double longitude = 0;
    double radiusNm = 100;
    int forecastHours = 6;
    bool operator==(const LoadWindsAloft&) const = default;
};
struct ClearWeather {
    bool operator==(const ClearWeather&) const = default;
};
struct ClearWindsAloft {
    bool operator==(const ClearWindsAloft&) const = default;
};
struct LoadCachedWeather {
    bool operator==(const LoadCachedWeather&) const = default;
};
struct SetWeatherSource {
    WeatherSource source = WeatherSource::both;
    bool operator==(const SetWeatherSource&) const = default;
};
struct FisBMetarReceived {
    QString stationId;
    QString rawText;
    QDateTime receivedAt;
    bool operator==(const FisBMetarReceived&) const = default;
};
struct FisBTafReceived {
    QString stationId;
    QString rawText;
    QDateTime receivedAt;
    bool operator==(const FisBTafReceived&) const = default;
};

using WeatherEvent = std::variant<LoadMetar, LoadTaf, LoadNearbyWeather, RefreshWeather, LoadSigmets, LoadPireps, LoadWindsAloft,
                                  ClearWeather, ClearWindsAloft, LoadCachedWeather, SetWeatherSource, FisBMetarReceived,
                                  FisBTafReceived>;

} // namespace qm
