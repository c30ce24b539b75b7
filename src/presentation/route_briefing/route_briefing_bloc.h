#pragma once

#include "core/bloc/bloc.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/weather/weather_service.h"
#include "domain/navigation/route_corridor.h"
#include "presentation/route_briefing/route_briefing_state.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <variant>

namespace qm {

struct LoadRouteBriefing {
    EditingFlightPlan plan;
};
struct RefreshRouteBriefing {};
using RouteBriefingEvent = std::variant<LoadRouteBriefing, RefreshRouteBriefing>;

// The app's own advisory briefing for the route being edited: METARs and TAFs of its airports,
// winds aloft at three points, SIGMETs and AIRMETs, PIREPs, TFRs, NOTAMs, the day-1 convective
// outlook along a 25 nm corridor, and the arrival airport's runways. Nine sections, each loading
// and failing on its own; a full refetch every 600 s on the holder's clock.
class RouteBriefingBloc : public Bloc<RouteBriefingEvent, RouteBriefingState> {
    Q_OBJECT
public:
    static constexpr qint64 kRefreshMs = 600'000;
    static constexpr qint64 kWindsRetryMs = 400;
    static constexpr double kCorridorHalfWidthNm = 25.0;
    // METARs and TAFs of airports without their own are looked for this far around them; the
    // arrival and a card's "nearest station" take none from farther away.
    static constexpr double kNearbyRadiusNm = 50.0;

    RouteBriefingBloc(std::unique_ptr<WeatherService> weather, std::shared_ptr<AirportLocalDataSource> airports, Clock& clock,
                      QObject* parent = nullptr);
    ~RouteBriefingBloc() override;

    void close() override;

    // The airport identifiers of a plan: departure, destination, alternate, then airport
    // waypoints, without repeats, as entered.
    static QStringList airportIds(const EditingFlightPlan& plan);

private:
    QCoro::Task<void> onLoad(LoadRouteBriefing event);
    QCoro::Task<void> onRefresh();
    QCoro::Task<void> fetchAll(EditingFlightPlan plan);
    QCoro::Task<void> fetchMetars(QStringList ids, QHash<QString, LatLng> positions);
    QCoro::Task<void> fetchTafs(QStringList ids, QHash<QString, LatLng> positions);
    QCoro::Task<void> fetchWinds(QList<QPair<QString, LatLng>> points);
    QCoro::Task<std::vector<WindsAloftForecast>> windsWithRetry(LatLng at);
    QCoro::Task<void> fetchSigmets(RouteCorridor corridor);
    QCoro::Task<void> fetchPireps(RouteCorridor corridor);
    QCoro::Task<void> fetchTfrs(RouteCorridor corridor);
    QCoro::Task<void> fetchNotams(QStringList locations);
    QCoro::Task<void> fetchConvective(RouteCorridor corridor);
    QCoro::Task<void> fetchArrival(QString identifier);
    void startAutoRefresh();
    bool gone(const QPointer<BlocBase>& self) const { return !self || isClosed(); }

    std::unique_ptr<WeatherService> m_weather;
    std::shared_ptr<AirportLocalDataSource> m_airports;
    std::optional<Clock::TimerId> m_refreshTimer;
};

} // namespace qm
