/*
 * Derives a leg point's approach role from fixed character positions in its description code, and
 * gives each role a short label.
 */
#include "domain/aviation/waypoint_role.h"

namespace qm {

QString code(WaypointRole role)
{
    switch (role) {
    case WaypointRole::iaf: return QStringLiteral("IAF");
    case WaypointRole::ifFix: return QStringLiteral("IF");
    case WaypointRole::faf: return QStringLiteral("FAF");
    case WaypointRole::map: return QStringLiteral("MAP");
    case WaypointRole::stepDown: return QStringLiteral("SD");
    case WaypointRole::normal: break;
    }
    return {};
}

WaypointRole waypointRoleFromWaypointDesc(const std::optional<QString>& code)
{
    if (!code || code->isEmpty()) {
        return WaypointRole::normal;
    }
    const QString& desc = *code;
    // A leading M outranks the later positions, so "M  A" is the missed approach point and not a
    // final approach fix.
    if (desc.at(0) == QLatin1Char('M')) {
        return WaypointRole::map;
    }
    // The size check keeps at(3) in range. An unlisted fourth character falls through to the
    // third, so "E CX" is still a final approach fix.
    if (desc.size() >= 4) {
        switch (desc.at(3).unicode()) {
        case 'E': return WaypointRole::map;
        case 'A': return WaypointRole::faf;
        case 'B': return WaypointRole::iaf;
        case 'D': return WaypointRole::stepDown;
        default: break;
        }
    }
    if (desc.size() < 3) {
        return WaypointRole::normal;
    }
    // The same letter means different roles by position: B is an intermediate fix here but an
    // initial one in fourth place.
    switch (desc.at(2).unicode()) {
    case 'C':
    case 'D':
    case 'F': return WaypointRole::faf;
    case 'A': return WaypointRole::iaf;
    case 'B': return WaypointRole::ifFix;
    default: return WaypointRole::normal;
    }
}

} // namespace qm
