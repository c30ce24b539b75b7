#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/editing_flight_plan.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qm {

class AircraftBloc;
class FlightPlanBloc;

// The form of "/flight-plans/new" and "/flight-plans/edit/:id": name, departure, destination and
// alternate, the waypoint list (reorder, remove, per-waypoint altitude), aircraft, cruise altitude
// and remarks, saved as a new plan or as an update of the saved one. It edits the plan being edited
// of its route's flight-plan holder; given an id it selects that saved plan once the plans have
// loaded, and an id no plan has leads back to "/planning", as do Cancel, the back arrow and a
// completed save. Waypoints are added on the map: "Edit on Map" hands the saved plan to the map's
// own holder first, so the map shows this plan and not whatever route it had.
class FlightPlanEditScreen : public QWidget {
    Q_OBJECT
public:
    // id: empty or "new" for a new plan, else the saved plan's id.
    FlightPlanEditScreen(FlightPlanBloc& plans, AircraftBloc* aircraft, QString id, QWidget* parent = nullptr);

    bool isNewPlan() const;
    // Save: validates the name, then creates or updates the saved plan.
    void saveFlightPlan();
    // "Edit on Map", "Add on Map", "Open Map".
    void openMapToAddWaypoint();
    // Moves a waypoint as the reorderable list reports it (the new index counts positions before
    // the removal).
    void reorderWaypoint(int oldIndex, int newIndex);
    // Asks an altitude for a waypoint.
    QCoro::Task<> editWaypointAltitude(int index);

    // Whole feet of the cruise altitude field; none when it does not parse.
    static std::optional<int> parseWholeNumber(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onState();
    void initializeFromState(const EditingFlightPlan& plan);
    void render();
    void renderWaypoints(const EditingFlightPlan& plan);
    void renderAircraft();
    void renderSummary(const EditingFlightPlan& plan);
    void renderBottom();
    void go(const QString& location);
    void leaveFromState(const QString& location);
    FlightPlanBloc* mapFlightPlans() const;
    QWidget* buildForm();
    QWidget* buildBottomBar();

    QPointer<FlightPlanBloc> m_plans;
    QPointer<AircraftBloc> m_aircraft;
    QString m_id;
    bool m_initialized = false;
    bool m_selected = false;
    bool m_left = false;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_editOnMap = nullptr;
    QLineEdit* m_nameController = nullptr;
    QLabel* m_nameError = nullptr;
    QLineEdit* m_departureController = nullptr;
    QLineEdit* m_destinationController = nullptr;
    QLineEdit* m_alternateController = nullptr;
    QLineEdit* m_cruiseAltitudeController = nullptr;
    QPlainTextEdit* m_remarksController = nullptr;
    QWidget* m_waypointsHost = nullptr;
    QVBoxLayout* m_waypoints = nullptr;
    QWidget* m_aircraftHost = nullptr;
    QVBoxLayout* m_aircraftBox = nullptr;
    QComboBox* m_aircraftCombo = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_summaryRoute = nullptr;
    QLabel* m_summaryCount = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    int m_dragFrom = -1;
};

} // namespace qm
