#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/procedures/procedure.h"

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace qm {

struct RouteActionCallbacks {
    // Load and Save stay disabled while no callback is given (the load sheet and save dialog are
    // not part of the map yet).
    std::function<void()> onLoad;
    std::function<void()> onSave;
    std::function<void()> onBrief;
    std::function<void()> onFile;
    std::function<void()> onClear;
    std::function<void(int index, const Waypoint& waypoint)> onShowProcedures;
    std::function<void(const QString& procedureId)> onClearProcedure;
    // Opens the approach briefing for the procedure (airport, procedure id, approach type).
    std::function<void(const Procedure& procedure)> onBriefApproach;
};

// The bottom row of the route view: Load, Save, Proc, File, Brief and Clear, of equal width, each
// enabled only when the route can take the action. Clear asks first ("Clear Route?"); Proc opens the
// procedures sheet (departure and arrival pickers, and the brief and clear options of the procedures
// already in the route).
class RouteActionRow : public QWidget {
    Q_OBJECT
public:
    explicit RouteActionRow(RouteActionCallbacks callbacks, QWidget* parent = nullptr);

    void setWaypoints(std::vector<Waypoint> waypoints);

    // The procedure identifiers of the route, each once, in order of first appearance.
    static QStringList procedureIds(const std::vector<Waypoint>& waypoints);
    // The approach the "Brief" option opens: the last airport of the route (or the last point when
    // none is an airport), the procedure, as an approach.
    static Procedure approachFor(const std::vector<Waypoint>& waypoints, const QString& procedureId);

    QPushButton* button(const QString& label) const;
    void showClearConfirmation();
    void showProcedureOptions();

private:
    void refresh();

    RouteActionCallbacks m_callbacks;
    std::vector<Waypoint> m_waypoints;
    QPushButton* m_load = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_proc = nullptr;
    QPushButton* m_file = nullptr;
    QPushButton* m_brief = nullptr;
    QPushButton* m_clear = nullptr;
};

} // namespace qm
