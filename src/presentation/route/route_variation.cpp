#include "presentation/route/route_variation.h"

#include "core/log/app_logger.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "domain/flight_plan/cruise_altitudes.h"

#include <QSet>

namespace qm {

QCoro::Task<std::optional<double>> routeMagneticVariation(std::shared_ptr<WaypointSearchService> search, std::vector<Waypoint> waypoints)
{
    std::optional<double> mean;
    if (!search) {
        co_return mean;
    }
    double sum = 0;
    int count = 0;
    QSet<QString> asked;
    try {
        for (const Waypoint& point : waypoints) {
            if ((point.type != WaypointType::airport && point.type != WaypointType::navaid) || point.identifier.isEmpty() ||
                asked.contains(point.identifier)) {
                continue;
            }
            asked.insert(point.identifier);
            auto resolving = search->resolveIdentifier(point.identifier);
            const std::optional<WaypointSearchResult> hit = co_await std::move(resolving);
            if (!hit) {
                continue;
            }
            std::optional<QString> text;
            if (const Airport* airport = hit->airport()) {
                text = airport->magneticVariation;
            } else if (const Navaid* navaid = hit->navaid()) {
                text = navaid->magneticVariation;
            }
            if (const std::optional<double> east = text ? magneticVariationEast(*text) : std::nullopt) {
                sum += *east;
                ++count;
            }
        }
    } catch (const std::exception& error) {
        AppLogger::debug(QStringLiteral("RoutePanel"), QStringLiteral("No magnetic variation for the route: ") + QString::fromUtf8(error.what()));
        co_return mean;
    }
    if (count > 0) {
        mean = sum / count;
    }
    co_return mean;
}

} // namespace qm
