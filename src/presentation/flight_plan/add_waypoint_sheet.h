#pragma once

#include "domain/aviation/waypoint_search_result.h"
#include "domain/preferences/user_preferences.h"
#include "presentation/flight_plan/flight_plan_event.h"
#include "presentation/map/map_sheet_connections.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qm {

class AdaptiveSheet;
class WaypointSearchService;

struct AddWaypointSheetInputs {
    LatLng position;
    MapNearbyAirports nearby;
    // The aircraft's present position; direct-to is offered only with it.
    std::optional<LatLng> currentPosition;
    std::shared_ptr<WaypointSearchService> searchService;
    DistanceUnits distanceUnits = DistanceUnits::nm;
};

struct AddWaypointSheetCallbacks {
    std::function<void()> onClose;
    std::function<void(const QString& airportId)> onViewAirportInfo;
    std::function<void()> onSaveWaypoint;
    // The flight-plan holder's events (AddCoordinateWaypoint, AddWaypoint, AddAirportWaypoint,
    // DirectToNewPoint).
    std::function<void(FlightPlanEvent event)> send;
};

// What a long press on the map offers for the point: add it to the route, save it as a user
// waypoint, fly direct to it, or pick one of the airports, navaids and fixes near it ("All
// Nearby", "Airports Only"); "Frequencies" lists the approach, departure and center frequencies
// that serve the point under a bar that picks the one approach and the one center to call.
class AddWaypointSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNearbyLimit = 30;

    AddWaypointSheet(AddWaypointSheetInputs inputs, AddWaypointSheetCallbacks callbacks, QWidget* parent = nullptr);

    // Opens it as the map does: an adaptive sheet that follows the airport holder's lists.
    static AdaptiveSheet* open(QWidget* context, AddWaypointSheetInputs inputs, AddWaypointSheetCallbacks callbacks,
                               std::function<void(QObject*, std::function<void()>)> watchNearby = {},
                               std::function<MapNearbyAirports()> readNearby = {});

    // The airport holder's new lists while the sheet is open.
    void setNearby(MapNearbyAirports nearby);
    void setTab(int index);
    int tab() const;
    bool isSearching() const { return m_searching; }
    const QList<WaypointSearchResult>& results() const { return m_results; }

    // "39.8283, -98.5795".
    static QString formatPosition(LatLng position);

private:
    QCoro::Task<> loadNearbyWaypoints();
    void rebuildAll();
    void rebuildNearby();
    void rebuildAirports();
    void rebuildFrequencies();
    void act(FlightPlanEvent event);

    AddWaypointSheetInputs m_inputs;
    AddWaypointSheetCallbacks m_callbacks;
    QList<WaypointSearchResult> m_results;
    bool m_searching = false;
    bool m_done = false;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QVBoxLayout* m_nearbyList = nullptr;
    QVBoxLayout* m_airportList = nullptr;
    QVBoxLayout* m_frequencyList = nullptr;
};

} // namespace qm
