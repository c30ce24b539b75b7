#include "presentation/airport/map_airport_holders.h"

#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airport_repository_impl.h"
#include "data/aviation/database_helper.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "presentation/airport/airport_bloc.h"
#include "presentation/airspace/airspace_bloc.h"
#include "presentation/airspace/airspace_detail_sheet.h"
#include "presentation/map/map_screen.h"
#include "presentation/obstacle/obstacle_bloc.h"
#include "presentation/obstacle/obstacle_detail_sheet.h"

namespace qm {

MapAirportHolders::MapAirportHolders(MapScreen& map, DatabaseHelper& database, Clock& clock) : QObject(&map), m_map(map)
{
    m_airports = std::make_unique<AirportBloc>(
        std::make_shared<AirportRepositoryImpl>(std::make_shared<AirportLocalDataSourceImpl>(database)),
        AirportAreaLookups::over(database), clock);
    m_airspace = std::make_unique<AirspaceBloc>(AirspaceSources::over(database), clock);
    m_obstacles = std::make_unique<ObstacleBloc>(std::make_shared<ObstacleLocalDataSourceImpl>(database), clock);
    connect(m_airspace.get(), &BlocBase::stateChanged, this, &MapAirportHolders::onAirspace);
    connect(m_obstacles.get(), &BlocBase::stateChanged, this, &MapAirportHolders::onObstacles);

    AirspaceBloc* airspace = m_airspace.get();
    ObstacleBloc* obstacles = m_obstacles.get();
    AirportBloc* airports = m_airports.get();
    map.connectLayers([airspace, obstacles](MapLayerConnections& layers) {
        layers.loadAirspace = [airspace] { airspace->add(LoadAirspace{}); };
        layers.loadSua = [airspace] { airspace->add(LoadSua{}); };
        layers.loadObstaclesInView = [obstacles](double south, double west, double north, double east, double zoom) {
            obstacles->add(LoadObstaclesInView{south, west, north, east, zoom});
        };
        layers.clearObstacles = [obstacles] { obstacles->add(ClearObstacles{}); };
    });
    map.connectSheets([airports](MapSheetConnections& sheets) {
        sheets.showAirspaceDetail = [](QWidget* context, const Airspace& airspace) { AirspaceDetailSheet::open(context, airspace); };
        sheets.showObstacleDetail = [](QWidget* context, const Obstacle& obstacle, std::optional<double> ownAltitudeFt, bool reliable) {
            ObstacleDetailSheet::open(context, obstacle, ownAltitudeFt, reliable);
        };
        sheets.loadNearbyAirports = [airports](double lat, double lng, double radiusNm) {
            airports->add(LoadNearbyAirports{lat, lng, radiusNm});
        };
        sheets.nearbyAirports = [airports] {
            const AirportState& state = airports->state();
            MapNearbyAirports nearby;
            nearby.airports.assign(state.nearbyAirports.begin(), state.nearbyAirports.end());
            nearby.loading = state.nearbyLoading;
            nearby.atcFrequencies.assign(state.nearbyAtcFrequencies.begin(), state.nearbyAtcFrequencies.end());
            nearby.artccId = state.artccId;
            nearby.artccName = state.artccName;
            nearby.traconId = state.traconId;
            nearby.traconName = state.traconName;
            nearby.traconLookupComplete = state.traconLookupComplete;
            return nearby;
        };
        // The add-waypoint sheet fills its airports and frequencies in as the lookup answers.
        sheets.watchNearbyAirports = [airports](QObject* receiver, std::function<void()> changed) {
            QObject::connect(airports, &BlocBase::stateChanged, receiver, [changed = std::move(changed)] { changed(); });
        };
    });
}

MapAirportHolders::~MapAirportHolders()
{
    // Their last states must not reach a map that is going.
    for (BlocBase* holder : {static_cast<BlocBase*>(m_airports.get()), static_cast<BlocBase*>(m_airspace.get()),
                             static_cast<BlocBase*>(m_obstacles.get())}) {
        disconnect(holder, nullptr, this, nullptr);
        holder->close();
    }
}

void MapAirportHolders::onAirspace()
{
    const AirspaceState& state = m_airspace->state();
    auto airspaces = std::make_shared<const std::vector<Airspace>>(state.airspaces);
    auto sua = std::make_shared<const std::vector<Airspace>>(state.suaAirspaces);
    // The shape caches key on the list's identity: a new list only when it changed.
    m_map.updateInputs([&](MapLayerInputs& inputs) {
        if (!inputs.airspaces || *inputs.airspaces != *airspaces) {
            inputs.airspaces = std::move(airspaces);
        }
        if (!inputs.suaAirspaces || *inputs.suaAirspaces != *sua) {
            inputs.suaAirspaces = std::move(sua);
        }
    });
}

void MapAirportHolders::onObstacles()
{
    const ObstacleState& state = m_obstacles->state();
    m_map.updateInputs([&](MapLayerInputs& inputs) {
        if (!inputs.obstacles || *inputs.obstacles != state.obstacles) {
            inputs.obstacles = std::make_shared<const std::vector<Obstacle>>(state.obstacles);
        }
    });
}

} // namespace qm
