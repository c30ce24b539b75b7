/*
 * Turns airport events into states: handlers await the repository or the area lookups and emit the
 * current state with some fields changed. Search, selection and nearby loading each have a serial,
 * raised by a new request and by the matching clear event; a handler that finds its own copy
 * outdated after a wait stops. The object can be closed or destroyed during a wait, so handlers
 * test their guard before touching members again. A nearby load answers in two steps: airports and
 * frequencies first, then ARTCC, TRACON and center frequencies.
 */
#include "presentation/airport/airport_bloc.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "domain/aviation/airport_repository.h"
#include "domain/navigation/nearest_ranking.h"

#include <exception>
#include <vector>

namespace qm {
namespace {

const QString kAirportBlocLog = QStringLiteral("AirportBloc");

} // namespace

// Free coroutines: their arguments live in the coroutine frame, not in a lambda's captures.
QCoro::Task<std::optional<AirspaceFacility>> artccOver(DatabaseHelper* database, LatLng point)
{
    // The source is a local of the coroutine frame and so lives until the awaited lookup is done;
    // a plain function returning the task would destroy it too early.
    AirspaceLocalDataSource source(*database);
    auto lookup = source.getArtccAtPoint(point);
    co_return co_await std::move(lookup);
}

QCoro::Task<std::optional<AirspaceFacility>> traconOver(DatabaseHelper* database, LatLng point)
{
    AirspaceLocalDataSource source(*database);
    auto lookup = source.getTraconAtPoint(point);
    co_return co_await std::move(lookup);
}

QCoro::Task<QList<NearbyAtcFrequency>> centerFrequenciesOver(DatabaseHelper* database, LatLng point)
{
    AirportLocalDataSourceImpl source(*database);
    auto lookup = source.getCenterFrequenciesNearby(point);
    co_return co_await std::move(lookup);
}

AirportAreaLookups AirportAreaLookups::over(DatabaseHelper& helper)
{
    // The lambdas copy this pointer, so the helper must outlive the lookups and the tasks they
    // start.
    DatabaseHelper* database = &helper;
    AirportAreaLookups lookups;
    lookups.artccAt = [database](LatLng point) { return artccOver(database, point); };
    lookups.traconAt = [database](LatLng point) { return traconOver(database, point); };
    lookups.centerFrequencies = [database](LatLng point) { return centerFrequenciesOver(database, point); };
    return lookups;
}

AirportBloc::AirportBloc(std::shared_ptr<AirportRepository> repository, AirportAreaLookups lookups, Clock& clock, QObject* parent)
    : Bloc(AirportState{}, clock, parent), m_repository(std::move(repository)), m_lookups(std::move(lookups))
{
    // Events are moved into by-value parameters of the member coroutines, which keeps them valid
    // while a handler is suspended.
    on<SearchAirports>([this](SearchAirports e) { return onSearch(std::move(e)); });
    on<SelectAirport>([this](SelectAirport e) { return onSelect(std::move(e)); });
    on<ClearSelectedAirport>([this](ClearSelectedAirport) { onClearSelected(); });
    on<ClearSearch>([this](ClearSearch) { onClearSearch(); });
    on<LoadAirportCount>([this](LoadAirportCount) { return onLoadCount(); });
    on<LoadNearbyAirports>([this](LoadNearbyAirports e) { return onLoadNearby(e); });
    on<ClearNearbyAirports>([this](ClearNearbyAirports) { onClearNearby(); });
}

AirportBloc::~AirportBloc() = default;

QCoro::Task<> AirportBloc::onSearch(SearchAirports event)
{
    auto self = guard();
    const QString query = event.query.trimmed();
    // Raised before the empty check, so clearing the field also outdates a search still running.
    const quint64 serial = ++m_searchSerial;
    if (query.isEmpty()) {
        emit(state().copyWith({.status = AirportStatus::initial, .searchResults = QList<Airport>{}, .searchQuery = QString()}));
        co_return;
    }
    emit(state().copyWith({.status = AirportStatus::loading, .searchQuery = query}));
    auto searching = m_repository->searchAirports(query);
    Result<QList<Airport>> result = co_await std::move(searching);
    // The guard comes first in the condition: once the object is gone, isClosed() must not be
    // called on it.
    if (!self || isClosed()) {
        co_return;
    }
    // The pilot typed on (or cleared the field) meanwhile: this answer belongs to an older query.
    if (serial != m_searchSerial) {
        co_return;
    }
    if (result) {
        emit(state().copyWith({.status = AirportStatus::success, .searchResults = std::move(result).value(), .clearError = true}));
    } else {
        // The list is emptied so that results of an earlier query do not stand beside this query's
        // error.
        emit(state().copyWith(
            {.status = AirportStatus::failure, .searchResults = QList<Airport>{}, .errorMessage = result.failure().message()}));
    }
}

QCoro::Task<> AirportBloc::onSelect(SelectAirport event)
{
    auto self = guard();
    // The queries run one after another because runways and frequencies need the id of the airport
    // found first. Every wait may let a newer selection in, so the full check follows each one,
    // and the airport and its lists are emitted together at the end.
    const quint64 serial = ++m_selectSerial;
    emit(state().copyWith({.status = AirportStatus::loading}));
    auto finding = m_repository->getAirportById(event.airportId);
    Result<Airport> found = co_await std::move(finding);
    if (!self || isClosed() || serial != m_selectSerial) {
        co_return;
    }
    if (!found) {
        emit(state().copyWith({.status = AirportStatus::failure, .errorMessage = found.failure().message()}));
        co_return;
    }
    const Airport airport = found.value();
    // Runways and frequencies are stored under the airport's own id, whichever id found it.
    auto runwayQuery = m_repository->getRunwaysForAirport(airport.id);
    Result<QList<Runway>> runways = co_await std::move(runwayQuery);
    if (!self || isClosed() || serial != m_selectSerial) {
        co_return;
    }
    auto frequencyQuery = m_repository->getFrequenciesForAirport(airport.id);
    Result<QList<Frequency>> frequencies = co_await std::move(frequencyQuery);
    if (!self || isClosed() || serial != m_selectSerial) {
        co_return;
    }
    // A failed runway or frequency query counts as an empty list; the airport alone is enough for
    // success.
    emit(state().copyWith({.status = AirportStatus::success,
                           .selectedAirport = airport,
                           .runways = runways.valueOr({}),
                           .frequencies = frequencies.valueOr({}),
                           .clearError = true}));
}

void AirportBloc::onClearSelected()
{
    // A selection still loading must not bring the airport back.
    ++m_selectSerial;
    emit(state().copyWith({.runways = QList<Runway>{}, .frequencies = QList<Frequency>{}, .clearSelectedAirport = true}));
}

void AirportBloc::onClearSearch()
{
    ++m_searchSerial;
    emit(state().copyWith({.status = AirportStatus::initial, .searchResults = QList<Airport>{}, .searchQuery = QString()}));
}

QCoro::Task<> AirportBloc::onLoadCount()
{
    // There is no serial here, because overlapping loads ask the same question. A failed count is
    // shown as 0, without an error message.
    auto self = guard();
    auto counting = m_repository->getAirportCount();
    Result<int> count = co_await std::move(counting);
    if (!self || isClosed()) {
        co_return;
    }
    emit(state().copyWith({.airportCount = count.valueOr(0)}));
}

QCoro::Task<> AirportBloc::onLoadNearby(LoadNearbyAirports event)
{
    auto self = guard();
    const quint64 serial = ++m_nearbySerial;
    const LatLng centre{event.latitude, event.longitude};
    // The facility data is cleared at once, so the previous point's ARTCC does not stand beside
    // the new centre.
    emit(state().copyWith({.nearbySearchCenter = centre, .nearbyLoading = true, .clearArtcc = true}));

    // Both queries run together; the airports are awaited first.
    auto airportQuery = m_repository->getAirportsNearby(centre, kNearbyRadiusNm, kNearbyFetchLimit);
    auto frequencyQuery = m_repository->getAtcFrequenciesNearby(centre, kNearbyRadiusNm);
    Result<QList<Airport>> airports = co_await std::move(airportQuery);
    Result<QList<NearbyAtcFrequency>> frequencies = co_await std::move(frequencyQuery);
    if (!self || isClosed() || serial != m_nearbySerial) {
        co_return;
    }
    // When the airports fail, the frequencies are dropped too, even if their own query succeeded.
    // The area lookups below still run and can add center frequencies to the emptied list.
    if (!airports) {
        emit(state().copyWith({.errorMessage = airports.failure().message(),
                               .nearbyAirports = QList<Airport>{},
                               .nearbyLoading = false,
                               .nearbyAtcFrequencies = QList<NearbyAtcFrequency>{}}));
    } else {
        std::vector<Airport> ranked = NearestRanking::rankNearbyAirports(
            std::vector<Airport>(airports.value().begin(), airports.value().end()), centre);
        // The cut has to follow the ranking, or a better ranked airport late in the fetched list
        // could be lost. Of 40 airports the first 20 remain; 12 stay 12.
        if (ranked.size() > static_cast<std::size_t>(kNearbyKeep)) {
            ranked.resize(kNearbyKeep);
        }
        emit(state().copyWith({.nearbyAirports = QList<Airport>(ranked.begin(), ranked.end()),
                               .nearbyLoading = false,
                               .nearbyAtcFrequencies = frequencies.valueOr({}),
                               .clearError = true}));
    }

    // Both facility lookups are started before either is awaited. The airports are already out
    // with nearbyLoading false, so a slow lookup does not hold them back.
    auto artccLookup = lookupArtcc(centre);
    auto traconLookup = lookupTracon(centre);
    const std::optional<AirspaceFacility> artcc = co_await std::move(artccLookup);
    const std::optional<AirspaceFacility> tracon = co_await std::move(traconLookup);
    if (!self || isClosed() || serial != m_nearbySerial) {
        co_return;
    }
    auto centerLookup = centerFrequencies(centre);
    const QList<NearbyAtcFrequency> centers = co_await std::move(centerLookup);
    if (!self || isClosed() || serial != m_nearbySerial) {
        co_return;
    }
    AirportState::Changes changes;
    if (artcc) {
        changes.artccId = artcc->id;
        changes.artccName = artcc->name;
    }
    if (tracon) {
        changes.traconId = tracon->id;
        changes.traconName = tracon->name;
    }
    // Set even when nothing was found, which separates "no TRACON here" from "not looked up yet".
    changes.traconLookupComplete = true;
    if (!centers.isEmpty()) {
        // Extends the list emitted above: 3 frequencies there and 2 centers give 5. The serial
        // check just before ensures that list belongs to this same point.
        changes.nearbyAtcFrequencies = state().nearbyAtcFrequencies + centers;
    }
    emit(state().copyWith(std::move(changes)));
}

void AirportBloc::onClearNearby()
{
    ++m_nearbySerial;
    // A load outdated by the new serial stops without emitting, so nearbyLoading has to be reset
    // here.
    emit(state().copyWith({.nearbyLoading = false, .clearNearbySearch = true}));
}

QCoro::Task<std::optional<AirspaceFacility>> AirportBloc::lookupArtcc(LatLng centre)
{
    std::optional<AirspaceFacility> found;
    // An empty function means that the lookup is not offered; returning before the try keeps this
    // out of the failure log.
    if (!m_lookups.artccAt) {
        co_return found;
    }
    // Creating and awaiting the task both stand inside the try, so a throw from either ends as
    // "nothing found" and onLoadNearby() carries on. No member is touched after the wait, because
    // the bloc may be gone by then and the caller tests its guard only later.
    try {
        auto lookup = m_lookups.artccAt(centre);
        found = co_await std::move(lookup);
    } catch (...) {
        AppLogger::debug(kAirportBlocLog, QStringLiteral("ARTCC lookup failed: ") + errorMessage(std::current_exception()));
        found.reset();
    }
    co_return found;
}

QCoro::Task<std::optional<AirspaceFacility>> AirportBloc::lookupTracon(LatLng centre)
{
    std::optional<AirspaceFacility> found;
    if (!m_lookups.traconAt) {
        co_return found;
    }
    // Errors stop here as in lookupArtcc(), so a failing TRACON lookup does not cost the ARTCC
    // already found.
    try {
        auto lookup = m_lookups.traconAt(centre);
        found = co_await std::move(lookup);
    } catch (...) {
        AppLogger::debug(kAirportBlocLog, QStringLiteral("TRACON lookup failed: ") + errorMessage(std::current_exception()));
        found.reset();
    }
    co_return found;
}

// Works like the facility lookups, with an empty list for "nothing found"; the caller then leaves
// the frequencies in the state as they are.
QCoro::Task<QList<NearbyAtcFrequency>> AirportBloc::centerFrequencies(LatLng centre)
{
    QList<NearbyAtcFrequency> found;
    if (!m_lookups.centerFrequencies) {
        co_return found;
    }
    try {
        auto lookup = m_lookups.centerFrequencies(centre);
        found = co_await std::move(lookup);
    } catch (...) {
        AppLogger::debug(kAirportBlocLog,
                         QStringLiteral("Center frequency lookup failed: ") + errorMessage(std::current_exception()));
        found.clear();
    }
    co_return found;
}

} // namespace qm
