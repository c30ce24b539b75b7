#pragma once

#include "core/utils/clock.h"
#include "data/weather/weather_api_client.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/metar.h"
#include "domain/weather/notam.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/tfr.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class AuthenticatedHttpClient;

// The client of the weather API's point products: METARs, TAFs, winds aloft, SIGMETs and AIRMETs,
// PIREPs, TFRs, NOTAMs and convective outlooks, plus the radar tile URL template. Every request
// goes through a WeatherApiClient: a GET below "/api/v1" carrying the pilot's bearer token, retried
// twice (after 300 and 600 ms) when no connection could be made and once with a fresh token after
// a 401. Every answer is the envelope {"success", "data", "error"}.
//
// How failures reach the caller:
//  - A rejected token (401 or 403) is thrown as HttpClientException, except by the NOTAM
//    operations, which answer empty.
//  - Any other transport failure (no connection, a time-out, another error status) gives the empty
//    answer and a warning, except for the TFR and outlook operations, which throw it.
//  - An answer that is not a JSON object, whose "success" is not true, or whose "data" has the
//    wrong shape throws WeatherServiceException, so that an unusable answer is never taken for
//    "no weather". A 2xx status other than 200 is the empty answer (TFRs and outlooks throw).
//  - A record of a list that cannot be read is left out and logged as an error; the others are
//    kept. TFRs are the exception: an unreadable TFR fails the whole fetch, so that the TFR holder
//    keeps its last complete list rather than show one with a restriction missing.
//
// Each user builds its own instance; instances share only the token provider. No cache.
class WeatherService : public QObject {
    Q_OBJECT
public:
    using QueryItems = WeatherApiClient::QueryItems;

    static constexpr qint64 kConnectTimeoutMs = WeatherApiClient::kConnectTimeoutMs;
    static constexpr qint64 kReceiveTimeoutMs = WeatherApiClient::kReceiveTimeoutMs;
    static constexpr int kMaxConnectRetries = WeatherApiClient::kMaxConnectRetries;
    static constexpr qint64 kConnectRetryStepMs = WeatherApiClient::kConnectRetryStepMs;

    // apiHost is the scheme and host of the weather API ("https://api.example.com"); requests go
    // below apiHost + "/api/v1".
    explicit WeatherService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock,
                            QObject* parent = nullptr);
    ~WeatherService() override;

    virtual QCoro::Task<std::vector<Metar>> getMetars(QStringList stationIds);
    virtual QCoro::Task<std::vector<Metar>> getMetarsNearby(double latitude, double longitude, double radiusNm);
    virtual QCoro::Task<std::vector<Taf>> getTafs(QStringList stationIds);
    // Within 50 nm.
    virtual QCoro::Task<std::vector<Taf>> getTafsNearby(double latitude, double longitude);
    // Stations within 100 nm, the next 6 forecast hours.
    virtual QCoro::Task<std::vector<WindsAloftForecast>> getWindsAloft(double latitude, double longitude);
    virtual QCoro::Task<std::vector<Sigmet>> getSigmets();
    // The last 2 hours within the box.
    virtual QCoro::Task<std::vector<Pirep>> getPireps(double minLat, double minLon, double maxLat, double maxLon);
    // All TFRs, or those within the bounds given.
    virtual QCoro::Task<std::vector<Tfr>> getTfrs(std::optional<double> minLat = std::nullopt,
                                                  std::optional<double> minLon = std::nullopt,
                                                  std::optional<double> maxLat = std::nullopt,
                                                  std::optional<double> maxLon = std::nullopt);
    virtual QCoro::Task<std::vector<Notam>> getNotams(QString location);
    // Location identifier to its NOTAMs.
    virtual QCoro::Task<QMap<QString, std::vector<Notam>>> getNotamBriefing(QStringList locations);
    virtual QCoro::Task<std::vector<Notam>> searchNotams(QString query, std::optional<QString> classification = std::nullopt,
                                                         std::optional<QString> feature = std::nullopt);
    // Nothing when the API has no outlook for that day.
    virtual QCoro::Task<std::optional<ConvectiveOutlook>> getConvectiveOutlook(int day);
    // Day number to outlook.
    virtual QCoro::Task<std::map<int, ConvectiveOutlook>> getAllConvectiveOutlooks();

    // The composite radar tile URL template: base URL + "/radar/composite/{z}/{x}/{y}.png".
    QString getRadarTileUrl() const;
    // apiHost + "/api/v1".
    const QString& baseUrl() const { return m_api->baseUrl(); }

    // The query text of a real number: the shortest form that reads back, integral ones with one
    // decimal zero (100.0).
    static QString queryReal(double value);

private:
    Clock* m_clock;
    WeatherApiClient* m_api;
};

} // namespace qm
