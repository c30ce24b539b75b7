#pragma once

#include "domain/flight_plan/flight_plan.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace qm {

class FlightPlanBloc;

// The "/flight-plans" page: every saved plan grouped as Active (filed and active), Drafts and
// Completed (completed and cancelled), each card with the status changes that fit it (Activate,
// Complete), Duplicate and Delete (after a confirmation); a tap opens the plan in the editor. It
// works on the flight-plan holder of its route.
class FlightPlanListScreen : public QWidget {
    Q_OBJECT
public:
    explicit FlightPlanListScreen(FlightPlanBloc& plans, QWidget* parent = nullptr);

    // "loading", "error", "empty" or "list".
    QString shownBody() const;
    // Asks "Delete Flight Plan" and sends the deletion when confirmed.
    QCoro::Task<> confirmDelete(FlightPlan plan);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderChrome();
    QWidget* buildList(const std::vector<FlightPlan>& active, const std::vector<FlightPlan>& drafts, const std::vector<FlightPlan>& completed);
    QWidget* buildCard(const FlightPlan& plan, bool isActive, bool isCompleted);
    void go(const QString& location);

    QPointer<FlightPlanBloc> m_plans;
    QPushButton* m_barNew = nullptr;
    QPushButton* m_fab = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace qm
