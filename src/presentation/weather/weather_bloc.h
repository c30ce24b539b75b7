#pragma once

#include "core/bloc/bloc.h"
#include "core/error/result.h"
#include "presentation/weather/weather_event.h"
#include "presentation/weather/weather_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class WeatherRepository;

// The station-weather holder: METARs and TAFs by upper-case station, winds aloft by station and
// period, SIGMETs, PIREPs and, in an instance listening to a receiver, METARs heard over FIS-B.
//
// Each screen that shows weather makes its own (with its own repository); none is shared.
// Loads merge into what is held at the moment their answer arrives (a refresh replaces the
// METARs with its answer); a failure never drops what is held. Answers to loads sent before a
// ClearWeather are dropped, so a new search never fills with the previous area's stations.
//
// Events:
//   LoadMetar, LoadTaf         merge the stations' reports; an empty list does nothing
//   LoadNearbyWeather          merge the METARs within the radius, then LoadSigmets
//   RefreshWeather             reload the held METAR stations (replacing the map), or with none
//                              held a 50 NM nearby load around the last centre; then LoadSigmets
//   LoadSigmets, LoadPireps    replace the list
//   LoadWindsAloft             merge the forecasts of stations within 100 NM
//   ClearWeather               back to the initial state
//   ClearWindsAloft, LoadCachedWeather, SetWeatherSource, FisBMetarReceived, FisBTafReceived
class WeatherBloc : public Bloc<WeatherEvent, WeatherState> {
public:
    static constexpr qint64 kRefreshIntervalMs = 120'000;
    static constexpr double kRefreshRadiusNm = 50.0;

    struct Options {
        // A 120 s refresh of the held stations while METARs are held.
        bool enableAutoRefresh = true;
        // Asked when a FIS-B METAR arrives with the source set to internet: an offline machine
        // takes it anyway. Absent: online.
        std::function<bool()> isOffline;
    };

    WeatherBloc(std::unique_ptr<WeatherRepository> repository, Options options, Clock& clock, QObject* parent = nullptr);
    ~WeatherBloc() override;

    // Hears a receiver's FIS-B METAR and TAF products: any object with the signals
    // metarStream(const FisBMetar&) and tafStream(const FisBTaf&) (FisBService, or the receiver
    // service that forwards them). Each product becomes a FisBMetarReceived or FisBTafReceived
    // through the event queue. Ends with close().
    template <typename Feed>
    void listenToFisB(Feed* feed)
    {
        subscribe(feed, &Feed::metarStream, [this](const auto& metar) {
            add(FisBMetarReceived{metar.stationId, metar.rawText, metar.receivedAt});
        });
        subscribe(feed, &Feed::tafStream, [this](const auto& taf) {
            add(FisBTafReceived{taf.stationId, taf.rawText, taf.receivedAt});
        });
    }

    bool isRefreshRunning() const { return m_refreshTimer.has_value(); }

    void close() override;

private:
    QCoro::Task<> onLoadMetar(LoadMetar event);
    QCoro::Task<> onLoadTaf(LoadTaf event);
    QCoro::Task<> onLoadNearby(LoadNearbyWeather event);
    QCoro::Task<> onRefresh();
    QCoro::Task<> onLoadSigmets();
    QCoro::Task<> onLoadPireps(LoadPireps event);
    // One list of reports (SIGMETs, PIREPs): loading, then the answer or the error, dropped when
    // a clear came meanwhile.
    template <typename Report>
    struct ReportList {
        // The event's name and the reports' own ("Sigmets", "SIGMETs").
        QString name;
        QString reportsName;
        std::vector<Report> WeatherState::*reports;
        WeatherStatus WeatherState::*status;
        std::optional<QDateTime> WeatherState::*updated;
    };
    template <typename Report>
    QCoro::Task<> loadReports(ReportList<Report> list,
                              std::function<QCoro::Task<Result<std::vector<Report>>>(WeatherRepository&)> fetch);
    QCoro::Task<> onLoadWindsAloft(LoadWindsAloft event);
    QCoro::Task<> onLoadCached();
    void onClearWeather();
    void onClearWindsAloft();
    void onSetSource(SetWeatherSource event);
    void onFisBMetar(FisBMetarReceived event);
    void onFisBTaf(FisBTafReceived event);
    void startAutoRefresh();

    // Local clock time, as the state's times are.
    QDateTime nowLocal() const;
    // The answer of a load sent in an earlier generation (before a ClearWeather) is dropped.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    std::shared_ptr<WeatherRepository> m_repository;
    Options m_options;
    std::optional<Clock::TimerId> m_refreshTimer;
    quint64 m_generation = 0;
};

} // namespace qm
