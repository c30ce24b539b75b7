#pragma once

#include <QObject>

#include <memory>

namespace qm {

class AirportBloc;
class AirspaceBloc;
class Clock;
class DatabaseHelper;
class MapScreen;
class ObstacleBloc;

// The map's own airport, airspace and obstacle holders: made with the map screen, closed with it.
// It connects the layer hooks (LoadAirspace, LoadSua, LoadObstaclesInView, ClearObstacles), hands
// the holders' lists to the map's layers, opens the airspace and obstacle sheets for taps and
// answers the long press's nearby-airport query. A child of the screen.
class MapAirportHolders : public QObject {
    Q_OBJECT
public:
    MapAirportHolders(MapScreen& map, DatabaseHelper& database, Clock& clock);
    ~MapAirportHolders() override;

    AirportBloc& airports() const { return *m_airports; }
    AirspaceBloc& airspace() const { return *m_airspace; }
    ObstacleBloc& obstacles() const { return *m_obstacles; }

private:
    void onAirspace();
    void onObstacles();

    MapScreen& m_map;
    std::unique_ptr<AirportBloc> m_airports;
    std::unique_ptr<AirspaceBloc> m_airspace;
    std::unique_ptr<ObstacleBloc> m_obstacles;
};

} // namespace qm
