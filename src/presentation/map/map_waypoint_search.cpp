#include "presentation/map/map_waypoint_search.h"

#include "platform/map/map_view.h"
#include "presentation/map/map_screen.h"
#include "presentation/route/waypoint_search_modal.h"

namespace qm {

MapWaypointSearch::MapWaypointSearch(MapScreen& map, ServiceFactory makeService, Clock& clock)
    : QObject(&map), m_map(&map), m_makeService(std::move(makeService)), m_clock(&clock)
{
    map.offerSearch([this] { openSearch(); });
}

void MapWaypointSearch::openSearch()
{
    QCoro::Task<> searching = search();
    Q_UNUSED(searching);
}

QCoro::Task<> MapWaypointSearch::search()
{
    if (!m_map) {
        co_return;
    }
    std::optional<LatLng> centre;
    if (const std::optional<MapCamera> camera = m_map->mapView()->camera()) {
        centre = camera->center();
    }
    QPointer<MapWaypointSearch> self(this);
    auto choosing = WaypointSearchModal::show(m_map, m_makeService(), centre, *m_clock);
    const std::optional<WaypointSearchResult> chosen = co_await std::move(choosing);
    if (!self || !m_map || !chosen) {
        co_return;
    }
    m_map->showPlace(chosen->location(), kChosenPlaceZoom);
}

} // namespace qm
