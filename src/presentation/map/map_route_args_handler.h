#pragma once

#include "core/utils/lat_lng.h"
#include "presentation/common/map_route_args.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

namespace qm {

class AirportLocalDataSourceImpl;
class FlightPlanBloc;
class MapCameraKeeper;
class MapView;

// What the "/map" query asks of the map screen, at start and whenever the router hands it a new
// one: planning mode on or off, and an airport added to the route (looked up by its identifier
// when the query gives no position) with the camera moved to it.
class MapRouteArgsHandler : public QObject {
    Q_OBJECT
public:
    // `screen` shows the failures and outlives the handler; `airports` may be null (no aviation database).
    MapRouteArgsHandler(MapRouteArgs args, MapView& map, MapCameraKeeper& camera, AirportLocalDataSourceImpl* airports,
        QWidget* screen);

    const MapRouteArgs& args() const { return m_args; }
    // The session's flight plan holder is found (or not): the first query is acted on.
    void start(FlightPlanBloc* flightPlans);
    // A later query: only what changed from the one before is acted on.
    void setArgs(const MapRouteArgs& args);

Q_SIGNALS:
    void airportAdded(const QString& airportId, const qm::LatLng& position);
    void planningModeRequested(bool planning);

private:
    void addAirport(const QString& airportId, const LatLng& position);
    QCoro::Task<> addAirportFromDatabase(QString airportId);
    // The zoom an added airport is shown at: the current one within 8 to 14.
    double airportZoom() const;

    MapRouteArgs m_args;
    MapView& m_map;
    MapCameraKeeper& m_camera;
    AirportLocalDataSourceImpl* m_airports;
    QPointer<QWidget> m_screen;
    QPointer<FlightPlanBloc> m_flightPlans;
};

} // namespace qm
