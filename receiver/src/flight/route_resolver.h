#pragma once

#include "flight/route_point.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace qm::receiver {

class RouteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a route string ("KPAO KLVK KPAO") into positions from an aviation database file; an
// identifier that names several places takes the one nearest the point before it (SJC is the
// San Jose VOR, not one abroad). One airport alone ("KPAO") is a traffic-pattern circuit there.
// Without a database only the default local flight's fields are known.
class RouteResolver {
public:
    static constexpr const char* kDefaultRoute = "KPAO KLVK KPAO";

    // Throws RouteError naming the identifier that is unknown, or when the route is empty or
    // does not begin and end at an airport.
    static std::vector<RoutePoint> resolve(const QString& route, const QString& databasePath);
};

} // namespace qm::receiver
