#pragma once

#include "domain/aviation/waypoint.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qm {

class WaypointSearchService;

// A route text turned into the route points between its two ends, both lists in text order.
struct ResolvedRoute {
    // Type, identifier and position only (no altitude, procedure or constraints).
    QList<Waypoint> waypoints;
    // The upper-cased tokens that named nothing.
    QStringList unresolved;

    bool operator==(const ResolvedRoute&) const = default;
};

// Turns a route written as text (an ATC expected route, a preferred or coded route, a flight
// service's suggestion) into the waypoints between two known end airports. The ends (and their
// K-less or K-prefixed forms), "DCT" and Victor, Jet, Q and T airways are left out; every other
// token is resolved with the search service, one after another, and reported when it names
// nothing. Holds no state, so several resolutions may run at once.
class RouteStringResolver {
public:
    explicit RouteStringResolver(std::shared_ptr<WaypointSearchService> searchService);

    // Fails only when the aviation database cannot be read; bad text never fails.
    QCoro::Task<ResolvedRoute> resolve(QString routeText, std::optional<QString> departureId, std::optional<QString> destinationId,
                                       QStringList alsoSkip = {});

    // Whether the token names an airway left out of the route ("V25", "J1", "Q120", "T310").
    static bool isAirway(const QString& token);
    // The identifiers a route end stands for: itself, without a leading K, or with one.
    static QStringList endForms(const QString& end);

private:
    std::shared_ptr<WaypointSearchService> m_searchService;
};

} // namespace qm
