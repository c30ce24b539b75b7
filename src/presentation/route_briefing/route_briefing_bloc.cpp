/*
 * Collects the weather, notices and arrival data for one route and publishes them section by
 * section in RouteBriefingState. A load event resets the state and runs fetchAll, then starts a
 * timer that keeps posting refresh events, which run fetchAll again for the stored route. The
 * section fetches run concurrently and share the state, so each copies it only after its last
 * await, changes its own section and emits. Arrival comes after them because it looks for its
 * weather in the METAR section. After an await, gone(self) is asked before the bloc's state is
 * touched, since the bloc may have closed meanwhile.
 */
#include "presentation/route_briefing/route_briefing_bloc.h"

#include "core/log/app_logger.h"
#include "domain/briefing/briefing_hazards.h"
#include "domain/common/geodesy.h"

#include <QSet>

#include <algorithm>

#include <limits>

namespace qm {

namespace {

const QString kRouteBriefingLog = QStringLiteral("RouteBriefingBloc");

void routeBriefingLog(const QString& text) { AppLogger::debug(kRouteBriefingLog, text); }

QString routeBriefingError(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The distance in whole-metre nautical miles, or infinity when it cannot be computed.
double routeBriefingDistanceNm(LatLng a, LatLng b)
{
    try {
        return Geodesy::distanceNm(a, b);
    } catch (const GeodesyError&) {
        return std::numeric_limits<double>::infinity();
    }
}

} // namespace

// The handlers are plain lambdas that return the member coroutine's task. The load event is moved
// into a by-value parameter, so it lives in the coroutine frame across the awaits.
RouteBriefingBloc::RouteBriefingBloc(std::unique_ptr<WeatherService> weather, std::shared_ptr<AirportLocalDataSource> airports, Clock& clock,
                                     QObject* parent)
    : Bloc(RouteBriefingState{}, clock, parent), m_weather(std::move(weather)), m_airports(std::move(airports))
{
    on<LoadRouteBriefing>([this](LoadRouteBriefing e) { return onLoad(std::move(e)); });
    on<RefreshRouteBriefing>([this](RefreshRouteBriefing) { return onRefresh(); });
}

RouteBriefingBloc::~RouteBriefingBloc() = default;

// Cancels the repeating refresh before the base class closes. Clearing the id means a second call
// does not cancel the same timer again.
void RouteBriefingBloc::close()
{
    if (m_refreshTimer) {
        cancelTimer(*m_refreshTimer);
        m_refreshTimer.reset();
    }
    Bloc::close();
}

// Lists the airports whose reports are wanted, without empties or repeats: departure, destination,
// alternate, then airport waypoints in route order. Departure KSFO, destination KLAX and waypoints
// KSFO, SNS (a navaid), KSBP, KLAX give KSFO, KLAX, KSBP. The comparison is case-sensitive, unlike
// the station matching in the fetches.
QStringList RouteBriefingBloc::airportIds(const EditingFlightPlan& plan)
{
    QStringList ids;
    const auto add = [&ids](const QString& id) {
        if (!id.isEmpty() && !ids.contains(id)) {
            ids.append(id);
        }
    };
    add(plan.departure);
    add(plan.destination);
    if (plan.alternate) {
        add(*plan.alternate);
    }
    for (const Waypoint& w : plan.waypoints) {
        if (w.type == WaypointType::airport) {
            add(w.identifier);
        }
    }
    return ids;
}

// Starts a briefing for a new plan. The state is built from scratch rather than copied from
// state(), so nothing from the previous route stays visible under the new one.
QCoro::Task<void> RouteBriefingBloc::onLoad(LoadRouteBriefing event)
{
    auto self = guard();
    routeBriefingLog(QStringLiteral("RouteBriefingBloc: Loading briefing for ") + event.plan.shortRouteString());
    RouteBriefingState fresh;
    fresh.route = event.plan;
    fresh.metars = decltype(fresh.metars)::loading();
    fresh.tafs = decltype(fresh.tafs)::loading();
    fresh.windsAloft = decltype(fresh.windsAloft)::loading();
    fresh.sigmets = decltype(fresh.sigmets)::loading();
    fresh.pireps = decltype(fresh.pireps)::loading();
    fresh.tfrs = decltype(fresh.tfrs)::loading();
    fresh.notams = decltype(fresh.notams)::loading();
    fresh.convective = decltype(fresh.convective)::loading();
    fresh.arrival = decltype(fresh.arrival)::loading();
    // Has to come before fetchAll: the section fetches publish their own results, and a later emit
    // of this all-loading state would wipe them.
    emit(std::move(fresh));
    auto fetching = fetchAll(event.plan);
    co_await std::move(fetching);
    if (gone(self)) {
        co_return;
    }
    // The timer starts only once the load has finished, so the first automatic refresh comes a
    // full kRefreshMs after that.
    startAutoRefresh();
}

// Fetches again for the route already in the state and does nothing before the first load. The
// sections are not set back to loading, so the old data stays up until each new answer replaces
// it.
QCoro::Task<void> RouteBriefingBloc::onRefresh()
{
    auto self = guard();
    if (!state().route) {
        co_return;
    }
    routeBriefingLog(QStringLiteral("RouteBriefingBloc: Refreshing briefing"));
    auto fetching = fetchAll(*state().route);
    co_await std::move(fetching);
}

// Replaces a running timer instead of adding a second one, so loading several routes in turn does
// not multiply the refreshes. The callback only posts an event; the fetching happens in onRefresh.
void RouteBriefingBloc::startAutoRefresh()
{
    if (m_refreshTimer) {
        cancelTimer(*m_refreshTimer);
    }
    m_refreshTimer = every(kRefreshMs, [this] {
        if (!isClosed() && state().route) {
            add(RefreshRouteBriefing{});
        }
    });
}

// Derives the inputs of the requests from the plan, runs them, then resolves the arrival airport
// and stamps the time. The plan is taken by value because the caller's copy may be part of the
// state, which changes while this coroutine is suspended.
QCoro::Task<void> RouteBriefingBloc::fetchAll(EditingFlightPlan plan)
{
    auto self = guard();
    std::vector<LatLng> points;
    for (const Waypoint& w : plan.waypoints) {
        points.push_back(w.location);
    }
    const RouteCorridor corridor(points, kCorridorHalfWidthNm);
    const QStringList ids = airportIds(plan);
    // NOTAMs are asked for airport waypoints only, so this list can be shorter than ids, which
    // also holds the plan's departure, destination and alternate.
    QStringList notamLocations;
    for (const Waypoint& w : plan.waypoints) {
        if (w.type == WaypointType::airport && !notamLocations.contains(w.identifier)) {
            notamLocations.append(w.identifier);
        }
    }
    // Upper-case identifier to location, used to look for a nearby station when an airport has no
    // report of its own. When an identifier occurs twice the later waypoint wins.
    QHash<QString, LatLng> positions;
    for (const Waypoint& w : plan.waypoints) {
        positions.insert(w.identifier.toUpper(), w.location);
    }
    if (!plan.waypoints.empty()) {
        if (!plan.departure.isEmpty() && !positions.contains(plan.departure.toUpper())) {
            positions.insert(plan.departure.toUpper(), plan.waypoints.front().location);
        }
        if (!plan.destination.isEmpty() && !positions.contains(plan.destination.toUpper())) {
            positions.insert(plan.destination.toUpper(), plan.waypoints.back().location);
        }
    }
    QList<QPair<QString, LatLng>> windPoints;
    if (!plan.waypoints.empty()) {
        // Labels stay unique: a repeated one keeps its place in the list but takes the later
        // position. A round trip from KPAO to KPAO therefore gives two entries, KPAO at the last
        // waypoint's location and Enroute at the corridor's midpoint.
        const auto addPoint = [&windPoints](const QString& label, LatLng at) {
            for (auto& entry : windPoints) {
                if (entry.first == label) {
                    entry.second = at;
                    return;
                }
            }
            windPoints.append({label, at});
        };
        addPoint(plan.departure.isEmpty() ? QStringLiteral("Departure") : plan.departure, plan.waypoints.front().location);
        addPoint(QStringLiteral("Enroute"), corridor.midpoint());
        addPoint(plan.destination.isEmpty() ? QStringLiteral("Destination") : plan.destination, plan.waypoints.back().location);
    }

    // The eight requests run side by side; each publishes its own section when it ends.
    QCoro::Task<void> metars = fetchMetars(ids, positions);
    // QCoro tasks start running when they are created, so these calls already send the requests.
    // The awaits further down only wait for the ends, and their order does not delay any request.
    QCoro::Task<void> tafs = fetchTafs(ids, positions);
    QCoro::Task<void> winds = fetchWinds(windPoints);
    QCoro::Task<void> sigmets = fetchSigmets(corridor);
    QCoro::Task<void> pireps = fetchPireps(corridor);
    QCoro::Task<void> tfrs = fetchTfrs(corridor);
    QCoro::Task<void> notams = fetchNotams(notamLocations);
    QCoro::Task<void> convective = fetchConvective(corridor);
    // The METARs must have ended before fetchArrival runs, because it reads them from the state.
    // The section fetches turn standard exceptions into a failed section, so one failing source
    // does not stop the rest.
    co_await std::move(metars);
    co_await std::move(tafs);
    co_await std::move(winds);
    co_await std::move(sigmets);
    co_await std::move(pireps);
    co_await std::move(tfrs);
    co_await std::move(notams);
    co_await std::move(convective);
    if (gone(self)) {
        co_return;
    }

    // Without a destination the last airport on the route serves as the arrival. Waypoints KPAO,
    // SNS (a navaid), KSBP and a closing fix give KSBP, as the scan runs from the back.
    QString arrivalId = plan.destination;
    if (arrivalId.isEmpty()) {
        for (auto it = plan.waypoints.rbegin(); it != plan.waypoints.rend(); ++it) {
            if (it->type == WaypointType::airport) {
                arrivalId = it->identifier;
                break;
            }
        }
    }
    // With no airport to look up, the section still has to leave its loading state, so it is
    // published as loaded but empty.
    if (arrivalId.isEmpty()) {
        RouteBriefingState next = state();
        next.arrival = decltype(next.arrival)::loaded(std::nullopt);
        emit(std::move(next));
    } else {
        auto arriving = fetchArrival(arrivalId);
        co_await std::move(arriving);
        if (gone(self)) {
            co_return;
        }
    }
    // The state is read again here to include what the fetches published. The time marks the end
    // of the run, even if some sections failed.
    RouteBriefingState done = state();
    done.lastUpdated = clock().now().toLocalTime();
    emit(std::move(done));
}

// Asks for all stations in one request, then searches around each airport that got no answer. If
// ids is empty the section is loaded with an empty list and nothing is requested. An exception
// from a nearby search fails the whole section, including the reports already received.
QCoro::Task<void> RouteBriefingBloc::fetchMetars(QStringList ids, QHash<QString, LatLng> positions)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    try {
        std::vector<Metar> list;
        if (!ids.isEmpty()) {
            auto first = weather->getMetars(ids);
            list = co_await std::move(first);
            if (gone(self)) {
                co_return;
            }
            QSet<QString> found;
            for (const Metar& m : list) {
                found.insert(m.stationId.toUpper());
            }
            // Both tests use upper case, so kpao and KPAO count as the same station. An airport
            // without a known position is skipped, as there is nowhere to search around.
            for (const QString& id : ids) {
                if (found.contains(id.toUpper()) || !positions.contains(id.toUpper())) {
                    continue;
                }
                routeBriefingLog(QStringLiteral("RouteBriefingBloc: No METAR for ") + id + QStringLiteral(", trying nearby"));
                const LatLng at = positions.value(id.toUpper());
                auto nearby = weather->getMetarsNearby(at.latitude, at.longitude, kNearbyRadiusNm);
                std::vector<Metar> more = co_await std::move(nearby);
                if (gone(self)) {
                    co_return;
                }
                list.insert(list.end(), more.begin(), more.end());
            }
        }
        // Two neighbouring airports can bring in the same nearby station, so repeats are removed.
        // The first one stays, which favours reports asked for by name because nearby ones were
        // appended behind them.
        std::vector<Metar> unique;
        QSet<QString> seen;
        for (Metar& m : list) {
            if (!seen.contains(m.stationId.toUpper())) {
                // The id must be recorded before the report is moved out on the next line, since
                // the move may empty stationId.
                seen.insert(m.stationId.toUpper());
                unique.push_back(std::move(m));
            }
        }
        // Copied only now, after the last await. A copy taken earlier would overwrite sections
        // that other fetches published in the meantime.
        RouteBriefingState next = state();
        next.metars = decltype(next.metars)::loaded(std::move(unique));
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: METARs error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.metars = decltype(next.metars)::failed(QStringLiteral("Couldn't load METARs. Pull down to retry."));
        emit(std::move(next));
    }
}

// Works like fetchMetars: one request for all airports, a nearby search for those without an
// answer, then one forecast per station with the first kept. The nearby search passes no radius of
// its own here.
QCoro::Task<void> RouteBriefingBloc::fetchTafs(QStringList ids, QHash<QString, LatLng> positions)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    try {
        std::vector<Taf> list;
        if (!ids.isEmpty()) {
            auto first = weather->getTafs(ids);
            list = co_await std::move(first);
            if (gone(self)) {
                co_return;
            }
            QSet<QString> found;
            for (const Taf& t : list) {
                found.insert(t.stationId.toUpper());
            }
            for (const QString& id : ids) {
                if (found.contains(id.toUpper()) || !positions.contains(id.toUpper())) {
                    continue;
                }
                routeBriefingLog(QStringLiteral("RouteBriefingBloc: No TAF for ") + id + QStringLiteral(", trying nearby"));
                const LatLng at = positions.value(id.toUpper());
                auto nearby = weather->getTafsNearby(at.latitude, at.longitude);
                std::vector<Taf> more = co_await std::move(nearby);
                if (gone(self)) {
                    co_return;
                }
                list.insert(list.end(), more.begin(), more.end());
            }
        }
        std::vector<Taf> unique;
        QSet<QString> seen;
        for (Taf& t : list) {
            if (!seen.contains(t.stationId.toUpper())) {
                seen.insert(t.stationId.toUpper());
                unique.push_back(std::move(t));
            }
        }
        RouteBriefingState next = state();
        next.tafs = decltype(next.tafs)::loaded(std::move(unique));
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: TAFs error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.tafs = decltype(next.tafs)::failed(QStringLiteral("Couldn't load TAFs. Pull down to retry."));
        emit(std::move(next));
    }
}

