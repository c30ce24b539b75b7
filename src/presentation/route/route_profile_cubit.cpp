#include "presentation/route/route_profile_cubit.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "data/terrain/terrain_service.h"
#include "domain/navigation/route_corridor.h"
#include "domain/terrain/route_profile_calculator.h"
#include "domain/terrain/route_terrain_sampler.h"

namespace qm {

RouteProfileCubit::RouteProfileCubit(TerrainService& terrain, std::shared_ptr<ObstacleLocalDataSource> obstacles, Clock& clock,
                                     QObject* parent)
    : Cubit(RouteProfileState{nullptr, true, false}, clock, parent), m_terrain(terrain), m_obstacles(std::move(obstacles))
{
}

void RouteProfileCubit::load(RouteProfileRequest request)
{
    if (isClosed()) {
        return;
    }
    const quint64 generation = ++m_generation;
    if (request.positions.size() < 2 || !request.cruiseAltitudeFt || *request.cruiseAltitudeFt < 1) {
        // Overtakes any load still running: its result no longer fits the route.
        emit(RouteProfileState{nullptr, false, false});
        return;
    }
    emit(RouteProfileState{state().profile, true, false});
    QCoro::Task<void> running = run(std::move(request), generation);
    Q_UNUSED(running);
}

QCoro::Task<void> RouteProfileCubit::run(RouteProfileRequest request, quint64 generation)
{
    auto self = guard();
    const auto current = [&] { return self && !isClosed() && m_generation == generation; };
    const int cruise = *request.cruiseAltitudeFt;
    try {
        QCoro::Task<std::shared_ptr<TerrainDataProvider>> opening = m_terrain.getProvider();
        const std::shared_ptr<TerrainDataProvider> provider = co_await std::move(opening);
        if (!current()) {
            co_return;
        }
        // 120 look-ups in the grid held in memory: cheap enough here, and the grid may only be read
        // on this thread (it can be closed here by a terrain update).
        ElevationSource elevationAt;
        if (provider) {
            elevationAt = [provider](LatLng at) { return provider->getElevationAt(at); };
        }
        const RouteTerrain terrain = RouteTerrainSampler::sample(request.positions, elevationAt, terrainSamples);

        ObstacleFilter filter;
        filter.offUiThread = true;
        // Box by box along the legs: a long route's single box would hold most of the country's
        // obstacles, nearly all of them far off the route. Each leg's box holds its whole corridor,
        // so the profile keeps exactly what it would keep from the single box.
        std::vector<LatLngBounds> boxes = RouteCorridor(request.positions, corridorHalfWidthNm).legBoxes();
        QCoro::Task<QList<Obstacle>> querying = m_obstacles->getObstaclesInBoxes(std::move(boxes), filter);
        const QList<Obstacle> obstacles = co_await std::move(querying);
        if (!current()) {
            co_return;
        }

        const ClimbDescentDistances climbDescent = RouteTerrainSampler::climbDescentDistances(
            request.aircraft ? &*request.aircraft : nullptr, cruise, terrain.totalDistanceNm, terrain.departureElevationFt,
            terrain.arrivalElevationFt);
        RouteProfileCalculator::Input input;
        input.arrivalElevationFt = terrain.arrivalElevationFt;
        input.cruiseAltitudeFt = cruise;
        input.departureElevationFt = terrain.departureElevationFt;
        input.obstacles.assign(obstacles.begin(), obstacles.end());
        input.terrainComplete = terrain.complete;
        input.terrain = terrain.samples;
        input.climbDistanceNm = climbDescent.climbNm;
        input.descentDistanceNm = climbDescent.descentNm;
        input.routePoints = std::move(request.positions);
        input.clearanceFt = clearanceFt;
        input.corridorHalfWidthNm = corridorHalfWidthNm;
        // Placing thousands of obstacles along dozens of legs is the heavy part: a worker does it.
        QCoro::Task<std::shared_ptr<const RouteProfile>> building = runInWorker([input = std::move(input)] {
            return std::make_shared<const RouteProfile>(RouteProfileCalculator::build(input));
        });
        std::shared_ptr<const RouteProfile> profile = co_await std::move(building);
        if (!current()) {
            co_return;
        }
        emit(RouteProfileState{std::move(profile), false, false});
    } catch (const std::exception& e) {
        if (!current()) {
            co_return;
        }
        AppLogger::warning(QStringLiteral("RouteProfileCubit"), QStringLiteral("profile load failed: ") + QString::fromUtf8(e.what()));
        emit(RouteProfileState{nullptr, false, true});
    }
}

} // namespace qm
