#pragma once

#include "domain/briefing/briefing_hazards.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "presentation/route_briefing/route_briefing_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

namespace qm {

class Clock;
class RouteBriefingBloc;

// The app's own advisory briefing for the route being edited ("/route-briefing"): route summary,
// review items, the airports' weather, arrival runways, winds aloft, PIREPs, SIGMETs and
// AIRMETs, TFRs, NOTAMs and the convective outlook, each card with its own loading, empty and
// error view. Holds nothing but the plan; rebuilt on every state.
class RouteBriefingScreen : public QWidget {
    Q_OBJECT
public:
    RouteBriefingScreen(EditingFlightPlan plan, RouteBriefingBloc& bloc, Clock& clock, QString briefingHost, QWidget* parent = nullptr);

    // "Just now" under a whole minute, else "<n>m ago".
    static QString ageText(const QDateTime& lastUpdated, const QDateTime& now);
    // A waypoint's chip: the identifier, or "39.86, -104.67" for a coordinate point.
    static QString chipText(const Waypoint& waypoint);
    // The review items of a state (none while something is loading); failed hazard sections
    // count as items of their own.
    static std::vector<BriefingHazard> hazardsOf(const RouteBriefingState& state, const EditingFlightPlan& plan, const QDateTime& nowUtc);
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    QWidget* routeSummary() const;
    QWidget* reviewItems(const RouteBriefingState& state) const;

    EditingFlightPlan m_plan;
    QPointer<RouteBriefingBloc> m_bloc;
    Clock& m_clock;
    QString m_briefingHost;
    QLabel* m_age;
    QToolButton* m_refresh;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
};

} // namespace qm
