#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/airport.h"
#include "domain/aviation/airspace.h"
#include "domain/aviation/obstacle.h"
#include "domain/waypoints/user_waypoint.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "presentation/map/sigmet_picker_sheet.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qm {

// The airport holder's nearby lists as the add-waypoint sheet starts from them.
struct MapNearbyAirports {
    std::vector<Airport> airports;
    bool loading = false;
};

// What the map hands the add-waypoint sheet of route planning for a long-pressed point.
struct AddWaypointSheetRequest {
    LatLng point;
    MapNearbyAirports nearby;
    // The own position when tracking with a fix; the sheet offers direct-to only with it.
    std::optional<LatLng> ownPosition;
    // Goes to the airport information screen ("/plates?airport=" + id).
    std::function<void(const QString& airportId)> onAirport;
    // Closes the sheet first; then the map runs the save dialog for the point.
    std::function<void()> onSave;
};

// The map's actions for one of the pilot's waypoints; directTo is empty without a position fix.
struct UserWaypointActions {
    std::optional<QString> distanceText;
    std::function<void()> addToRoute;
    std::function<void()> directTo;
    std::function<void()> share;
    std::function<void()> edit;
    std::function<void()> remove;
};

// The sheets, dialogs and holders of other features that map taps and long presses open. A
// hook left empty means its feature has not landed: the tap does nothing (and logs it).
struct MapSheetConnections {
    std::function<void(QWidget* context, const Tfr&)> showTfrDetail;
    std::function<void(QWidget* context, const Sigmet&)> showSigmetDetail;
    std::function<void(QWidget* context, const Airspace&)> showAirspaceDetail;
    std::function<void(QWidget* context, const Pirep&)> showPirepDetail;
    std::function<void(QWidget* context, const Obstacle&, std::optional<double> ownAltitudeFt, bool altitudeReliable)> showObstacleDetail;
    std::function<void(QWidget* context, const UserWaypoint&, UserWaypointActions)> showUserWaypointActions;
    SigmetPickerSheet::HazardLook hazardLook;

    // Airport holder: LoadNearbyAirports, and its nearby lists.
    std::function<void(double lat, double lng, double radiusNm)> loadNearbyAirports;
    std::function<MapNearbyAirports()> nearbyAirports;
    std::function<void(QWidget* context, AddWaypointSheetRequest)> showAddWaypointSheet;

    // User waypoints: the save dialog (none when cancelled), the delete confirmation and the store.
    std::function<QCoro::Task<std::optional<UserWaypoint>>(QWidget* context, LatLng point, std::optional<UserWaypoint> existing)>
        saveWaypointDialog;
    std::function<QCoro::Task<bool>(QWidget* context, UserWaypoint)> confirmUserWaypointDelete;
    std::function<void(const QString& waypointId)> deleteUserWaypoint;

    // Goes to a route ("/plates?airport=KSEA").
    std::function<void(const QString& location)> navigate;
};

} // namespace qm
