#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/aircraft/aircraft.h"
#include "domain/aviation/waypoint_search_result.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/nav_log_calculator.h"
#include "domain/procedures/procedure.h"
#include "domain/weather/winds_aloft_forecast.h"
#include "presentation/map/map_route_winds.h"
#include "presentation/route/preview_map.h"
#include "presentation/route/route_panel_view_services.h"

#include <qcoro/qcorotask.h>

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class AircraftBloc;
class DatabaseHelper;
class FlightPlanBloc;
class FloatingRoutePanel;
class LocationBloc;
class MapRouteFieldElevations;
class MapScreen;
class PreferencesBloc;
class ProcedureLocalDataSource;
class RouteAdvisorLocalDataSource;
class RouteDragLayer;
class WaypointSearchService;
class WeatherRepository;
struct SuggestedRoute;

// What route planning on the map is built over.
struct MapRoutePlanningServices {
    Clock& clock;
    // A search service over the aviation database and the pilot's waypoints, made where used.
    std::function<std::shared_ptr<WaypointSearchService>()> searchService;
    std::function<std::shared_ptr<ProcedureLocalDataSource>()> procedures;
    std::function<std::shared_ptr<RouteAdvisorLocalDataSource>()> routeAdvisor;
    // The winds-aloft source of the route's own weather holder; none leaves the panel without winds.
    std::function<std::unique_ptr<WeatherRepository>()> weather;
    // The approach briefing for a procedure.
    std::function<void(QWidget* context, const Procedure& procedure)> briefApproach;
    // The flight service's route suggestions for a pair; an empty list on any failure.
    std::function<QCoro::Task<QList<SuggestedRoute>>(QString departure, QString destination)> flightServiceRoutes;
    // The street tiles under the advisor's and the procedure sheet's previews.
    PreviewMapTiles previewTiles;
};

// The map's side of route planning: in planning mode it shows the floating route panel over the
// map and turns every panel request into a flight-plan event, a camera move or a sheet; it draws
// the route (always) and the leg-drag layer (in planning mode) and opens the insert-midpoint sheet
// on a drop; it answers a long press with the add-waypoint sheet; and it keeps winds aloft for the
// route in a weather holder of its own.
class MapRoutePlanning : public QObject {
    Q_OBJECT
public:
    MapRoutePlanning(MapScreen& map, MapRoutePlanningServices services);
    ~MapRoutePlanning() override;

    // The route's aircraft: the aircraft the route names (none when it is not in the list), else
    // the pilot's default aircraft.
    static std::optional<Aircraft> routeAircraft(const std::optional<EditingFlightPlan>& route, const std::vector<Aircraft>& aircraft,
                                                 const std::optional<Aircraft>& defaultAircraft, bool haveAircraftHolder = true);
    // The zoom after a search result is added: the current zoom within 8 to 14 (6 when unknown).
    static double zoomAfterSearch(std::optional<double> zoom);
    // The padding that fits the route below the panel when there is room for it.
    QMarginsF zoomToRoutePadding() const;

    FloatingRoutePanel* panel() const { return m_panel; }
    RouteDragLayer* dragLayer() const { return m_drag.get(); }
    // The route's winds aloft; none without a winds source.
    MapRouteWinds* winds() const { return m_winds; }

    // Panel requests, also reached from the IFR hub and tests.
    void centerRoute();
    void directTo(int index);
    QCoro::Task<bool> addIdentifier(QString identifier, std::optional<int> insertAtIndex);
    QCoro::Task<> showWaypointSearch();
    QCoro::Task<> showProcedureSheet(int index, Waypoint waypoint);
    QCoro::Task<> showRouteAdvisor();
    void onRouteDragComplete(LatLng position, int insertIndex);
    // The action row's "File" (the filing sheet connects here); File stays disabled without it.
    void setFileAction(std::function<void(QWidget* context, const EditingFlightPlan& route)> file);
    // The NavLog's share service and the profile's terrain and obstacle holder.
    void setViewServices(RoutePanelViewServices services);
    // The route being edited and its aircraft (the rule of routeAircraft), for the IFR hub.
    std::optional<EditingFlightPlan> currentRoute() const { return route(); }
    std::optional<Aircraft> currentRouteAircraft() const;
    FlightPlanBloc* flightPlans() const;

private:
    void attach();
    void onFlightPlans();
    void refreshPanel();
    void placePanel();
    void refreshLayers();
    // The aviation database's point for an identifier; none without a search service, for an
    // unknown one, or when the look-up fails (logged with its purpose).
    QCoro::Task<std::optional<WaypointSearchResult>> resolve(QString identifier, QString purpose);
    void connectAddWaypointSheet();
    std::optional<EditingFlightPlan> route() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<MapScreen> m_map;
    MapRoutePlanningServices m_services;
    QPointer<FlightPlanBloc> m_flightPlans;
    QPointer<AircraftBloc> m_aircraft;
    QPointer<LocationBloc> m_location;
    QPointer<PreferencesBloc> m_preferences;
    // The route's own winds (none without a winds source).
    MapRouteWinds* m_winds = nullptr;
    FloatingRoutePanel* m_panel = nullptr;
    std::shared_ptr<RouteDragLayer> m_drag;
    std::function<void(QWidget*, const EditingFlightPlan&)> m_file;
    RoutePanelViewServices m_viewServices;
    bool m_attached = false;
    std::optional<int> m_savedGestures;
    MapRouteFieldElevations* m_fieldElevations = nullptr;
};

} // namespace qm
