#include "presentation/waypoints/map_user_waypoints.h"

#include "core/log/app_logger.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/map/map_screen.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/user_waypoint_actions_sheet.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace qm {
namespace {

const QString kMapUserWaypointsLog = QStringLiteral("MapUserWaypoints");

// The map's hooks hand their arguments over by value; these keep them in the coroutine's frame
// while the dialogs wait (the dialogs read them by reference).
QCoro::Task<std::optional<UserWaypoint>> mapSaveWaypointDialog(QWidget* context, LatLng point, std::optional<UserWaypoint> existing,
                                                               UserWaypointsRepository repository)
{
    QCoro::Task<std::optional<UserWaypoint>> asking = SaveWaypointDialog::show(context, point, existing, repository);
    std::optional<UserWaypoint> saved = co_await std::move(asking);
    co_return saved;
}

QCoro::Task<bool> mapConfirmWaypointDelete(QWidget* context, UserWaypoint waypoint)
{
    QCoro::Task<bool> asking = confirmUserWaypointDelete(context, waypoint);
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

} // namespace

MapUserWaypoints::MapUserWaypoints(MapScreen& map, UserWaypointsRepository repository)
    : QObject(&map), m_map(&map), m_repository(std::move(repository))
{
    setObjectName(QStringLiteral("map_user_waypoints"));
    connect(&UserWaypointsRepository::revision(), &RevisionCounter::changed, this, [this] { reload(); });
    QPointer<MapUserWaypoints> self(this);
    map.connectSheets([self, repository = m_repository](MapSheetConnections& sheets) {
        sheets.saveWaypointDialog = [repository](QWidget* context, LatLng point, std::optional<UserWaypoint> existing) {
            return mapSaveWaypointDialog(context, point, std::move(existing), repository);
        };
        sheets.confirmUserWaypointDelete = [](QWidget* context, UserWaypoint waypoint) {
            return mapConfirmWaypointDelete(context, std::move(waypoint));
        };
        sheets.deleteUserWaypoint = [self](const QString& waypointId) {
            if (self) {
                self->remove(waypointId);
            }
        };
        sheets.showUserWaypointActions = [](QWidget* context, const UserWaypoint& waypoint, UserWaypointActions offered) {
            AdaptiveSheetOptions options;
            options.dialogMaxWidth = 440;
            options.dialogMaxHeight = 480;
            options.initialChildSize = 0.4;
            options.minChildSize = 0.25;
            options.maxChildSize = 0.6;
            AdaptiveSheet::open(context, [waypoint, offered](AdaptiveSheet& sheet) -> QWidget* {
                QPointer<AdaptiveSheet> open(&sheet);
                // Each action closes the sheet first, then acts.
                const auto closing = [open](const std::function<void()>& act) -> std::function<void()> {
                    if (!act) {
                        return {};
                    }
                    return [open, act] {
                        if (open) {
                            open->dismiss();
                        }
                        act();
                    };
                };
                UserWaypointActionsSheet::Actions actions;
                actions.onAddToRoute = closing(offered.addToRoute);
                actions.onDirectTo = closing(offered.directTo);
                actions.onShare = closing(offered.share);
                actions.onEdit = closing(offered.edit);
                actions.onDelete = closing(offered.remove);
                return new UserWaypointActionsSheet(waypoint, offered.distanceText, std::move(actions));
            }, options);
        };
        // Route planning's add-waypoint sheet takes this hook over when it is connected.
        if (!sheets.showAddWaypointSheet) {
            sheets.showAddWaypointSheet = [self](QWidget*, AddWaypointSheetRequest request) {
                if (self) {
                    self->offerSave(std::move(request.onSave));
                }
            };
        }
    });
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

void MapUserWaypoints::offerSave(std::function<void()> save)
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
    QAction* action = m_menu->addAction(QStringLiteral("Save Waypoint"));
    action->setObjectName(QStringLiteral("map_save_waypoint"));
    connect(action, &QAction::triggered, this, [save = std::move(save)] {
        if (save) {
            save();
        }
    });
    // At the pointer, which is where the press or the right click was.
    m_menu->popup(QCursor::pos());
}

void MapUserWaypoints::showActions(const UserWaypoint& waypoint)
{
    if (m_map) {
        m_map->taps().showUserWaypointActions(waypoint);
    }
}

QCoro::Task<void> MapUserWaypoints::remove(QString waypointId)
{
    QCoro::Task<Result<>> removing = m_repository.remove(waypointId);
    const Result<> removed = co_await std::move(removing);
    // A failed delete leaves the waypoint on the map; the pilot may try again.
    if (!removed.isSuccess()) {
        AppLogger::warning(kMapUserWaypointsLog, QStringLiteral("delete failed"));
    }
}

} // namespace qm
