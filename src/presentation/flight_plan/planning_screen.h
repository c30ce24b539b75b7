#pragma once

#include "domain/flight_plan/flight_plan.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace qm {

class FlightPlanBloc;

// The "/planning" page: the pilot's saved plans in use or being prepared (active and filed plans
// first with a green outline, drafts after), each card opening the plan editor, a "See All" link
// to the full list and "New Route" (a top-bar button on wide windows, a floating button on compact
// ones). It reads the flight-plan holder of its route, which loads the plans when made.
class PlanningScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlanningScreen(FlightPlanBloc& plans, QWidget* parent = nullptr);

    // Which body shows: "loading", "empty" or "list".
    QString shownBody() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderChrome();
    QWidget* buildList(const std::vector<FlightPlan>& active, const std::vector<FlightPlan>& drafts);
    QWidget* buildEmptyState();
    QWidget* buildCard(const FlightPlan& plan, bool active);
    void go(const QString& location);

    QPointer<FlightPlanBloc> m_plans;
    QWidget* m_topBar = nullptr;
    QPushButton* m_fab = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace qm
