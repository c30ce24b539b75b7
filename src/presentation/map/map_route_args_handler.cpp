#include "presentation/map/map_route_args_handler.h"

#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/map/map_camera_keeper.h"
#include "presentation/map/safe_map_controller.h"

#include <QWidget>

#include <algorithm>

namespace qm {
namespace {

const QString kMapRouteArgsLog = QStringLiteral("MapScreen");

} // namespace

MapRouteArgsHandler::MapRouteArgsHandler(MapRouteArgs args, MapView& map, MapCameraKeeper& camera,
    AirportLocalDataSourceImpl* airports, QWidget* screen)
    : m_args(std::move(args)), m_map(map), m_camera(camera), m_airports(airports), m_screen(screen)
{
}

double MapRouteArgsHandler::airportZoom() const
{
    return std::clamp(m_camera.currentZoom().value_or(MapCameraKeeper::kDefaultZoom), 8.0, 14.0);
}

void MapRouteArgsHandler::start(FlightPlanBloc* flightPlans)
{
    m_flightPlans = flightPlans;
    if (m_args.startInPlanningMode) {
        if (m_flightPlans) {
            m_flightPlans->add(EnterFlightPlanningMode{});
        }
        Q_EMIT planningModeRequested(true);
    }
    if (m_args.addAirport && m_args.airportLatitude && m_args.airportLongitude) {
        const LatLng airport{*m_args.airportLatitude, *m_args.airportLongitude};
        addAirport(*m_args.addAirport, airport);
        // A failed move here is not kept: the pending move of the query, to the same point, stands.
        SafeMapController::safeMapMove(&m_map, airport, airportZoom());
    } else if (m_args.addAirport) {
        QCoro::Task<> adding = addAirportFromDatabase(*m_args.addAirport);
        Q_UNUSED(adding);
    }
}

void MapRouteArgsHandler::addAirport(const QString& airportId, const LatLng& position)
{
    if (m_flightPlans) {
        Waypoint waypoint;
        waypoint.type = WaypointType::airport;
        waypoint.identifier = airportId;
        waypoint.location = position;
        m_flightPlans->add(AddWaypoint{waypoint, std::nullopt});
    }
    Q_EMIT airportAdded(airportId, position);
}

void MapRouteArgsHandler::setArgs(const MapRouteArgs& args)
{
    const MapRouteArgs previous = m_args;
    m_args = args;
    if (args.startInPlanningMode != previous.startInPlanningMode) {
        if (m_flightPlans) {
            if (args.startInPlanningMode) {
                m_flightPlans->add(EnterFlightPlanningMode{});
            } else {
                m_flightPlans->add(ExitFlightPlanningMode{});
            }
        }
        Q_EMIT planningModeRequested(args.startInPlanningMode);
    }
    if (args.addAirport && args.addAirport != previous.addAirport && args.airportLatitude && args.airportLongitude) {
        const LatLng airport{*args.airportLatitude, *args.airportLongitude};
        addAirport(*args.addAirport, airport);
        m_camera.moveOrKeep(airport, airportZoom());
    } else if (args.addAirport && args.addAirport != previous.addAirport) {
        QCoro::Task<> adding = addAirportFromDatabase(*args.addAirport);
        Q_UNUSED(adding);
    }
}

QCoro::Task<> MapRouteArgsHandler::addAirportFromDatabase(QString airportId)
{
    QPointer<MapRouteArgsHandler> self(this);
    std::optional<AirportModel> airport;
    if (m_airports) {
        try {
            auto lookup = m_airports->getAirportById(airportId);
            airport = co_await std::move(lookup);
        } catch (const std::exception& e) {
            AppLogger::warning(kMapRouteArgsLog, QStringLiteral("Airport lookup for the route failed: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!self) {
        co_return;
    }
    // The query moved on to another airport meanwhile: that one is added, not this.
    if (m_args.addAirport != airportId) {
        co_return;
    }
    if (!airport) {
        AppLogger::warning(kMapRouteArgsLog, QStringLiteral("Airport to add to the route not found: ") + airportId);
        if (MessageArea* area = m_screen ? MessageArea::of(m_screen) : nullptr) {
            area->showMessage(QStringLiteral("Airport %1 isn't in your aviation database; nothing was added to the route.").arg(airportId),
                              MessageArea::Kind::error, 4000);
        }
        co_return;
    }
    const QString identifier = airport->icaoId && !airport->icaoId->isEmpty() ? *airport->icaoId : airport->id;
    addAirport(identifier, airport->location);
    m_camera.moveOrKeep(airport->location, airportZoom());
}

} // namespace qm