// Gets the winds for one point and tries once more after kWindsRetryMs if the first request
// throws. An exception from the second attempt goes to the caller, fetchWinds.
QCoro::Task<std::vector<WindsAloftForecast>> RouteBriefingBloc::windsWithRetry(LatLng at)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    std::optional<QString> firstError;
    try {
        auto first = weather->getWindsAloft(at.latitude, at.longitude);
        co_return co_await std::move(first);
    } catch (const std::exception& e) {
        firstError = routeBriefingError(e);
    }
    // The wait stands outside the handler above because C++ does not allow co_await inside a catch
    // block.
    Clock* clock = &this->clock();
    co_await clock->sleep(kWindsRetryMs);
    if (gone(self)) {
        // The coroutine owes a value and has none, so it throws. fetchWinds catches this like a
        // failed point and then returns at its own gone(self) check without publishing.
        throw std::runtime_error("closed");
    }
    auto second = weather->getWindsAloft(at.latitude, at.longitude);
    co_return co_await std::move(second);
}

// Reads the winds for the labelled points and keeps their order. Each point has its own task and
// its own retry, so one failing point does not hold up the start of another.
QCoro::Task<void> RouteBriefingBloc::fetchWinds(QList<QPair<QString, LatLng>> points)
{
    auto self = guard();
    std::vector<QCoro::Task<std::vector<WindsAloftForecast>>> tasks;
    tasks.reserve(static_cast<std::size_t>(points.size()));
    for (const auto& point : points) {
        // Creating the task starts its request, so all points are under way before the first await
        // below.
        tasks.push_back(windsWithRetry(point.second));
    }
    BriefingWinds map;
    std::optional<QString> lastError;
    int failed = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        std::vector<WindsAloftForecast> forecasts;
        try {
            forecasts = co_await std::move(tasks[static_cast<std::size_t>(i)]);
        } catch (const std::exception& e) {
            lastError = routeBriefingError(e);
            ++failed;
            routeBriefingLog(QStringLiteral("RouteBriefingBloc: Winds error at ") + points[i].first + QStringLiteral(": ") + *lastError);
        }
        // A failed point is still added, with an empty forecast list, so its label is not lost.
        map.append({points[i].first, std::move(forecasts)});
    }
    if (gone(self)) {
        co_return;
    }
    RouteBriefingState next = state();
    // The section fails only when every point did. With three points and two failures it is loaded
    // with two empty entries; with three failures it shows the last error. The isEmpty test is
    // needed because a route without points would otherwise match as 0 == 0 and be reported as
    // failed.
    if (!points.isEmpty() && failed == points.size()) {
        next.windsAloft = decltype(next.windsAloft)::failed(lastError.value_or(QStringLiteral("winds unavailable")));
    } else {
        next.windsAloft = decltype(next.windsAloft)::loaded(std::move(map));
    }
    emit(std::move(next));
}

