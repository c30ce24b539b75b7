#include "presentation/common/route_table.h"

namespace qm {
namespace {

using RouteKind = RouteTable::Kind;

std::vector<RouteTable::Route> buildRouteTable()
{
    using R = RouteTable;
    auto root = [](int branch, const char* path, const char* name, const char* title) {
        return R::Route{QString::fromLatin1(path), QString::fromLatin1(name), RouteKind::branchRoot, branch,
                        QString::fromUtf8(title)};
    };
    auto nested = [](int branch, const char* path, const char* name, const char* title, bool required = false) {
        return R::Route{QString::fromLatin1(path), QString::fromLatin1(name), RouteKind::nested, branch,
                        QString::fromUtf8(title), required};
    };
    auto full = [](const char* path, const char* name, const char* title, bool required = false) {
        return R::Route{QString::fromLatin1(path), QString::fromLatin1(name), RouteKind::fullScreen, -1,
                        QString::fromUtf8(title), required};
    };
    auto redirect = [](int branch, const char* path, const char* to) {
        return R::Route{QString::fromLatin1(path), QString(), RouteKind::redirect, branch, QString(), false,
                        QString::fromLatin1(to)};
    };
    return {
        // The tab shell's branches, each with the pages nested in it.
        root(R::map, "/map", "map", "Map"),
        root(R::plates, "/plates", "plates", "Airports"),
        root(R::weather, "/weather", "weather", "Weather"),
        root(R::planning, "/planning", "planning", "Planning"),
        redirect(R::planning, "/routes", "/planning"),
        root(R::settings, "/settings", "settings", "Settings"),
        root(R::checklists, "/checklists", "checklist-list", "Checklists"),
        nested(R::checklists, "/checklists/edit", "checklist-edit", "Checklist editor"),
        nested(R::checklists, "/checklists/run", "checklist-run", "Checklist"),
        root(R::scratchpad, "/scratchpad", "scratchpad", "Scratchpad"),
        nested(R::scratchpad, "/scratchpad/pad", "scratchpad-pad", "Scratchpad pad"),
        root(R::logbook, "/logbook", "logbook", "Logbook"),
        nested(R::logbook, "/logbook/edit", "logbook-edit", "Logbook entry"),
        nested(R::logbook, "/logbook/track", "logbook-track", "Flight track", true),
        nested(R::logbook, "/logbook/replay", "logbook-replay", "Flight replay", true),
        // Full-screen pages over the scaffold.
        full("/settings/data", "data-management", "Data management"),
        full("/waypoints", "user-waypoints", "User waypoints"),
        full("/s", "shared-waypoint-link", "Shared waypoint"),
        full("/settings/adsb", "adsb-settings", "ADS-B settings"),
        full("/settings/quick-access", "quick-access-settings", "Quick access"),
        full("/settings/info-boxes", "info-box-settings", "Info boxes"),
        full("/settings/units", "units-settings", "Units"),
        full("/settings/aircraft", "aircraft-list", "Aircraft"),
        full("/settings/pilots", "pilot-profiles", "Pilot profiles"),
        full("/settings/aircraft/edit", "aircraft-edit", "Aircraft editor"),
        full("/settings/aircraft/weight-balance", "weight-balance-profile", "Weight and balance", true),
        full("/settings/aircraft/weight-balance/calculator", "weight-balance-calculator", "Weight and balance calculator", true),
        redirect(R::checklists, "/settings/checklists", "/checklists"),
        redirect(R::checklists, "/settings/checklists/edit", "/checklists/edit"),
        redirect(R::checklists, "/settings/checklists/run", "/checklists/run"),
        full("/route-briefing", "route-briefing", "Route briefing", true),
        full("/flight-plans", "flight-plans", "Flight plans"),
        full("/flight-plans/new", "flight-plan-new", "New flight plan"),
        full("/flight-plans/edit/:id", "flight-plan-edit", "Flight plan editor"),
        full("/login", "login", "Sign in"),
        full("/plates/viewer", "plate-viewer", "Plate", true),
    };
}

bool routePathMatches(const QString& pattern, const QString& path, QHash<QString, QString>* params)
{
    const QStringList want = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList have = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (want.size() != have.size()) {
        return false;
    }
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            found.insert(want[i].mid(1), have[i]);
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    if (params) {
        *params = std::move(found);
    }
    return true;
}

} // namespace

const std::vector<RouteTable::Route>& RouteTable::routes()
{
    static const std::vector<Route> table = buildRouteTable();
    return table;
}

const RouteTable::Route* RouteTable::byName(const QString& name)
{
    for (const Route& route : routes()) {
        if (!name.isEmpty() && route.name == name) {
            return &route;
        }
    }
    return nullptr;
}

const RouteTable::Route* RouteTable::match(const QString& path, QHash<QString, QString>* params)
{
    for (const Route& route : routes()) {
        if (routePathMatches(route.path, path, params)) {
            return &route;
        }
    }
    return nullptr;
}

const RouteTable::Route& RouteTable::branchRoot(int branch)
{
    for (const Route& route : routes()) {
        if (route.kind == Kind::branchRoot && route.branch == branch) {
            return route;
        }
    }
    return routes().front();
}

QString RouteTable::fallbackFor(const Route& route)
{
    QString path = route.path;
    while (true) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            return QStringLiteral("/map");
        }
        path.truncate(slash);
        const Route* parent = match(path);
        if (parent && parent->kind != Kind::redirect && !parent->extraRequired) {
            return path;
        }
    }
}

} // namespace qm
