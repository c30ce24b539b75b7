#include "data/flight_plan/waypoint_search_service.h"

#include <QHash>

#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/navaid_local_data_source.h"
#include "domain/common/geodesy.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace qm {
namespace {

const QString kWaypointSearchLog = QStringLiteral("WaypointSearchService");

// Ellipsoidal distance, or none where Vincenty does not settle (nearly antipodal points): a hit
// then simply shows no distance rather than failing the whole search.
template <typename Distance>
std::optional<double> waypointSearchDistance(std::optional<LatLng> reference, Distance&& distance)
{
    if (!reference) {
        return std::nullopt;
    }
    try {
        return distance(*reference);
    } catch (const GeodesyError&) {
        return std::nullopt;
    }
}

WaypointSearchResult airportHit(const Airport& airport, std::optional<LatLng> reference)
{
    const QString identifier = airport.icaoId && !airport.icaoId->isEmpty() ? *airport.icaoId : airport.id;
    return WaypointSearchResult::forAirport(identifier, airport.name, airport,
                                            waypointSearchDistance(reference, [&](LatLng p) { return airport.distanceFrom(p); }));
}

WaypointSearchResult navaidHit(const Navaid& navaid, std::optional<LatLng> reference)
{
    return WaypointSearchResult::forNavaid(navaid.id, navaid.name, navaid,
                                           waypointSearchDistance(reference, [&](LatLng p) { return Geodesy::distanceNm(navaid.location, p); }));
}

WaypointSearchResult fixHit(const Fix& fix, std::optional<LatLng> reference)
{
    const QString name = fix.name.isEmpty() ? fix.id : fix.name;
    return WaypointSearchResult::forFix(fix.id, name, fix,
                                        waypointSearchDistance(reference, [&](LatLng p) { return Geodesy::distanceNm(fix.location, p); }));
}

WaypointSearchResult userHit(const UserWaypoint& waypoint, std::optional<LatLng> reference)
{
    const QString name = waypoint.note && !waypoint.note->isEmpty() ? *waypoint.note : QStringLiteral("Your waypoint");
    return WaypointSearchResult::withoutRecord(
        waypoint.name, name, waypoint.location(), WaypointSearchResultType::user,
        waypointSearchDistance(reference, [&](LatLng p) { return Geodesy::distanceNm(waypoint.location(), p); }));
}

// Awaits a started query, keeping its failure for later, so that all three queries of a search
// have ended before the first failure is passed on.
template <typename T>
QCoro::Task<T> awaitKeepingError(QCoro::Task<T>& task, std::exception_ptr& error)
{
    try {
        T value = co_await task;
        co_return value;
    } catch (...) {
        if (!error) {
            error = std::current_exception();
        }
    }
    co_return T{};
}

// Rank of a hit against the query: 0 exact identifier, 1 identifier prefix, 2 the rest.
int waypointMatchRank(const WaypointSearchResult& result, const QString& query)
{
    const QString identifier = result.identifier().toUpper();
    if (identifier == query) {
        return 0;
    }
    return identifier.startsWith(query) ? 1 : 2;
}

} // namespace

WaypointSearchSources WaypointSearchSources::over(DatabaseHelper& helper)
{
    return {std::make_shared<AirportLocalDataSourceImpl>(helper), std::make_shared<NavaidLocalDataSourceImpl>(helper),
            std::make_shared<FixLocalDataSourceImpl>(helper)};
}

WaypointSearchService::WaypointSearchService(WaypointSearchSources sources, std::optional<UserWaypointsRepository> userWaypoints)
    : m_sources(std::move(sources)), m_userWaypoints(std::move(userWaypoints))
{
}

std::shared_ptr<WaypointSearchService> WaypointSearchService::over(DatabaseHelper& helper, UserWaypointsRepository userWaypoints)
{
    return std::make_shared<WaypointSearchService>(WaypointSearchSources::over(helper), std::move(userWaypoints));
}

