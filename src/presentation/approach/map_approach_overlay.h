#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/procedures/approach_briefing.h"
#include "domain/procedures/procedure.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ApproachBriefingService;
class FlightPlanBloc;
class MapScreen;

// The map's side of the route's approach: when the route being edited holds an approach, the
// briefing is built and the map draws it (ApproachOverlayLayer); a tap on one of its fixes opens
// the briefing sheet. A briefing that failed is not asked for again until the route's approach
// changes. Lives as a child of the map screen.
class MapApproachOverlay : public QObject {
    Q_OBJECT
public:
    using ServiceFactory = std::function<std::shared_ptr<ApproachBriefingService>()>;
    using BriefingOpener = std::function<void(const Procedure&)>;

    MapApproachOverlay(MapScreen& map, ServiceFactory services, BriefingOpener openBriefing);

    // Finds the route's approach and asks for its briefing when it is new (also run on every
    // change of the route holder).
    void updateApproachOverlay(const std::vector<Waypoint>& waypoints);
    // The airport and approach id the route holds, as the map reads them: the first waypoint
    // whose procedure id begins with an approach letter, and the last airport waypoint.
    static std::optional<std::pair<QString, QString>> routeApproach(const std::vector<Waypoint>& waypoints);

    const std::optional<ApproachBriefing>& briefing() const { return m_briefing; }
    const std::optional<QString>& approachKey() const { return m_procedureId; }
    // How many briefings were asked for.
    int requestCount() const { return m_requests; }

private:
    void attachToRoute();
    QCoro::Task<void> loadApproachBriefing(QString airportId, QString procedureId);
    void publish();

    QPointer<MapScreen> m_map;
    QPointer<FlightPlanBloc> m_flightPlans;
    ServiceFactory m_services;
    BriefingOpener m_openBriefing;
    std::optional<ApproachBriefing> m_briefing;
    std::optional<QString> m_procedureId;
    std::optional<QString> m_airportId;
    bool m_failed = false;
    int m_requests = 0;
};

} // namespace qm
