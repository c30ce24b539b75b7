#pragma once

#include "core/utils/clock.h"
#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/weather/winds_aloft_forecast.h"
#include "domain/flight_plan/fuel_reserve_type.h"
#include "domain/flight_plan/nav_log_calculator.h"
#include "presentation/route/route_action_row.h"
#include "presentation/route/route_panel_view_services.h"
#include "presentation/route/route_row.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qm {

class AircraftSelector;
class AltitudeInput;
class EmptyStatsRow;
class FlightDetectorBloc;
class FlightStatsRow;
class ManualFlightStrip;
class NavLogView;
class RouteProfileView;
class WaypointSearchService;

// Where the host puts the panel: 4 from the left; 60 from the right when the window is wider than
// high (room for the map's buttons), else 4; the panel stretches between the two.
struct RoutePanelGeometry {
    double left = 4.0;
    double right = 4.0;
    std::optional<double> width;
};

// What the host gives the panel on every rebuild; the panel owns no route.
struct FloatingRoutePanelInputs {
    std::optional<EditingFlightPlan> flightPlan;
    std::vector<Aircraft> aircraftList;
    std::optional<Aircraft> selectedAircraft;
    // The host's winds-aloft lookup for a position and a time.
    std::function<std::optional<WindsAloftForecast>(LatLng, QDateTime)> windsAloftForTime;
    // The route's end fields' elevations, where the host knows them.
    FieldElevations fieldElevations;
};

struct FloatingRoutePanelCallbacks {
    std::function<void()> onClose;
    std::function<void()> onCenterRoute;
    std::function<void(std::optional<QString> profileName)> onProfileSelected;
    // The weight-and-balance action of the header, for the selected aircraft.
    std::function<void(const Aircraft& aircraft)> onWeightBalance;
    // The header's aircraft and cruise-altitude choices (feet; none clears it).
    std::function<void(std::optional<Aircraft> aircraft)> onAircraftChanged;
    std::function<void(std::optional<int> feet)> onCruiseAltitudeChanged;
    RouteRowCallbacks row;
    RouteActionCallbacks actions;
};

// The route editor that floats over the top of the map in planning mode: the view switch (Route,
// NavLog, Profile) with "Center route" and a close button, the header (aircraft, performance
// profile, cruise altitude), then the view shown: the route view (the route row, the departure-time
// row, the route's figures, the manual flight strip and the action row), the navigation log or the
// vertical profile. It keeps three values of its own, never written into the plan:
// the view shown, the departure time (none means now, at most 24 hours ahead) and the log's reserve.
class FloatingRoutePanel : public QFrame {
    Q_OBJECT
public:
    enum class View { route, navLog, profile };

    FloatingRoutePanel(std::shared_ptr<WaypointSearchService> searchService, Clock& clock, FlightDetectorBloc* detector,
                       FloatingRoutePanelCallbacks callbacks, QWidget* parent = nullptr);

    static RoutePanelGeometry routePanelGeometry(QSizeF window);
    // H below 500: H - 90; else with the shorter side at least 600 or H at least 800: 0.8 H for a
    // tall view (log, profile), 0.55 H otherwise; else 0.6 H tall, 0.4 H otherwise.
    static double heightLimit(QSizeF screen, bool tallView);

    void setInputs(FloatingRoutePanelInputs inputs);
    // The share service and the profile's holder for the NavLog and Profile views.
    void setViewServices(RoutePanelViewServices services);
    const FloatingRoutePanelInputs& inputs() const { return m_inputs; }
    // The window's size, from which the panel's height limit follows.
    void setScreenSize(QSize screen);
    double currentHeightLimit() const;
    // The height the panel wants at a width, within its limit.
    int preferredHeight(int width) const;

    View view() const { return m_view; }
    // Switches views; one that needs two waypoints shows only while the route has them.
    void setView(View view);
    View shownView() const;
    bool isViewAvailable(View view) const;

    const std::optional<QDateTime>& departureTime() const { return m_departureTime; }
    // Sets the departure (clamped to the coming 24 hours) and explains winds that do not cover it.
    void setDepartureTime(std::optional<QDateTime> departure);
    // Winds for the route's middle point at the departure (or now).
    std::optional<WindsAloftForecast> windsForDeparture() const;
    // Opens the date and time choice.
    void pickDepartureTime();
    // The profile menu under the chip ("Base", then the aircraft's profiles); shown, not waited for.
    QMenu* openProfileMenu();

    FuelReserveType reserveType() const { return m_reserveType; }
    void setReserveType(FuelReserveType type);

    RouteRow* routeRow() const { return m_row; }
    FlightStatsRow* statsRow() const { return m_stats; }
    EmptyStatsRow* emptyStatsRow() const { return m_emptyStats; }
    // The navigation log and profile views while they are shown (null otherwise).
    NavLogView* navLogView() const { return m_navLog; }
    RouteProfileView* profileView() const { return m_profile; }
    RouteActionRow* actionRow() const { return m_actions; }
    AircraftSelector* aircraftSelector() const { return m_aircraftSelector; }
    AltitudeInput* altitudeInput() const { return m_altitudeInput; }

Q_SIGNALS:
    void preferredHeightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshToggle();
    void refreshHeader();
    void refreshDeparture();
    void refreshStats();
    // Shows the page of the shown view, making the log or profile view when it is first needed.
    void refreshViews();
    void maybeExplainStaleWinds(const QDateTime& departure);
    std::vector<Waypoint> waypoints() const;
    // Looks up the route's magnetic variation for the altitude rule when its points changed.
    QCoro::Task<void> refreshVariation();

    std::shared_ptr<WaypointSearchService> m_searchService;
    // The points whose variation was last looked up, and the lookups started so far.
    std::vector<Waypoint> m_variationPoints;
    quint64 m_variationRun = 0;
    Clock& m_clock;
    FloatingRoutePanelCallbacks m_callbacks;
    FloatingRoutePanelInputs m_inputs;
    View m_view = View::route;
    std::optional<QDateTime> m_departureTime;
    QSize m_screen{1280, 800};
    FuelReserveType m_reserveType = FuelReserveType::vfrDay;
    RoutePanelViewServices m_viewServices;

    QPushButton* m_routeSegment = nullptr;
    QPushButton* m_navLogSegment = nullptr;
    QPushButton* m_profileSegment = nullptr;
    QToolButton* m_centerRoute = nullptr;
    QToolButton* m_close = nullptr;
    AircraftSelector* m_aircraftSelector = nullptr;
    QPushButton* m_profileChip = nullptr;
    AltitudeInput* m_altitudeInput = nullptr;
    QStackedWidget* m_views = nullptr;
    RouteRow* m_row = nullptr;
    QPushButton* m_departureLabel = nullptr;
    QToolButton* m_departureReset = nullptr;
    ManualFlightStrip* m_strip = nullptr;
    FlightStatsRow* m_stats = nullptr;
    EmptyStatsRow* m_emptyStats = nullptr;
    QWidget* m_routeView = nullptr;
    NavLogView* m_navLog = nullptr;
    QWidget* m_profilePage = nullptr;
    RouteProfileView* m_profile = nullptr;
    RouteActionRow* m_actions = nullptr;
    QPointer<QMenu> m_profileMenu;
};

} // namespace qm
