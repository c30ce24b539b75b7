/*
 * Shows the selected aircraft on a chip and lets the pilot pick another from a menu. setAircraft
 * stores the list and the selection, and refresh derives the chip's text, icon and colours from
 * them. A click runs openMenu, which builds a new menu from the same two members. A choice goes
 * out through the callbacks and does not alter the selection here, so the chip changes only when
 * the host calls setAircraft again.
 */
#include "presentation/route/aircraft_selector.h"

#include "presentation/common/app_theme.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/route/route_panel_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace qm {
namespace {

// One aircraft of the menu: a check mark for the selected one, the tail number over its type and
// cruise speed, and the "Default" badge.
QWidget* aircraftMenuItem(const Aircraft& aircraft, bool selected, SpeedUnits units, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("aircraft_item_") + aircraft.id);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumWidth(220);
    row->setFixedHeight(44);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                      "QPushButton:hover { background: rgba(51,65,85,200); }"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 2, 12, 2);
    line->setSpacing(8);
    // The label is made even without a check mark, and its fixed width keeps the tail numbers of
    // all rows aligned.
    auto* check = new QLabel(selected ? MaterialIcons::glyph(QStringLiteral("check")) : QString(), row);
    check->setFont(MaterialIcons::font(16));
    check->setFixedWidth(18);
    check->setStyleSheet(QStringLiteral("color: #60A5FA;"));
    line->addWidget(check);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(RoutePanelKit::label(aircraft.tailNumber, 0xFFF1F5F9, 13, QFont::DemiBold, row));
    texts->addWidget(RoutePanelKit::label(aircraft.type + QStringLiteral(" • ") + UnitFormatter::speed(units, aircraft.cruiseSpeedKts),
                                          0xFF94A3B8, 11, QFont::Normal, row));
    // The texts take the spare width, which puts the badge at the right edge.
    line->addLayout(texts, 1);
    if (aircraft.isDefault) {
        auto* badge = new QLabel(QStringLiteral("Default"), row);
        badge->setStyleSheet(QStringLiteral("color: #4ADE80; background: rgba(34,197,94,51); border-radius: 4px; padding: 1px 5px;"
                                            " font-size: 10px; font-weight: 700;"));
        line->addWidget(badge);
    }
    return row;
}

} // namespace

AircraftSelector::AircraftSelector(Selected onSelected, WeightBalance onWeightBalance, QWidget* parent)
    : QPushButton(parent), m_onSelected(std::move(onSelected)), m_onWeightBalance(std::move(onWeightBalance))
{
    setObjectName(QStringLiteral("key_aircraft_selector"));
    setFixedHeight(26);
    setIconSize(QSize(15, 15));
    connect(this, &QPushButton::clicked, this, [this] { openMenu(); });
    refresh();
}

// An empty list shows "No aircraft" even if a selection is given. A menu already open is not
// rebuilt and keeps the aircraft it was opened with.
void AircraftSelector::setAircraft(std::vector<Aircraft> aircraft, std::optional<Aircraft> selected)
{
    m_aircraft = std::move(aircraft);
    m_selected = std::move(selected);
    refresh();
}

void AircraftSelector::refresh()
{
    if (m_aircraft.empty()) {
        setText(QStringLiteral("No aircraft"));
        setIcon(MaterialIcons::icon(QStringLiteral("flight"), QColor(0x64, 0x74, 0x8B)));
        setToolTip(QStringLiteral("Add an aircraft in Settings to plan fuel and time"));
        setCursor(Qt::ArrowCursor);
        setStyleSheet(QStringLiteral("QPushButton { color: #64748B; font-style: italic; border: 1px solid #334155; border-radius: 12px;"
                                     " padding: 0 8px; background: transparent; font-size: 12px; }"));
        return;
    }
    const bool chosen = m_selected.has_value();
    setText((chosen ? m_selected->tailNumber : QStringLiteral("Aircraft")) + QStringLiteral("  ▾"));
    setIcon(MaterialIcons::icon(QStringLiteral("flight"), QColor::fromRgba(chosen ? 0xFF60A5FA : 0xFF94A3B8)));
    setToolTip(QStringLiteral("Select aircraft"));
    setCursor(Qt::PointingHandCursor);
    // Without a selection the chip stays clickable, but its text and border are grey.
    setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 12px; padding: 0 8px;"
                                 " background: transparent; font-size: 12px; font-weight: 600; }"
                                 "QPushButton:hover { background: rgba(51,65,85,160); }")
                      .arg(chosen ? QStringLiteral("#E2E8F0") : QStringLiteral("#94A3B8"),
                           chosen ? AppTheme::rgba(0xFF3B82F6, 0.5) : QStringLiteral("#334155")));
}

