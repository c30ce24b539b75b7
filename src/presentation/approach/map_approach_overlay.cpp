#include "presentation/approach/map_approach_overlay.h"

#include "core/log/app_logger.h"
#include "data/procedures/approach_briefing_service.h"
#include "domain/aviation/approach_type_decoder.h"
#include "presentation/approach/approach_overlay_layer.h"
#include "presentation/common/holder_scope.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/map/map_screen.h"

#include <QEvent>
#include <QTimer>

namespace qm {
namespace {

const QString kMapApproachLog = QStringLiteral("MapScreen");

} // namespace

MapApproachOverlay::MapApproachOverlay(MapScreen& map, ServiceFactory services, BriefingOpener openBriefing)
    : QObject(&map), m_map(&map), m_services(std::move(services)), m_openBriefing(std::move(openBriefing))
{
    // The route holder is found once the screen sits in the window.
    QTimer::singleShot(0, this, &MapApproachOverlay::attachToRoute);
}

void MapApproachOverlay::attachToRoute()
{
    if (!m_map) {
        return;
    }
    m_flightPlans = HolderScope::find<FlightPlanBloc>(m_map);
    if (!m_flightPlans) {
        return;
    }
    const auto follow = [this] {
        if (!m_flightPlans) {
            return;
        }
        const auto& editing = m_flightPlans->state().editingFlightPlan;
        updateApproachOverlay(editing ? editing->waypoints : std::vector<Waypoint>{});
    };
    connect(m_flightPlans, &BlocBase::stateChanged, this, follow);
    follow();
}

std::optional<std::pair<QString, QString>> MapApproachOverlay::routeApproach(const std::vector<Waypoint>& waypoints)
{
    std::optional<QString> approach;
    for (const Waypoint& waypoint : waypoints) {
        if (waypoint.procedureId && !waypoint.procedureId->isEmpty() &&
            ApproachTypeDecoder::isApproachTypeLetter(waypoint.procedureId->front())) {
            approach = waypoint.procedureId;
            break;
        }
    }
    if (!approach) {
        return std::nullopt;
    }
    for (auto it = waypoints.rbegin(); it != waypoints.rend(); ++it) {
        if (it->type == WaypointType::airport) {
            return std::make_pair(it->identifier, *approach);
        }
    }
    return std::make_pair(QString(), *approach);
}

void MapApproachOverlay::updateApproachOverlay(const std::vector<Waypoint>& waypoints)
{
    const std::optional<std::pair<QString, QString>> found = routeApproach(waypoints);
    if (!found) {
        m_failed = false;
        if (m_briefing || m_procedureId) {
            m_briefing.reset();
            m_procedureId.reset();
            m_airportId.reset();
            publish();
        }
        return;
    }
    const auto& [airport, procedureId] = *found;
    if (airport.isEmpty()) {
        return;
    }
    if (m_procedureId == procedureId && m_airportId == airport) {
        // Held, being built, or failed for this approach: nothing to do until it changes.
        return;
    }
    m_procedureId = procedureId;
    m_airportId = airport;
    m_failed = false;
    loadApproachBriefing(airport, procedureId);
}

QCoro::Task<void> MapApproachOverlay::loadApproachBriefing(QString airportId, QString procedureId)
{
    ++m_requests;
    const QString fullId = airportId.size() == 3 ? QStringLiteral("K") + airportId : airportId;
    Procedure procedure;
    procedure.id = 0;
    procedure.airportId = fullId;
    procedure.procedureId = procedureId;
    procedure.type = ProcedureType::approach;
    QPointer<MapApproachOverlay> self(this);
    std::shared_ptr<ApproachBriefingService> service = m_services ? m_services() : nullptr;
    if (!service) {
        co_return;
    }
    try {
        auto build = service->buildBriefing(procedure);
        ApproachBriefing briefing = co_await std::move(build);
        if (!self || m_procedureId != procedureId || m_airportId != airportId) {
            co_return;
        }
        m_briefing = std::move(briefing);
        publish();
    } catch (const std::exception& error) {
        AppLogger::debug(kMapApproachLog, QStringLiteral("Failed to load approach briefing: ") + QString::fromUtf8(error.what()));
        if (!self || m_procedureId != procedureId || m_airportId != airportId) {
            co_return;
        }
        // The key stays: the same approach is not asked for again until the route changes it.
        m_failed = true;
        if (m_briefing) {
            m_briefing.reset();
            publish();
        }
    }
}

void MapApproachOverlay::publish()
{
    if (!m_map) {
        return;
    }
    std::shared_ptr<MapLayer> layer;
    if (m_briefing) {
        Procedure procedure;
        procedure.airportId = m_briefing->airportId;
        procedure.procedureId = m_briefing->procedureId;
        procedure.type = ProcedureType::approach;
        procedure.transitionId = m_briefing->transitionId;
        QPointer<MapApproachOverlay> self(this);
        layer = std::make_shared<ApproachOverlayLayer>(*m_briefing, [self, procedure] {
            if (self && self->m_openBriefing) {
                self->m_openBriefing(procedure);
            }
        });
    }
    m_map->updateInputs([&layer](MapLayerInputs& inputs) { inputs.features.approach = layer; });
}

} // namespace qm