// Fetches the full SIGMET list and keeps those whose shape touches the corridor. An entry without
// geometry is dropped, since it cannot be placed against the route.
QCoro::Task<void> RouteBriefingBloc::fetchSigmets(RouteCorridor corridor)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    try {
        auto fetching = weather->getSigmets();
        std::vector<Sigmet> all = co_await std::move(fetching);
        if (gone(self)) {
            co_return;
        }
        std::vector<Sigmet> kept;
        for (Sigmet& s : all) {
            if (s.geometry && BriefingHazards::geometryTouchesCorridor(*s.geometry, corridor)) {
                kept.push_back(std::move(s));
            }
        }
        // all.size() still counts the entries moved out above, because moving an element does not
        // remove it from the vector.
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: Filtered SIGMETs %1 → %2 in corridor").arg(all.size()).arg(kept.size()));
        RouteBriefingState next = state();
        next.sigmets = decltype(next.sigmets)::loaded(std::move(kept));
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: SIGMETs error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.sigmets = decltype(next.sigmets)::failed(QStringLiteral("Couldn't load SIGMETs/AIRMETs. Pull down to retry."));
        emit(std::move(next));
    }
}

// The service does the selection here, by the box around the corridor, and nothing is filtered
// afterwards. On a diagonal route the box's corners reach beyond the corridor, so reports from
// there are shown too.
QCoro::Task<void> RouteBriefingBloc::fetchPireps(RouteCorridor corridor)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    try {
        const LatLngBounds box = corridor.boundingBox();
        auto fetching = weather->getPireps(box.south, box.west, box.north, box.east);
        std::vector<Pirep> all = co_await std::move(fetching);
        if (gone(self)) {
            co_return;
        }
        RouteBriefingState next = state();
        next.pireps = decltype(next.pireps)::loaded(std::move(all));
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: PIREPs error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.pireps = decltype(next.pireps)::failed(QStringLiteral("Couldn't load PIREPs. Pull down to retry."));
        emit(std::move(next));
    }
}

