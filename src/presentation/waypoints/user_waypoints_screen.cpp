#include "presentation/waypoints/user_waypoints_screen.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/waypoints/accept_waypoint_dialog.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/user_waypoint_actions_sheet.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* waypointsText(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    auto* label = new QLabel(text);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    return label;
}

// A tile that reports clicks on itself (not on its buttons).
class WaypointTileFrame : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
            onTap();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap) {
            onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

QToolButton* tileButton(const QString& icon, QRgb color, const QString& tooltip, const QString& key)
{
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(color)));
    button->setIconSize({22, 22});
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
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
    connect(m_shareAll, &QToolButton::clicked, this, [this] { m_cubit->share(m_cubit->state().waypoints); });
    connect(m_refresh, &QToolButton::clicked, this, [this] { forcedRefresh(); });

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
    m_emptyText = waypointsText(QString(), 14, AppTheme::bodyWeak);
    m_emptyText->setObjectName(QStringLiteral("waypoints_empty_text"));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setMaximumWidth(420);
    emptyLayout->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_body->addWidget(empty);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("waypoints_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listContent = new QWidget;
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(12, 12, 12, 12);
    m_listLayout->setSpacing(8);
    m_listLayout->addStretch();
    scroll->setWidget(new ConstrainedContent(m_listContent));
    m_body->addWidget(scroll);
    outer->addWidget(m_body, 1);

    connect(m_cubit.get(), &UserWaypointsCubit::stateChanged, this, &UserWaypointsScreen::render);
    render();
    m_cubit->load();
    m_cubit->refreshFromServer(false);
}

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
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> UserWaypointsScreen::forcedRefresh()
{
    if (m_refreshing) {
        co_return;
    }
    QPointer<UserWaypointsScreen> self(this);
    m_refreshing = true;
    m_refresh->setEnabled(false);
    co_await m_cubit->refreshFromServer(true);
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
    if (state.waypoints.empty()) {
        if (state.isLoading) {
            m_body->setCurrentIndex(0);
            return;
        }
        m_emptyText->setText(state.error.value_or(QStringLiteral("Touch and hold anywhere on the map, then tap Save Waypoint. Named "
                                                                 "waypoints work in routes and sync to your other devices.")));
        m_body->setCurrentIndex(1);
        m_shown.clear();
        return;
    }
    m_body->setCurrentIndex(2);
    if (state.waypoints == m_shown) {
        return;
    }
    m_shown = state.waypoints;
    while (m_listLayout->count() > 1) {
        QLayoutItem* item = m_listLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    int index = 0;
    for (const UserWaypoint& waypoint : m_shown) {
        m_listLayout->insertWidget(index++, tile(waypoint));
    }
}

QWidget* UserWaypointsScreen::tile(const UserWaypoint& waypoint)
{
    auto* frame = new WaypointTileFrame;
    frame->setObjectName(QStringLiteral("waypoint_tile_") + waypoint.name);
    frame->setFocusPolicy(Qt::StrongFocus);
    frame->setCursor(Qt::PointingHandCursor);
    frame->setToolTip(QStringLiteral("Edit ") + waypoint.name);
    frame->setStyleSheet(QStringLiteral("WaypointTileFrame, QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                                        "QFrame#%1:focus { border-color: %4; }")
                             .arg(frame->objectName(), QColor::fromRgba(AppTheme::surface).name(), QColor::fromRgba(AppTheme::raised).name(),
                                  QColor::fromRgba(AppTheme::focusBorder).name()));
    frame->onTap = [this, waypoint] { edit(waypoint); };
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 6, 10);
    row->setSpacing(12);
    auto* flag = new QLabel;
    flag->setPixmap(MaterialIcons::icon(QStringLiteral("flag"), QColor::fromRgba(AppTheme::secondary)).pixmap(24, 24));
    row->addWidget(flag, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = waypointsText(waypoint.name, 16, AppTheme::title, true);
    texts->addWidget(name);
    texts->addWidget(waypointsText(SaveWaypointDialog::positionText(waypoint.lat, waypoint.lng), 13, AppTheme::bodyWeak));
    if (waypoint.note) {
        auto* note = waypointsText(*waypoint.note, 13, AppTheme::body);
        note->setWordWrap(true);
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(note);
    }
    row->addLayout(texts, 1);
    QToolButton* share = tileButton(QStringLiteral("share"), AppTheme::accent, QStringLiteral("Share ") + waypoint.name,
                                    QStringLiteral("waypoint_share_") + waypoint.name);
    QToolButton* remove = tileButton(QStringLiteral("delete"), AppTheme::error, QStringLiteral("Delete ") + waypoint.name,
                                     QStringLiteral("waypoint_delete_") + waypoint.name);
    connect(share, &QToolButton::clicked, this, [this, waypoint] { m_cubit->share({waypoint}); });
    connect(remove, &QToolButton::clicked, this, [this, waypoint] { confirmDelete(waypoint); });
    row->addWidget(share);
    row->addWidget(remove);
    return frame;
}

QCoro::Task<void> UserWaypointsScreen::confirmDelete(UserWaypoint waypoint)
{
    QPointer<UserWaypointsScreen> self(this);
    const bool yes = co_await confirmUserWaypointDelete(this, waypoint);
    if (!self || !yes) {
        co_return;
    }
    co_await m_cubit->remove(waypoint.id);
}

QCoro::Task<void> UserWaypointsScreen::edit(UserWaypoint waypoint)
{
    // The list follows the save through the revision counter.
    const std::optional<UserWaypoint> existing = waypoint;
    co_await SaveWaypointDialog::show(this, waypoint.location(), existing, m_cubit->repository());
}

} // namespace qm
