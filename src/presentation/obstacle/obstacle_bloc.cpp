/*
 * Loads the obstacles of the visible map area and publishes them as states. Each load or clear
 * takes a new serial, and after its wait a load publishes only if its serial is still the latest,
 * so a slow answer cannot overwrite a newer area.
 */
#include "presentation/obstacle/obstacle_bloc.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/aviation/obstacle_local_data_source.h"

#include <exception>

namespace qm {
ObstacleBloc::ObstacleBloc(std::shared_ptr<ObstacleLocalDataSource> source, Clock& clock, QObject* parent)
    : Bloc(ObstacleState{}, clock, parent), m_source(std::move(source))
{
    on<LoadObstaclesInView>([this](LoadObstaclesInView e) { return onLoad(e); });
    on<ClearObstacles>([this](ClearObstacles) {
        // Makes a load still waiting stale, so it cannot refill the cleared layer.
        ++m_serial;
        emit(ObstacleState{});
    });
}

ObstacleBloc::~ObstacleBloc() = default;

QCoro::Task<> ObstacleBloc::onLoad(LoadObstaclesInView event)
{
    auto self = guard();
    const quint64 serial = ++m_serial;
    if (event.zoom < kMinZoom) {
        // An untouched initial state is left as it is, so zooming about far out emits nothing.
        if (!state().obstacles.empty() || state().status != ObstacleStatus::initial) {
            emit(ObstacleState{ObstacleStatus::loaded, {}, false});
        }
        co_return;
    }
    // Copied from the current state, so the old obstacles stay while new ones load.
    ObstacleState loading = state();
    loading.status = ObstacleStatus::loading;
    emit(std::move(loading));

    QList<Obstacle> found;
    bool unavailable = false;
    std::exception_ptr failure;
    try {
        // Named locals: the query takes the box by reference and may read it after a wait.
        const LatLngBounds box{.south = event.south, .west = event.west, .north = event.north, .east = event.east};
        const ObstacleFilter filter{.limit = kMaxObstacles, .minAglHeightFt = kMinAglFt, .tallestFirst = true};
        auto query = m_source->getObstaclesInBounds(box, filter);
        found = co_await std::move(query);
    } catch (const ObstacleDataUnavailableException&) {
        unavailable = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, since isClosed needs a living object.
    if (!self || isClosed()) {
        co_return;
    }
    if (serial != m_serial) {
        // A newer request is on its way (or the layer was cleared): this area is not the one shown.
        co_return;
    }
    if (unavailable) {
        emit(ObstacleState{ObstacleStatus::unavailable, {}, false});
        co_return;
    }
    if (failure) {
        AppLogger::debug(QStringLiteral("ObstacleBloc"), QStringLiteral("load failed: ") + errorMessage(failure));
        // A failed load keeps the obstacles already held.
        ObstacleState kept = state();
        kept.status = ObstacleStatus::loaded;
        emit(std::move(kept));
        co_return;
    }
    // The query stops at the limit, so exactly kMaxObstacles hits also count as truncated.
    const bool truncated = found.size() >= kMaxObstacles;
    emit(ObstacleState{ObstacleStatus::loaded, std::vector<Obstacle>(found.begin(), found.end()), truncated});
}

} // namespace qm
