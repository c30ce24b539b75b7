#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/aviation/waypoint_search_result.h"
#include "domain/flight_plan/nav_log_calculator.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// The route's end airports' elevations for the panel's climb and descent: the ones already known
// at once, and a field not yet asked for looked up once, with changed() when it comes.
class MapRouteFieldElevations : public QObject {
    Q_OBJECT
public:
    // The aviation database's point for an identifier; none when it is not known or the look-up fails.
    using Resolve = std::function<QCoro::Task<std::optional<WaypointSearchResult>>(QString identifier)>;

    explicit MapRouteFieldElevations(Resolve resolve, QObject* parent = nullptr);

    FieldElevations of(const std::vector<Waypoint>& waypoints);

Q_SIGNALS:
    void changed();

private:
    std::optional<int> elevationOf(const Waypoint& point);
    QCoro::Task<> lookUp(QString identifier);

    Resolve m_resolve;
    QHash<QString, int> m_known;
    QSet<QString> m_asked;
};

} // namespace qm
