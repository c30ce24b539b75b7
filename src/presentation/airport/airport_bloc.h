#pragma once

#include "core/bloc/bloc.h"
#include "data/aviation/airspace_local_data_source.h"
#include "presentation/airport/airport_event.h"
#include "presentation/airport/airport_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class AirportRepository;
class DatabaseHelper;

// The lookups of a point that go past the airport repository: the ARTCC and the TRACON that
// contain it and the center frequencies for it. Each may throw; the holder reads an error as
// "nothing found".
struct AirportAreaLookups {
    std::function<QCoro::Task<std::optional<AirspaceFacility>>(LatLng)> artccAt;
    std::function<QCoro::Task<std::optional<AirspaceFacility>>(LatLng)> traconAt;
    std::function<QCoro::Task<QList<NearbyAtcFrequency>>(LatLng)> centerFrequencies;

    // Each call builds a fresh data source over the aviation database, so a database swapped by a
    // download is read at the next call.
    static AirportAreaLookups over(DatabaseHelper& helper);
};

// The airport holder behind the airport information screen and the map's nearby-airport lookup:
// text search, one selected airport with its runways and frequencies, the airport count, and for
// a point the nearby airports (the 20 best ranked of the 40 nearest), the nearby approach,
// departure and center frequencies and the ARTCC and TRACON. It only reads the aviation
// database. Every owner makes its own and closes it with itself.
//
// Every state is built from the state current when it is emitted, so what other events changed
// meanwhile survives. A search answer for an older query, and the airport of an older selection,
// are dropped: typing "KSEA" never ends showing the results for "KS", and a quick second choice
// is never replaced by the first one answering late.
class AirportBloc : public Bloc<AirportEvent, AirportState> {
public:
    static constexpr double kNearbyRadiusNm = 25.0;
    static constexpr int kNearbyFetchLimit = 40;
    static constexpr int kNearbyKeep = 20;

    AirportBloc(std::shared_ptr<AirportRepository> repository, AirportAreaLookups lookups, Clock& clock,
                QObject* parent = nullptr);
    ~AirportBloc() override;

private:
    QCoro::Task<> onSearch(SearchAirports event);
    QCoro::Task<> onSelect(SelectAirport event);
    void onClearSelected();
    void onClearSearch();
    QCoro::Task<> onLoadCount();
    QCoro::Task<> onLoadNearby(LoadNearbyAirports event);
    void onClearNearby();

    QCoro::Task<std::optional<AirspaceFacility>> lookupArtcc(LatLng centre);
    QCoro::Task<std::optional<AirspaceFacility>> lookupTracon(LatLng centre);
    QCoro::Task<QList<NearbyAtcFrequency>> centerFrequencies(LatLng centre);

    std::shared_ptr<AirportRepository> m_repository;
    AirportAreaLookups m_lookups;
    quint64 m_searchSerial = 0;
    quint64 m_selectSerial = 0;
    quint64 m_nearbySerial = 0;
};

} // namespace qm
