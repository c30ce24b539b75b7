#include "presentation/common/map_route_args.h"

namespace qm {

MapRouteArgs MapRouteArgs::fromLocation(const RouteLocation& location)
{
    MapRouteArgs args;
    args.initialLatitude = location.queryNumber(QStringLiteral("lat"));
    args.initialLongitude = location.queryNumber(QStringLiteral("lng"));
    args.initialZoom = location.queryNumber(QStringLiteral("zoom"));
    // Exactly "true": the application writes it that way, and "TRUE" is not taken.
    args.startInPlanningMode = location.queryValue(QStringLiteral("planningMode")) == QStringLiteral("true");
    args.addAirport = location.queryValue(QStringLiteral("addAirport"));
    if (args.addAirport) {
        args.airportLatitude = args.initialLatitude;
        args.airportLongitude = args.initialLongitude;
    }
    return args;
}

} // namespace qm
