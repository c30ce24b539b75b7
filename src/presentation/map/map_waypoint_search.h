#pragma once

#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace qm {

class MapScreen;
class WaypointSearchService;

// The map's own search: the search button opens the waypoint search sheet around the camera's
// centre, and a chosen hit moves the map to it at zoom 10 (the route is left alone). Each opening
// makes a fresh search service, so it reads the aviation database and user waypoints as they
// are now. Lives as a child of the map screen.
class MapWaypointSearch : public QObject {
    Q_OBJECT
public:
    static constexpr double kChosenPlaceZoom = 10.0;
    using ServiceFactory = std::function<std::shared_ptr<WaypointSearchService>()>;

    MapWaypointSearch(MapScreen& map, ServiceFactory makeService, Clock& clock);

    // What the search button does.
    void openSearch();

private:
    QCoro::Task<> search();

    QPointer<MapScreen> m_map;
    ServiceFactory m_makeService;
    Clock* m_clock;
};

} // namespace qm
