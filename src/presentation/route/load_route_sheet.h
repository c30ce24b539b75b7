#pragma once

#include "domain/flight_plan/flight_plan.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

class AdaptiveSheet;

// The list of saved flight plans from which the route panel's "Load" brings one onto the map:
// newest update first, each row with its name, its ends, its distance and its date. A row's delete
// button (or the Delete key on a focused row) asks first and then hands the plan to the caller,
// which deletes it; the list is the copy made at opening and does not change while it is open.
class LoadRouteSheet : public QWidget {
    Q_OBJECT
public:
    using PlanAction = std::function<void(const FlightPlan& plan)>;

    LoadRouteSheet(std::vector<FlightPlan> plans, bool loading, PlanAction onChoose, PlanAction onDelete, AdaptiveSheet* sheet = nullptr,
                   QWidget* parent = nullptr);

    // Opens the sheet; completes with the chosen plan, or none when it was closed.
    static QCoro::Task<std::optional<FlightPlan>> show(QWidget* context, std::vector<FlightPlan> plans, bool loading, PlanAction onDelete);

    // A copy sorted by the last update, newest first.
    static std::vector<FlightPlan> sortedNewestFirst(std::vector<FlightPlan> plans);
    // "123 nm  •  Mar 4, 2026"; only the date when the plan covers no distance.
    static QString detailLine(const FlightPlan& plan);
    // Asks "Delete Route?" and runs the delete action when confirmed.
    QCoro::Task<> confirmDelete(FlightPlan plan);

    const std::vector<FlightPlan>& plans() const { return m_plans; }

private:
    std::vector<FlightPlan> m_plans;
    PlanAction m_onChoose;
    PlanAction m_onDelete;
};

} // namespace qm