// Requests the TFRs in the corridor's bounding box, then narrows them to those that touch the
// corridor itself.
QCoro::Task<void> RouteBriefingBloc::fetchTfrs(RouteCorridor corridor)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    try {
        const LatLngBounds box = corridor.boundingBox();
        auto fetching = weather->getTfrs(box.south, box.west, box.north, box.east);
        std::vector<Tfr> all = co_await std::move(fetching);
        if (gone(self)) {
            co_return;
        }
        std::vector<Tfr> kept;
        for (Tfr& t : all) {
            bool keep = false;
            // With a centre the circle is tested first, a missing radius counting as 0, and the
            // shape gets a second chance if the circle misses. With only a shape, that decides.
            if (t.centerLat && t.centerLon) {
                // A circle counts when its edge reaches the corridor, not only its centre.
                keep = BriefingHazards::circleTouchesCorridor({*t.centerLat, *t.centerLon}, t.radiusNm.value_or(0.0), corridor);
                if (!keep && t.geometry) {
                    keep = BriefingHazards::geometryTouchesCorridor(*t.geometry, corridor);
                }
            } else if (!t.geometry) {
                // With neither centre nor shape the restriction cannot be placed, so it is kept
                // and shown rather than silently left out. SIGMETs without geometry are treated
                // the opposite way.
                keep = true;
            } else {
                keep = BriefingHazards::geometryTouchesCorridor(*t.geometry, corridor);
            }
            if (keep) {
                kept.push_back(std::move(t));
            }
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: Filtered TFRs %1 → %2 in corridor").arg(all.size()).arg(kept.size()));
        RouteBriefingState next = state();
        next.tfrs = decltype(next.tfrs)::loaded(std::move(kept));
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: TFRs error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.tfrs = decltype(next.tfrs)::failed(QStringLiteral("Couldn't load TFRs. Pull down to retry."));
        emit(std::move(next));
    }
}