QMenu* AircraftSelector::openMenu()
{
    if (m_aircraft.empty()) {
        return nullptr;
    }
    // A menu from an earlier call may still be there; it is discarded so that m_menu refers to the
    // newest.
    if (m_menu) {
        m_menu->deleteLater();
    }
    // The unit is read at each opening, so a changed preference shows the next time the menu is
    // built. Without a preferences holder the speeds are in knots.
    const PreferencesBloc* preferences = HolderScope::find<PreferencesBloc>(this);
    const SpeedUnits units = preferences ? preferences->state().preferences.speedUnits : SpeedUnits::kts;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("aircraft_selector_menu"));
    // The menu deletes itself when closed; m_menu is a QPointer and so becomes null then instead
    // of dangling.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(std::max(200, width()));
    for (const Aircraft& aircraft : m_aircraft) {
        auto* action = new QWidgetAction(menu);
        action->setObjectName(QStringLiteral("aircraft_action_") + aircraft.id);
        action->setText(aircraft.tailNumber);
        // The cast cannot fail, as aircraftMenuItem builds a QPushButton. The selection is matched
        // by id, so the check mark survives a change to the aircraft's other fields.
        auto* row = qobject_cast<QPushButton*>(aircraftMenuItem(aircraft, m_selected && m_selected->id == aircraft.id, units, menu));
        action->setDefaultWidget(row);
        // The row's button takes the mouse click itself, so the click has to be passed on to the
        // action.
        connect(row, &QPushButton::clicked, action, &QAction::trigger);
        // The aircraft is captured by value because setAircraft may replace the list while the
        // menu is open. The menu is closed by hand, as a click on an embedded button does not
        // close it. Deletion on close is deferred to the event loop, so this lambda is still
        // intact when the callback runs.
        connect(action, &QAction::triggered, this, [this, menu, aircraft] {
            menu->close();
            if (m_onSelected) {
                m_onSelected(aircraft);
            }
        });
        menu->addAction(action);
    }
    menu->addSeparator();
    if (m_selected && m_onWeightBalance) {
        // "&&": a single "&" would make the B a mnemonic and hide the ampersand.
        QAction* wb = menu->addAction(MaterialIcons::icon(QStringLiteral("balance")), QStringLiteral("Weight && Balance"));
        wb->setObjectName(QStringLiteral("key_aircraft_selector_wb"));
        connect(wb, &QAction::triggered, this, [this] {
            if (m_onWeightBalance) {
                m_onWeightBalance();
            }
        });
    }
    // Offered whether or not an aircraft is selected; the host receives an empty optional.
    QAction* clear = menu->addAction(MaterialIcons::icon(QStringLiteral("clear")), QStringLiteral("Clear selection"));
    clear->setObjectName(QStringLiteral("aircraft_clear_selection"));
    connect(clear, &QAction::triggered, this, [this] {
        if (m_onSelected) {
            m_onSelected(std::nullopt);
        }
    });
    // The point is the chip's bottom left corner, so the menu drops down from its lower edge.
    menu->popup(mapToGlobal(QPoint(0, height())));
    m_menu = menu;
    return menu;
}

} // namespace qm
