#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/airport.h"
#include "domain/aviation/airspace.h"
#include "domain/aviation/nearby_atc_frequency.h"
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

// The airport holder's nearby lists as the add-waypoint sheet shows them.
struct MapNearbyAirports {
    std::vector<Airport> airports;
    bool loading = false;
    // Approach, departure and center frequencies around the point, and the facilities whose area
    // holds it; the lookup is complete once the holder has looked the facilities up.
    std::vector<NearbyAtcFrequency> atcFrequencies;
    std::optional<QString> artccId;
    std::optional<QString> artccName;
    std::optional<QString> traconId;
    std::optional<QString> traconName;
    bool traconLookupComplete = false;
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
    // The holder's lists as they change while the sheet is open: read them, and call the action on
    // every change for as long as the receiver lives. Empty when no holder searches.
    std::function<MapNearbyAirports()> readNearby;
    std::function<void(QObject* receiver, std::function<void()> changed)> watchNearby;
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
    // Calls `changed` on every new state of the airport holder while `receiver` lives.
    std::function<void(QObject* receiver, std::function<void()> changed)> watchNearbyAirports;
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
