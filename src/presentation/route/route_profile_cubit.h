#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/lat_lng.h"
#include "domain/aircraft/aircraft.h"
#include "domain/terrain/route_profile.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ObstacleLocalDataSource;
class TerrainService;

// What the profile view shows: nothing to show (cleared), a load under way (the last profile
// kept until the next one arrives), a profile, or the failure of the last load.
struct RouteProfileState {
    // Shared so that a painter can tell a new profile from the one it holds by its address.
    std::shared_ptr<const RouteProfile> profile;
    bool loading = false;
    bool error = false;

    bool operator==(const RouteProfileState& other) const
    {
        return profile == other.profile && loading == other.loading && error == other.error;
    }
};

// One profile to build: the route's positions in order, the cruise altitude and the aircraft whose
// climb and descent figures shape the planned line.
struct RouteProfileRequest {
    std::vector<LatLng> positions;
    std::optional<int> cruiseAltitudeFt;
    std::optional<Aircraft> aircraft;
};

// The route profile's holder: samples the terrain grid along the route (120 points), queries the
// obstacles of each leg's corridor box on a worker, and builds the profile on a worker
// (clearance 1000 ft, corridor 4 NM each side). Only the newest load's result is published: a
// load overtaken by a later one (or by a route too short to profile) drops what it found.
class RouteProfileCubit : public Cubit<RouteProfileState> {
    Q_OBJECT
public:
    static constexpr int clearanceFt = 1000;
    static constexpr double corridorHalfWidthNm = 4.0;
    static constexpr int terrainSamples = 120;

    RouteProfileCubit(TerrainService& terrain, std::shared_ptr<ObstacleLocalDataSource> obstacles, Clock& clock, QObject* parent = nullptr);

    // Starts a load; fewer than two positions or no cruise altitude (or one below 1 ft) clears.
    void load(RouteProfileRequest request);
    // The number of loads started so far (each overtakes the ones before it).
    quint64 loadsStarted() const { return m_generation; }

private:
    QCoro::Task<void> run(RouteProfileRequest request, quint64 generation);

    TerrainService& m_terrain;
    std::shared_ptr<ObstacleLocalDataSource> m_obstacles;
    quint64 m_generation = 0;
};

} // namespace qm
