#include "flight/route_resolver.h"

#include "core/database/database.h"
#include "flight/geo.h"
#include "domain/navigation/navigation_calculations.h"

#include <QStringList>

#include <limits>
#include <memory>

namespace qm::receiver {
namespace {

// A circuit leaves to the north-west (Palo Alto's runway 31) and turns back after two miles.
constexpr double kCircuitDepartureTrack = 315.0;
constexpr double kCircuitUpwindNm = 2.0;

// Positions of the default flight's two fields, for a run without the data pack.
const std::vector<RoutePoint>& builtInAirports()
{
    static const std::vector<RoutePoint> airports = {
        {QStringLiteral("KPAO"), {37.461111, -122.115000}, 7.0, true},
        {QStringLiteral("KLVK"), {37.693333, -121.820278}, 400.0, true},
    };
    return airports;
}

std::vector<RoutePoint> candidates(Database* db, const QString& ident)
{
    std::vector<RoutePoint> found;
    if (!db) {
        for (const RoutePoint& p : builtInAirports())
            if (p.ident == ident)
                found.push_back(p);
        return found;
    }
    for (const Row& row : db->query(QStringLiteral("SELECT latitude, longitude, elevation FROM airports "
                                                   "WHERE id = ?1 OR icao_id = ?1 LIMIT 16"), {ident})) {
        const auto lat = row.optLenientReal("latitude");
        const auto lon = row.optLenientReal("longitude");
        if (lat && lon)
            found.push_back({ident, {*lat, *lon}, row.optLenientReal("elevation").value_or(0.0), true});
    }
    for (const char* table : {"navaids", "fixes"}) {
        const QString sql = QStringLiteral("SELECT latitude, longitude FROM %1 WHERE id = ?1 LIMIT 64").arg(QLatin1StringView(table));
        for (const Row& row : db->query(sql, {ident})) {
            const auto lat = row.optLenientReal("latitude");
            const auto lon = row.optLenientReal("longitude");
            if (lat && lon)
                found.push_back({ident, {*lat, *lon}, 0.0, false});
        }
    }
    return found;
}

} // namespace

std::vector<RoutePoint> RouteResolver::resolve(const QString& route, const QString& databasePath)
{
    std::unique_ptr<Database> db;
    if (!databasePath.isEmpty()) {
        try {
            db = Database::open(databasePath, Database::OpenMode::readOnly);
        } catch (const std::exception& e) {
            throw RouteError(QStringLiteral("Can't open the aviation database %1: %2").arg(databasePath, QString::fromUtf8(e.what())).toStdString());
        }
    }
    const QStringList idents = route.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (idents.isEmpty())
        throw RouteError("A route needs at least a departure and a destination airport, or one airport for a circuit");
    std::vector<RoutePoint> points;
    for (const QString& ident : idents) {
        std::vector<RoutePoint> options;
        try {
            options = candidates(db.get(), ident);
        } catch (const std::exception& e) {
            throw RouteError(QStringLiteral("Can't read %1 from the aviation database: %2").arg(ident, QString::fromUtf8(e.what())).toStdString());
        }
        if (options.empty())
            throw RouteError(QStringLiteral("Unknown identifier in the route: %1").arg(ident).toStdString());
        std::size_t best = 0;
        if (!points.empty()) {
            double bestNm = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < options.size(); ++i) {
                const double nm = NavigationCalculations::calculateDistanceNm(points.back().position, options[i].position);
                if (nm < bestNm) {
                    bestNm = nm;
                    best = i;
                }
            }
        } else {
            for (std::size_t i = 0; i < options.size(); ++i)
                if (options[i].isAirport) {
                    best = i;
                    break;
                }
        }
        points.push_back(options[best]);
    }
    if (!points.front().isAirport || !points.back().isAirport)
        throw RouteError("The route must begin and end at an airport");
    if (points.size() == 1) {
        // One airport: a circuit. Out along the upwind leg to a point ahead, then the pattern
        // back to the same field.
        RoutePoint upwind{QStringLiteral("UPWIND"), destinationPoint(points[0].position, kCircuitDepartureTrack, kCircuitUpwindNm),
                          points[0].elevationFt, false};
        points = {points[0], upwind, points[0]};
    }
    return points;
}

} // namespace qm::receiver
