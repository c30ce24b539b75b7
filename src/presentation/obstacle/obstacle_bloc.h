#pragma once

#include "core/bloc/bloc.h"
#include "domain/aviation/obstacle.h"

#include <memory>
#include <variant>
#include <vector>

namespace qm {

class ObstacleLocalDataSource;

// In this order: `unavailable` means the aviation database has no obstacle table.
enum class ObstacleStatus { initial, loading, loaded, unavailable };

struct ObstacleState {
    ObstacleStatus status = ObstacleStatus::initial;
    // Highest top (MSL) first.
    std::vector<Obstacle> obstacles;
    // The last load hit the cap.
    bool truncated = false;

    bool operator==(const ObstacleState&) const = default;
};

struct LoadObstaclesInView {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    double zoom = 0;
    bool operator==(const LoadObstaclesInView&) const = default;
};
struct ClearObstacles {
    bool operator==(const ClearObstacles&) const = default;
};
using ObstacleEvent = std::variant<LoadObstaclesInView, ClearObstacles>;

// The map's obstacles: those of the (widened) visible box at least 200 ft above ground, tallest
// first, at most 1500, loaded only from zoom 9. Only the answer to the latest request is taken:
// after quick camera moves the obstacles of an area the pilot left never replace those of the
// area shown (and a load answering after a zoom-out or ClearObstacles brings nothing back).
class ObstacleBloc : public Bloc<ObstacleEvent, ObstacleState> {
public:
    static constexpr double kMinZoom = 9.0;
    static constexpr int kMaxObstacles = 1500;
    static constexpr int kMinAglFt = 200;

    ObstacleBloc(std::shared_ptr<ObstacleLocalDataSource> source, Clock& clock, QObject* parent = nullptr);
    ~ObstacleBloc() override;

private:
    QCoro::Task<> onLoad(LoadObstaclesInView event);

    std::shared_ptr<ObstacleLocalDataSource> m_source;
    quint64 m_serial = 0;
};

} // namespace qm
