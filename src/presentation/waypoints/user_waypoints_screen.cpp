/*
 * Shows the waypoints as one of three stacked pages and connects bar buttons, rows and keys to the
 * cubit. Data flows one way: an action changes the repository, the cubit reloads and emits
 * stateChanged, and render() picks the page and fills the model. No handler edits the rows itself.
 * The actions that wait, such as deleting or refreshing, are coroutines, so those that use the
 * screen after a wait first check that it still exists.
 */
#include "presentation/waypoints/user_waypoints_screen.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/waypoints/accept_waypoint_dialog.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/user_waypoint_actions_sheet.h"
#include "presentation/waypoints/user_waypoint_list_model.h"
#include "presentation/waypoints/user_waypoint_tile_delegate.h"

#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* waypointsText(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    return AppTheme::label(text, pixelSize, color, bold, false);
}

} // namespace

UserWaypointsScreen::UserWaypointsScreen(UserWaypointsRepository repository, ShareService* share, QWidget* parent)
    : QWidget(parent), m_cubit(std::make_unique<UserWaypointsCubit>(repository, share, repository.clock()))
{
    setObjectName(QStringLiteral("user_waypoints_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new ScreenAppBar(QStringLiteral("My Waypoints"), QStringLiteral("/settings"));
    QToolButton* accept = bar->addAction(QStringLiteral("content_paste"), QStringLiteral("Add shared waypoint"),
                                         QStringLiteral("accept_shared_waypoint"));
    m_shareAll = bar->addAction(QStringLiteral("share"), QStringLiteral("Share all"), QStringLiteral("share_all_waypoints"));
    m_refresh = bar->addAction(QStringLiteral("refresh"), QStringLiteral("Refresh from your other devices (F5)"),
                               QStringLiteral("refresh_waypoints"));
    outer->addWidget(bar);
    connect(accept, &QToolButton::clicked, this, [this] { AcceptWaypointDialog::show(this, m_cubit->repository(), std::nullopt); });
    // Reads the state at the moment of the click, so it shares the list as it is then, not as it
    // was when the screen was built.
    connect(m_shareAll, &QToolButton::clicked, this, [this] { m_cubit->share(m_cubit->state().waypoints); });
    connect(m_refresh, &QToolButton::clicked, this, [this] { forcedRefresh(); });

    // The order of addWidget() matters: loading is page 0, empty is page 1 and the list is page 2.
    // render(), shownState() and keyPressEvent() use these bare numbers and must change along with
    // it.
    m_body = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    m_spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
    m_spinner->setFixedSize(36, 36);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("waypoints_empty_state"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(32, 32, 32, 32);
    emptyLayout->addStretch();
    auto* flag = new QLabel;
    flag->setPixmap(MaterialIcons::icon(QStringLiteral("flag"), QColor::fromRgba(AppTheme::muted)).pixmap(64, 64));
    emptyLayout->addWidget(flag, 0, Qt::AlignHCenter);
    auto* heading = waypointsText(QStringLiteral("No waypoints yet"), 20, AppTheme::title, true);
    heading->setObjectName(QStringLiteral("waypoints_empty_heading"));
    emptyLayout->addWidget(heading, 0, Qt::AlignHCenter);
    // Starts blank; render() writes the error or the hint into it.
    m_emptyText = waypointsText(QString(), 14, AppTheme::bodyWeak);
    m_emptyText->setObjectName(QStringLiteral("waypoints_empty_text"));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setMaximumWidth(420);
    // Centred by stretches rather than by an alignment: an aligned item is laid out at its
    // one-line height and the wrapped lines below it were cut off.
    auto* textRow = new QHBoxLayout;
    textRow->addStretch();
    textRow->addWidget(m_emptyText, 1);
    textRow->addStretch();
    emptyLayout->addLayout(textRow);
    emptyLayout->addStretch();
    m_body->addWidget(empty);

    m_model = new UserWaypointListModel(this);
    auto* delegate = new UserWaypointTileDelegate(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("waypoints_list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are 72 or 108 pixels high depending on the note, so the view may not take one row's
    // height for all.
    m_list->setUniformItemSizes(false);
    m_list->setSpacing(0);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; padding-top: 8px; }"));
    m_list->setCursor(Qt::PointingHandCursor);
    // The lambda's return type drops the reference, so it hands out a copy. Editing and deleting
    // wait for a dialog, and a reload in the meantime may replace the model's vector; a reference
    // into it would then dangle.
    const auto waypointAt = [this](const QModelIndex& index) { return m_model->waypointAt(index.row()); };
    connect(delegate, &UserWaypointTileDelegate::tileClicked, this, [this, waypointAt](const QModelIndex& i) { edit(waypointAt(i)); });
    connect(delegate, &UserWaypointTileDelegate::shareClicked, this,
            [this, waypointAt](const QModelIndex& i) { m_cubit->share({waypointAt(i)}); });
    connect(delegate, &UserWaypointTileDelegate::deleteClicked, this,
            [this, waypointAt](const QModelIndex& i) { confirmDelete(waypointAt(i)); });
    // Enter on the focused row edits it, Delete asks to delete it.
    connect(m_list, &QListView::activated, this, [this, waypointAt](const QModelIndex& i) {
        if (i.isValid()) {
            edit(waypointAt(i));
        }
    });
    m_body->addWidget(new ConstrainedContent(m_list));
    outer->addWidget(m_body, 1);

    // render() touches the bar buttons, the pages, the empty text and the model, so all of them
    // must exist by now. Connecting before load() means its first state change is not missed, and
    // the direct render() shows a page before any signal arrives. The cached list is asked for
    // first, then an unforced server refresh.
    connect(m_cubit.get(), &UserWaypointsCubit::stateChanged, this, &UserWaypointsScreen::render);
    render();
    m_cubit->load();
    m_cubit->refreshFromServer(false);
}

// Runs while the cubit and the widgets still exist: m_cubit is destroyed after this body, and the
// child widgets after that. A load() that resumes later finds the cubit closed or gone and emits
// nothing.
UserWaypointsScreen::~UserWaypointsScreen() { m_cubit->close(); }

QString UserWaypointsScreen::shownState() const
{
    switch (m_body->currentIndex()) {
    case 0: return QStringLiteral("loading");
    case 1: return QStringLiteral("empty");
    default: return QStringLiteral("list");
    }
}

void UserWaypointsScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        forcedRefresh();
        return;
    }
    // The page test keeps the key from acting on a row that is not on display, and the index test
    // covers a list without a current row.
    if (event->key() == Qt::Key_Delete && m_body->currentIndex() == 2 && m_list->currentIndex().isValid()) {
        confirmDelete(m_model->waypointAt(m_list->currentIndex().row()));
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> UserWaypointsScreen::forcedRefresh()
{
    // F5 does not go through the button, so disabling the button alone would not stop a second
    // refresh; the flag stops both ways in.
    if (m_refreshing) {
        co_return;
    }
    QPointer<UserWaypointsScreen> self(this);
    m_refreshing = true;
    m_refresh->setEnabled(false);
    co_await m_cubit->refreshFromServer(true);
    // The screen may have been closed during the server call, and then neither the flag nor the
    // button may be touched.
    if (!self) {
        co_return;
    }
    m_refreshing = false;
    m_refresh->setEnabled(true);
}

void UserWaypointsScreen::render()
{
    const UserWaypointsState& state = m_cubit->state();
    m_shareAll->setVisible(!state.waypoints.empty());
    // Waypoints win over loading and error: as long as the state holds some, the list page stays
    // up, without a spinner during a reload. The spinner and the error text appear only when there
    // is nothing to list.
    if (state.waypoints.empty()) {
        if (state.isLoading) {
            m_body->setCurrentIndex(0);
            return;
        }
        m_emptyText->setText(state.error.value_or(QStringLiteral("Touch and hold anywhere on the map, then tap Save Waypoint. Named "
                                                                 "waypoints work in routes and sync to your other devices.")));
        m_body->setCurrentIndex(1);
        // Clears rows left from an earlier state, for example after the last waypoint was deleted,
        // so that rowOf() and keyRect() no longer find them.
        m_model->setWaypoints({});
        return;
    }
    m_body->setCurrentIndex(2);
    // Cheap to call on each state change: an equal list causes no reset, so a change of the
    // loading flag alone keeps the selected row.
    m_model->setWaypoints(state.waypoints);
}

QRect UserWaypointsScreen::keyRect(const QString& key) const
{
    // Only the prefix is cut off and the rest is taken as the name, so names may contain
    // underscores. "waypoint_share_Home" skips the tile prefix, matches the second one, looks up
    // the row of "Home" and returns its share button.
    for (const auto& [prefix, part] : {std::pair{QStringLiteral("waypoint_tile_"), 0}, std::pair{QStringLiteral("waypoint_share_"), 1},
                                       std::pair{QStringLiteral("waypoint_delete_"), 2}}) {
        if (!key.startsWith(prefix)) {
            continue;
        }
        const int row = m_model->rowOf(key.mid(prefix.size()));
        if (row < 0) {
            return {};
        }
        // visualRect() follows the scroll position, so the result holds only until the list
        // scrolls or is laid out again.
        const QRect rowRect = m_list->visualRect(m_model->index(row));
        switch (part) {
        case 0: return UserWaypointTileDelegate::cardRect(rowRect);
        case 1: return UserWaypointTileDelegate::shareRect(rowRect);
        default: return UserWaypointTileDelegate::deleteRect(rowRect);
        }
    }
    return {};
}

QCoro::Task<void> UserWaypointsScreen::confirmDelete(UserWaypoint waypoint)
{
    QPointer<UserWaypointsScreen> self(this);
    // The waypoint was passed by value and lives in the coroutine's frame, so the reference given
    // to the dialog stays valid while it is open.
    const bool yes = co_await confirmUserWaypointDelete(this, waypoint);
    if (!self || !yes) {
        co_return;
    }
    // Removes by id rather than by row, as rows may have shifted while the question was open.
    co_await m_cubit->remove(waypoint.id);
}

QCoro::Task<void> UserWaypointsScreen::edit(UserWaypoint waypoint)
{
    // The list follows the save through the revision counter.
    const std::optional<UserWaypoint> existing = waypoint;
    // Nothing after this wait uses the screen, so no QPointer check is needed here, unlike in
    // confirmDelete(). Code added below it would need one.
    co_await SaveWaypointDialog::show(this, waypoint.location(), existing, m_cubit->repository());
}

} // namespace qm