// Turns the answer into a list of location and notices, ordered by location key because QMap
// iterates in key order. Without locations no request is made and the section is loaded empty.
QCoro::Task<void> RouteBriefingBloc::fetchNotams(QStringList locations)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    try {
        BriefingNotams notams;
        if (!locations.isEmpty()) {
            auto fetching = weather->getNotamBriefing(locations);
            const QMap<QString, std::vector<Notam>> answer = co_await std::move(fetching);
            if (gone(self)) {
                co_return;
            }
            for (auto it = answer.begin(); it != answer.end(); ++it) {
                notams.append({it.key(), it.value()});
            }
        }
        RouteBriefingState next = state();
        next.notams = decltype(next.notams)::loaded(std::move(notams));
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: NOTAMs error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.notams = decltype(next.notams)::failed(QStringLiteral("Couldn't load NOTAMs. Pull down to retry."));
        emit(std::move(next));
    }
}

// Narrows the outlook to the risk areas that touch the corridor. No outlook at all is published as
// loaded without a value, which differs from an outlook whose areas all lie elsewhere.
QCoro::Task<void> RouteBriefingBloc::fetchConvective(RouteCorridor corridor)
{
    auto self = guard();
    WeatherService* weather = m_weather.get();
    try {
        auto fetching = weather->getConvectiveOutlook(1);
        std::optional<ConvectiveOutlook> outlook = co_await std::move(fetching);
        if (gone(self)) {
            co_return;
        }
        if (outlook) {
            // Starting from a copy keeps the outlook's other fields; only the risk areas are
            // rebuilt.
            ConvectiveOutlook filtered = *outlook;
            filtered.riskAreas.clear();
            for (const ConvectiveRiskArea& area : outlook->riskAreas) {
                if (!area.geometry.isEmpty() && BriefingHazards::geometryTouchesCorridor(area.geometry, corridor)) {
                    filtered.riskAreas.push_back(area);
                }
            }
            routeBriefingLog(QStringLiteral("RouteBriefingBloc: Filtered convective risk areas %1 → %2 in corridor")
                                 .arg(outlook->riskAreas.size())
                                 .arg(filtered.riskAreas.size()));
            // Has to follow the log call, which still reads the unfiltered count from outlook.
            outlook = std::move(filtered);
        }
        RouteBriefingState next = state();
        next.convective = decltype(next.convective)::loaded(std::move(outlook));
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: Convective error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.convective = decltype(next.convective)::failed(QStringLiteral("Couldn't load the convective outlook. Pull down to retry."));
        emit(std::move(next));
    }
}

