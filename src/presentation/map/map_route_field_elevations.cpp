#include "presentation/map/map_route_field_elevations.h"

#include <QPointer>

namespace qm {

MapRouteFieldElevations::MapRouteFieldElevations(Resolve resolve, QObject* parent) : QObject(parent), m_resolve(std::move(resolve)) {}

FieldElevations MapRouteFieldElevations::of(const std::vector<Waypoint>& waypoints)
{
    FieldElevations fields;
    if (waypoints.size() >= 2) {
        fields.departureFt = elevationOf(waypoints.front());
        fields.arrivalFt = elevationOf(waypoints.back());
    }
    return fields;
}

std::optional<int> MapRouteFieldElevations::elevationOf(const Waypoint& point)
{
    if (point.type != WaypointType::airport || point.identifier.isEmpty()) {
        return std::nullopt;
    }
    const auto known = m_known.constFind(point.identifier);
    if (known != m_known.constEnd()) {
        return *known;
    }
    if (!m_asked.contains(point.identifier)) {
        m_asked.insert(point.identifier);
        QCoro::Task<> looking = lookUp(point.identifier);
        Q_UNUSED(looking);
    }
    return std::nullopt;
}

QCoro::Task<> MapRouteFieldElevations::lookUp(QString identifier)
{
    if (!m_resolve) {
        co_return;
    }
    QPointer<MapRouteFieldElevations> self(this);
    auto resolving = m_resolve(identifier);
    const std::optional<WaypointSearchResult> hit = co_await std::move(resolving);
    if (!self || !hit || !hit->airport()) {
        co_return;
    }
    self->m_known.insert(identifier, hit->airport()->elevation);
    Q_EMIT self->changed();
}

} // namespace qm