std::optional<LatLng> WaypointSearchService::parseCoordinate(const QString& text)
{
    static const QRegularExpression hemisphereForm(QStringLiteral("^([NS])(\\d{2,4})\\.?(\\d{0,2})([EW])(\\d{2,5})\\.?(\\d{0,2})$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression decimalForm(QStringLiteral("^(-?\\d+\\.?\\d*)[/,](-?\\d+\\.?\\d*)$"));
    const auto inRange = [](double lat, double lon) { return lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0; };

    const QRegularExpressionMatch hemisphere = hemisphereForm.match(text);
    if (hemisphere.hasMatch()) {
        const double latMinutes = hemisphere.captured(3).isEmpty() ? 0.0 : hemisphere.captured(3).toDouble();
        const double lonMinutes = hemisphere.captured(6).isEmpty() ? 0.0 : hemisphere.captured(6).toDouble();
        // Minutes of 60 or more are a typing slip ("N37.75" meant as decimal degrees would land
        // 30 NM away), not a position.
        if (latMinutes < 60.0 && lonMinutes < 60.0) {
            double lat = hemisphere.captured(2).toDouble() + latMinutes / 60.0;
            double lon = hemisphere.captured(5).toDouble() + lonMinutes / 60.0;
            if (hemisphere.captured(1).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) {
                lat = -lat;
            }
            if (hemisphere.captured(4).compare(QLatin1String("W"), Qt::CaseInsensitive) == 0) {
                lon = -lon;
            }
            if (inRange(lat, lon)) {
                return LatLng{lat, lon};
            }
        }
    }

    const QRegularExpressionMatch decimal = decimalForm.match(text);
    if (decimal.hasMatch()) {
        bool latOk = false;
        bool lonOk = false;
        const double lat = decimal.captured(1).toDouble(&latOk);
        const double lon = decimal.captured(2).toDouble(&lonOk);
        if (latOk && lonOk && inRange(lat, lon)) {
            return LatLng{lat, lon};
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<WaypointSearchResult>> WaypointSearchService::resolveIdentifier(QString text)
{
    auto resolving = resolveIdentifiers({std::move(text)});
    const QList<std::optional<WaypointSearchResult>> answers = co_await std::move(resolving);
    std::optional<WaypointSearchResult> found = answers.value(0);
    co_return found;
}

QCoro::Task<std::optional<WaypointSearchResult>> WaypointSearchService::resolveInDatabase(QString wanted)
{
    std::optional<WaypointSearchResult> found;
    auto airportQuery = m_sources.airports->getAirportById(wanted);
    if (const std::optional<AirportModel> airport = co_await std::move(airportQuery)) {
        found = airportHit(*airport, std::nullopt);
        co_return found;
    }
    auto navaidQuery = m_sources.navaids->getNavaidById(wanted);
    if (const std::optional<NavaidModel> navaid = co_await std::move(navaidQuery)) {
        found = navaidHit(*navaid, std::nullopt);
        co_return found;
    }
    auto fixQuery = m_sources.fixes->getFixById(wanted);
    if (const std::optional<FixModel> fix = co_await std::move(fixQuery)) {
        found = fixHit(*fix, std::nullopt);
    }
    co_return found;
}

QCoro::Task<QList<std::optional<WaypointSearchResult>>> WaypointSearchService::resolveIdentifiers(QStringList texts)
{
    QList<std::optional<WaypointSearchResult>> answers;
    // The newest of a name wins, as resolveIdentifier's lookup by name decides.
    QHash<QString, UserWaypoint> byName;
    if (m_userWaypoints) {
        auto listing = m_userWaypoints->list();
        const Result<std::vector<UserWaypoint>> all = co_await std::move(listing);
        if (!all.isFailure()) {
            for (const UserWaypoint& waypoint : all.value()) {
                const auto it = byName.constFind(waypoint.name);
                if (it == byName.constEnd() || waypoint.updatedAt > it->updatedAt) {
                    byName.insert(waypoint.name, waypoint);
                }
            }
        }
    }
    for (const QString& text : texts) {
        std::optional<WaypointSearchResult> found;
        const QString wanted = text.trimmed().toUpper();
        if (wanted.isEmpty()) {
            answers.append(found);
            continue;
        }
        if (const std::optional<LatLng> position = parseCoordinate(wanted)) {
            found = WaypointSearchResult::withoutRecord(wanted, wanted, *position, WaypointSearchResultType::coordinate);
        } else if (const auto user = byName.constFind(UserWaypoint::normalizeName(wanted)); user != byName.constEnd()) {
            found = userHit(*user, std::nullopt);
        } else {
            auto inDatabase = resolveInDatabase(wanted);
            found = co_await std::move(inDatabase);
        }
        answers.append(found);
    }
    co_return answers;
}

QCoro::Task<QList<WaypointSearchResult>> WaypointSearchService::searchUserWaypoints(QString query, std::optional<LatLng> nearLocation)
{
    QList<WaypointSearchResult> results;
    if (!m_userWaypoints) {
        co_return results;
    }
    auto listing = m_userWaypoints->list();
    const Result<std::vector<UserWaypoint>> all = co_await std::move(listing);
    if (all.isFailure()) {
        co_return results;
    }
    for (const UserWaypoint& waypoint : all.value()) {
        if (waypoint.name.contains(query) || (waypoint.note && waypoint.note->toUpper().contains(query))) {
            results.append(userHit(waypoint, nearLocation));
        }
    }
    co_return results;
}

QCoro::Task<QList<WaypointSearchResult>> WaypointSearchService::searchWaypoints(QString query, std::optional<LatLng> nearLocation)
{
    QList<WaypointSearchResult> results;
    if (query.isEmpty()) {
        co_return results;
    }
    const QString wanted = query.trimmed().toUpper();
    auto users = searchUserWaypoints(wanted, nearLocation);
    results = co_await std::move(users);
    AppLogger::debug(kWaypointSearchLog, QStringLiteral("Searching for \"%1\"").arg(wanted));

    // The three queries start together; each is awaited to its end before a failure is passed on.
    auto airportQuery = m_sources.airports->searchAirports(wanted);
    auto navaidQuery = m_sources.navaids->searchNavaids(wanted);
    auto fixQuery = m_sources.fixes->searchFixes(wanted);
    std::exception_ptr error;
    auto airportWait = awaitKeepingError(airportQuery, error);
    const QList<AirportModel> airports = co_await std::move(airportWait);
    auto navaidWait = awaitKeepingError(navaidQuery, error);
    const QList<NavaidModel> navaids = co_await std::move(navaidWait);
    auto fixWait = awaitKeepingError(fixQuery, error);
    const QList<FixModel> fixes = co_await std::move(fixWait);
    if (error) {
        std::rethrow_exception(error);
    }
    AppLogger::debug(kWaypointSearchLog, QStringLiteral("Got %1 airports, %2 navaids, %3 fixes")
                                             .arg(airports.size())
                                             .arg(navaids.size())
                                             .arg(fixes.size()));

    results.reserve(results.size() + airports.size() + navaids.size() + fixes.size());
    for (const AirportModel& airport : airports) {
        results.append(airportHit(airport, nearLocation));
    }
    for (const NavaidModel& navaid : navaids) {
        results.append(navaidHit(navaid, nearLocation));
    }
    for (const FixModel& fix : fixes) {
        results.append(fixHit(fix, nearLocation));
    }
    rank(results, wanted);
    if (results.size() > kMaxSearchResults) {
        results.erase(results.begin() + kMaxSearchResults, results.end());
    }
    co_return results;
}

void WaypointSearchService::rank(QList<WaypointSearchResult>& results, const QString& query)
{
    // Exact, then prefix, then the rest; inside a group the nearer first (a hit without a
    // distance after those with one), then identifiers by code unit. Missing distances sort as
    // infinitely far so that the order stays a strict weak order whatever the mix.
    struct Keyed {
        int match;
        double distance;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(static_cast<std::size_t>(results.size()));
    for (qsizetype i = 0; i < results.size(); ++i) {
        const WaypointSearchResult& r = results[i];
        keys.push_back({waypointMatchRank(r, query), r.distanceNm().value_or(std::numeric_limits<double>::infinity()), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [&results](const Keyed& a, const Keyed& b) {
        if (a.match != b.match) {
            return a.match < b.match;
        }
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        if (std::isinf(a.distance)) {
            return QString::compare(results[a.index].identifier(), results[b.index].identifier(), Qt::CaseSensitive) < 0;
        }
        return false;
    });
    QList<WaypointSearchResult> ordered;
    ordered.reserve(results.size());
    for (const Keyed& key : keys) {
        ordered.append(results[key.index]);
    }
    results = std::move(ordered);
}

QCoro::Task<QList<WaypointSearchResult>> WaypointSearchService::getWaypointsNearby(LatLng centre, int limit)
{
    auto airportQuery = m_sources.airports->getAirportsNearby(centre, kNearbyRadiusNm, limit);
    auto navaidQuery = m_sources.navaids->getNavaidsNearby(centre, limit, kNearbyRadiusNm);
    auto fixQuery = m_sources.fixes->getFixesNearby(centre, limit, kNearbyRadiusNm);
    std::exception_ptr error;
    auto airportWait = awaitKeepingError(airportQuery, error);
    const QList<AirportModel> airports = co_await std::move(airportWait);
    auto navaidWait = awaitKeepingError(navaidQuery, error);
    const QList<NavaidModel> navaids = co_await std::move(navaidWait);
    auto fixWait = awaitKeepingError(fixQuery, error);
    const QList<FixModel> fixes = co_await std::move(fixWait);
    if (error) {
        std::rethrow_exception(error);
    }

    QList<WaypointSearchResult> results;
    results.reserve(airports.size() + navaids.size() + fixes.size());
    for (const AirportModel& airport : airports) {
        results.append(airportHit(airport, centre));
    }
    for (const NavaidModel& navaid : navaids) {
        results.append(navaidHit(navaid, centre));
    }
    for (const FixModel& fix : fixes) {
        results.append(fixHit(fix, centre));
    }
    std::stable_sort(results.begin(), results.end(), [](const WaypointSearchResult& a, const WaypointSearchResult& b) {
        return a.distanceNm().value_or(std::numeric_limits<double>::infinity()) <
               b.distanceNm().value_or(std::numeric_limits<double>::infinity());
    });
    if (results.size() > std::max(0, limit)) {
        results.erase(results.begin() + std::max(0, limit), results.end());
    }
    co_return results;
}

} // namespace qm