// Looks up the arrival airport and its runways, then picks a METAR for it from the section already
// loaded. No weather request is made here.
QCoro::Task<void> RouteBriefingBloc::fetchArrival(QString identifier)
{
    auto self = guard();
    // The local shared_ptr keeps the data source alive across the awaits, even if the bloc goes
    // away.
    std::shared_ptr<AirportLocalDataSource> airports = m_airports;
    try {
        auto looking = airports->getAirportById(identifier);
        std::optional<AirportModel> airport = co_await std::move(looking);
        if (gone(self)) {
            co_return;
        }
        // An identifier the airport data does not know is not an error: the section is loaded
        // without a value.
        if (!airport) {
            RouteBriefingState next = state();
            next.arrival = decltype(next.arrival)::loaded(std::nullopt);
            emit(std::move(next));
            co_return;
        }
        auto reading = airports->getRunwaysForAirport(airport->id);
        QList<RunwayModel> runways = co_await std::move(reading);
        if (gone(self)) {
            co_return;
        }
        std::optional<Metar> metar;
        // If the METARs failed, the arrival is still published, just without a report. The
        // reference below points into the state, so no await or emit may come between taking it
        // and the end of the search.
        if (state().metars.status == SectionStatus::loaded) {
            const std::vector<Metar>& metars = state().metars.data;
            const QString want = identifier.toUpper();
            const QString icao = airport->icaoId.value_or(QString()).toUpper();
            const QString id = airport->id.toUpper();
            for (const Metar& m : metars) {
                const QString station = m.stationId.toUpper();
                // The station may be named by the plan's identifier, the ICAO id or the airport's
                // own id. A plan with PAO thus finds station KPAO if that is the airport's icaoId.
                // The isEmpty test stops a missing ICAO id from matching a report with a blank
                // station.
                if (station == want || (!icao.isEmpty() && station == icao) || station == id) {
                    metar = m;
                    break;
                }
            }
            if (!metar) {
                // Only a station close enough to stand for the field's wind.
                double best = std::numeric_limits<double>::infinity();
                // Picks the nearest report within kNearbyRadiusNm. If stations at 12 and 7 NM are
                // both inside the radius, the one at 7 wins whatever their order; at equal
                // distance the first stays. A distance that could not be computed is infinity,
                // which is never below best, so that station is passed over.
                for (const Metar& m : metars) {
                    const double d = routeBriefingDistanceNm(m.location, airport->location);
                    if (d <= kNearbyRadiusNm && d < best) {
                        best = d;
                        metar = m;
                    }
                }
            }
        }
        RouteBriefingState next = state();
        next.arrival = decltype(next.arrival)::loaded(ArrivalInfo{*airport, std::move(runways), std::move(metar)});
        emit(std::move(next));
    } catch (const std::exception& e) {
        if (gone(self)) {
            co_return;
        }
        routeBriefingLog(QStringLiteral("RouteBriefingBloc: Arrival error: ") + routeBriefingError(e));
        RouteBriefingState next = state();
        next.arrival = decltype(next.arrival)::failed(QStringLiteral("Couldn't load arrival info. Pull down to retry."));
        emit(std::move(next));
    }
}

} // namespace qm
