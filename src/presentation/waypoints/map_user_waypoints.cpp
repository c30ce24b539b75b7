#include "presentation/waypoints/map_user_waypoints.h"

#include "core/log/app_logger.h"
#include "data/share/share_service.h"
#include "domain/aviation/waypoint.h"
#include "domain/common/geodesy.h"
#include "domain/common/decimal_format.h"
#include "platform/map/map_view.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/holder_scope.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_screen.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/user_waypoint_actions_sheet.h"
#include "presentation/waypoints/user_waypoints_cubit.h"

#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace qm {
namespace {

const QString kMapUserWaypointsLog = QStringLiteral("MapUserWaypoints");

QCoro::Task<void> shareFromMap(ShareService* share, UserWaypoint waypoint)
{
    const auto message = UserWaypointsCubit::shareMessage({waypoint});
    if (!share || !message) {
        co_return;
    }
    try {
        QCoro::Task<void> shared = share->shareText(message->text, message->subject);
        co_await std::move(shared);
    } catch (const std::exception& e) {
        AppLogger::warning(kMapUserWaypointsLog, QStringLiteral("share failed: ") + QString::fromUtf8(e.what()));
    }
}

// "12.3 nm" from the present position in the pilot's distance units.
std::optional<QString> distanceFrom(const std::optional<LatLng>& here, const UserWaypoint& waypoint, DistanceUnits units)
{
    if (!here) {
        return std::nullopt;
    }
    const double nm = Geodesy::distanceNm(*here, waypoint.location());
    switch (units) {
    case DistanceUnits::sm: return DecimalFormat::oneDecimal(nm * 1.150779) + QStringLiteral(" mi");
    case DistanceUnits::km: return DecimalFormat::oneDecimal(nm * 1.852) + QStringLiteral(" km");
    case DistanceUnits::nm: break;
    }
    return DecimalFormat::oneDecimal(nm) + QStringLiteral(" nm");
}

} // namespace

MapUserWaypoints::MapUserWaypoints(MapScreen& map, UserWaypointsRepository repository, ShareService* share)
    : QObject(&map), m_map(&map), m_repository(std::move(repository)), m_share(share)
{
    setObjectName(QStringLiteral("map_user_waypoints"));
    connect(&UserWaypointsRepository::revision(), &RevisionCounter::changed, this, [this] { reload(); });
    connect(map.mapView(), &MapView::longPressed, this, &MapUserWaypoints::offerSave);
    connect(&map, &MapScreen::userWaypointTapped, this, &MapUserWaypoints::showActions);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            refresh();
        }
    });
    reload();
    // From the event loop, once the map is in its window: a window closed at once asks nothing.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

QCoro::Task<void> MapUserWaypoints::reload()
{
    QPointer<MapUserWaypoints> self(this);
    // Only the newest of overlapping loads is shown.
    const int load = ++m_loads;
    QCoro::Task<Result<std::vector<UserWaypoint>>> listing = m_repository.list();
    Result<std::vector<UserWaypoint>> listed = co_await std::move(listing);
    if (!self || !m_map || load != m_loads) {
        co_return;
    }
    if (!listed.isSuccess()) {
        AppLogger::warning(kMapUserWaypointsLog, QStringLiteral("could not read the waypoints"));
        co_return;
    }
    auto shown = std::make_shared<const std::vector<UserWaypoint>>(std::move(listed).value());
    m_shown = static_cast<int>(shown->size());
    m_map->updateInputs([&shown](MapLayerInputs& inputs) { inputs.userWaypoints = shown; });
}

QCoro::Task<void> MapUserWaypoints::refresh()
{
    // The repository throttles; a merged answer raises the revision, which reloads.
    QPointer<MapUserWaypoints> self(this);
    m_refreshing = true;
    QCoro::Task<bool> refreshing = m_repository.refreshFromServer(false);
    co_await std::move(refreshing);
    if (self) {
        m_refreshing = false;
    }
}

void MapUserWaypoints::offerSave(const QPointF& screen, const LatLng& position)
{
    if (!m_map) {
        return;
    }
    if (m_menu) {
        m_menu->close();
    }
    m_menu = new QMenu(m_map);
    m_menu->setObjectName(QStringLiteral("map_press_menu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* save = m_menu->addAction(QStringLiteral("Save Waypoint"));
    save->setObjectName(QStringLiteral("map_save_waypoint"));
    connect(save, &QAction::triggered, this, [this, position] {
        if (m_map) {
            SaveWaypointDialog::open(m_map, position, std::nullopt, m_repository);
        }
    });
    m_menu->popup(m_map->mapView()->mapToGlobal(screen.toPoint()));
}

void MapUserWaypoints::showActions(const UserWaypoint& waypoint)
{
    if (!m_map) {
        return;
    }
    QPointer<MapScreen> map = m_map;
    LocationBloc* location = HolderScope::find<LocationBloc>(map);
    PreferencesBloc* preferences = HolderScope::find<PreferencesBloc>(map);
    const std::optional<LatLng> here = location && location->state().position ? std::optional(*location->state().position) : std::nullopt;
    const DistanceUnits units = preferences ? preferences->state().preferences.distanceUnits : DistanceUnits::nm;
    const std::optional<QString> distance = distanceFrom(here, waypoint, units);
    QPointer<MapUserWaypoints> self(this);
    AdaptiveSheet::open(map, [self, map, waypoint, here, distance](AdaptiveSheet& sheet) -> QWidget* {
        QPointer<AdaptiveSheet> open(&sheet);
        // Each action closes the sheet first, then acts.
        const auto closing = [open](std::function<void()> act) {
            return [open, act] {
                if (open) {
                    open->dismiss();
                }
                act();
            };
        };
        const Waypoint routePoint{WaypointType::coordinate, waypoint.name, waypoint.location(), {}, {}, {}, {}, {}};
        UserWaypointActionsSheet::Actions actions;
        actions.onAddToRoute = closing([map, routePoint] {
            if (FlightPlanBloc* plans = map ? HolderScope::find<FlightPlanBloc>(map) : nullptr) {
                plans->add(AddWaypoint{routePoint, std::nullopt});
            }
        });
        if (here) {
            actions.onDirectTo = closing([map, routePoint, here] {
                if (FlightPlanBloc* plans = map ? HolderScope::find<FlightPlanBloc>(map) : nullptr) {
                    plans->add(DirectToNewPoint{routePoint, *here});
                }
            });
        }
        actions.onShare = closing([self, waypoint] {
            if (self) {
                shareFromMap(self->m_share, waypoint);
            }
        });
        actions.onEdit = closing([self, map, waypoint] {
            if (self && map) {
                SaveWaypointDialog::open(map, waypoint.location(), waypoint, self->m_repository);
            }
        });
        actions.onDelete = closing([self, waypoint] {
            if (self) {
                self->confirmAndDelete(waypoint);
            }
        });
        return new UserWaypointActionsSheet(waypoint, distance, std::move(actions));
    });
}

QCoro::Task<void> MapUserWaypoints::confirmAndDelete(UserWaypoint waypoint)
{
    QPointer<MapUserWaypoints> self(this);
    QCoro::Task<bool> asking = confirmUserWaypointDelete(m_map, waypoint);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;
    }
    QCoro::Task<Result<>> removing = m_repository.remove(waypoint.id);
    const Result<> removed = co_await std::move(removing);
    if (!removed.isSuccess()) {
        AppLogger::warning(kMapUserWaypointsLog, QStringLiteral("delete failed"));
    }
}

} // namespace qm
