#include "presentation/waypoints/user_waypoint_actions_sheet.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/waypoints/save_waypoint_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* actionsText(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    auto* label = new QLabel(text);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    return label;
}

// A tinted tile: icon and label in the colour over the same colour at 15 %.
QPushButton* actionButton(const QString& icon, const QString& label, const QColor& color, const QString& key, std::function<void()> action)
{
    auto* button = new QPushButton(MaterialIcons::icon(icon, color), label);
    button->setObjectName(key);
    button->setIconSize({20, 20});
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QColor tint = color;
    tint.setAlphaF(0.15);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); color: %5; border: none; border-radius: 12px;"
                                         " font-weight: 600; padding: 0 8px; } QPushButton:hover { background: rgba(%1,%2,%3,0.28); }")
                              .arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alphaF()).arg(color.name()));
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return button;
}

} // namespace

UserWaypointActionsSheet::UserWaypointActionsSheet(UserWaypoint waypoint, std::optional<QString> distanceText, Actions actions,
                                                   QWidget* parent)
    : QWidget(parent), m_waypoint(std::move(waypoint))
{
    setObjectName(QStringLiteral("user_waypoint_actions_sheet"));
    auto* column = new QVBoxLayout(this);
    // The sheet around it draws the drag handle.
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = new QLabel;
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcons::icon(QStringLiteral("flag"), QColor::fromRgba(AppTheme::secondary)).pixmap(24, 24));
    badge->setStyleSheet(QStringLiteral("background: rgba(251,191,36,0.15); border-radius: 20px;"));
    header->addWidget(badge);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = actionsText(m_waypoint.name, 18, AppTheme::title, true);
    name->setObjectName(QStringLiteral("waypoint_sheet_name"));
    names->addWidget(name);
    names->addWidget(actionsText(SaveWaypointDialog::positionText(m_waypoint.lat, m_waypoint.lng), 13, AppTheme::bodyWeak));
    header->addLayout(names, 1);
    if (distanceText) {
        auto* distance = actionsText(*distanceText, 15, AppTheme::accent, true);
        distance->setObjectName(QStringLiteral("waypoint_sheet_distance"));
        header->addWidget(distance);
    }
    column->addLayout(header);
    if (m_waypoint.note) {
        auto* note = actionsText(*m_waypoint.note, 14, AppTheme::body);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("waypoint_sheet_note"));
        column->addWidget(note);
    }
    const QColor accent = QColor::fromRgba(AppTheme::accent);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(actionButton(QStringLiteral("add"), QStringLiteral("Add to Route"), accent, QStringLiteral("waypoint_action_add_route"),
                                  actions.onAddToRoute));
    if (actions.onDirectTo) {
        first->addWidget(actionButton(QStringLiteral("navigation"), QStringLiteral("Direct To"), QColor::fromRgba(0xFFE879F9),
                                      QStringLiteral("waypoint_action_direct_to"), actions.onDirectTo));
    }
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(actionButton(QStringLiteral("share"), QStringLiteral("Share"), accent, QStringLiteral("waypoint_action_share"), actions.onShare));
    second->addWidget(actionButton(QStringLiteral("edit"), QStringLiteral("Edit"), accent, QStringLiteral("waypoint_action_edit"), actions.onEdit));
    second->addWidget(actionButton(QStringLiteral("delete"), QStringLiteral("Delete"), QColor::fromRgba(AppTheme::error),
                                   QStringLiteral("waypoint_action_delete"), actions.onDelete));
    column->addLayout(second);
    // Extra height of a tall sheet goes below the buttons, not between the rows.
    column->addStretch(1);
}

QCoro::Task<bool> confirmUserWaypointDelete(QWidget* context, const UserWaypoint& waypoint)
{
    ConfirmDialog* dialog = ConfirmDialog::open(context, QStringLiteral("Delete ") + waypoint.name + u'?',
                                                QStringLiteral("This removes the waypoint from all your devices."), QStringLiteral("Delete"), true);
    dialog->actionButton()->setObjectName(QStringLiteral("waypoint_delete_confirm"));
    const std::optional<std::any> answer = co_await dialog->completion();
    if (!answer) {
        co_return false;
    }
    const bool* confirmed = std::any_cast<bool>(&*answer);
    co_return confirmed && *confirmed;
}

} // namespace qm
