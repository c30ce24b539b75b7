#include "presentation/route/nav_log_fuel_summary.h"

#include "presentation/common/app_theme.h"
#include "presentation/route/nav_log_parts.h"
#include "presentation/route/nav_log_table_model.h"
#include "presentation/route/route_panel_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qm {
namespace {

QString chipStyle(bool selected)
{
    return selected ? QStringLiteral("QPushButton { color: #F5D0FE; background: %1; border: 1px solid %2; border-radius: 13px;"
                                     " padding: 0 10px; font-size: 12px; font-weight: 600; }")
                          .arg(AppTheme::rgba(RoutePanelKit::accent, 0.3), AppTheme::rgba(RoutePanelKit::accent, 0.7))
                    : QStringLiteral("QPushButton { color: #CBD5E1; background: transparent; border: 1px solid #334155; border-radius: 13px;"
                                     " padding: 0 10px; font-size: 12px; }"
                                     "QPushButton:hover { background: rgba(51,65,85,160); }");
}

} // namespace

NavLogFuelSummary::NavLogFuelSummary(std::function<void(FuelReserveType)> chosen, QWidget* parent)
    : QWidget(parent), m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("navlog_fuel_summary"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#navlog_fuel_summary { background: rgba(2,6,23,150); border-top: 1px solid #334155; }"));
    auto* bandColumn = new QVBoxLayout(this);
    bandColumn->setContentsMargins(12, 8, 12, 10);
    bandColumn->setSpacing(8);
    auto* reserveRow = new QHBoxLayout;
    reserveRow->setSpacing(8);
    reserveRow->addWidget(RoutePanelKit::label(QStringLiteral("Reserve Type:"), 0xFFCBD5E1, 12, QFont::DemiBold, this));
    auto* chipsScroll = new QScrollArea(this);
    chipsScroll->setObjectName(QStringLiteral("navlog_reserve_chips"));
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* chips = new QWidget;
    chips->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* chipsRow = new QHBoxLayout(chips);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(6);
    for (const FuelReserveType type : enumValues<FuelReserveType>()) {
        auto* chip = new QPushButton(enumLabel(type), chips);
        chip->setObjectName(QStringLiteral("key_navlog_reserve_") + enumName(type));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(26);
        connect(chip, &QPushButton::clicked, this, [this, type] {
            if (m_chosen) {
                m_chosen(type);
            }
        });
        chipsRow->addWidget(chip);
        m_reserveChips.push_back(chip);
    }
    chipsRow->addStretch();
    chipsScroll->setWidget(chips);
    // Room for the chips and, on a narrow panel, the sideways scroll bar under them.
    chipsScroll->setFixedHeight(28 + chipsScroll->horizontalScrollBar()->sizeHint().height());
    reserveRow->addWidget(chipsScroll, 1);
    bandColumn->addLayout(reserveRow);
    auto* fuelRow = new QHBoxLayout;
    fuelRow->setSpacing(8);
    fuelRow->addWidget(NavLogParts::stat(QStringLiteral("Trip Fuel"), m_tripFuel, RoutePanelKit::amber, Qt::AlignHCenter,
                                  QStringLiteral("navlog_trip_fuel"), this),
                       1);
    fuelRow->addWidget(NavLogParts::stat(QStringLiteral("Reserve"), m_reserveFuel, NavLogParts::grey, Qt::AlignHCenter, QStringLiteral("navlog_reserve_fuel"),
                                  this),
                       1);
    fuelRow->addWidget(NavLogParts::stat(QStringLiteral("Total Required"), m_totalRequired, 0xFFFFFFFF, Qt::AlignHCenter,
                                  QStringLiteral("navlog_total_required"), this),
                       1);
    fuelRow->addWidget(NavLogParts::stat(QStringLiteral("On Board"), m_onBoard, RoutePanelKit::cyan, Qt::AlignHCenter,
                                  QStringLiteral("navlog_fuel_on_board"), this),
                       1);
    bandColumn->addLayout(fuelRow);
    // Said in words as well as in the remaining column's colour.
    m_fuelWarning = RoutePanelKit::label(QString(), NavLogTableModel::remainingRed, 12, QFont::Bold, this);
    m_fuelWarning->setObjectName(QStringLiteral("navlog_fuel_warning"));
    m_fuelWarning->setWordWrap(true);
    m_fuelWarning->hide();
    bandColumn->addWidget(m_fuelWarning);
}

void NavLogFuelSummary::setLog(const NavLog& log, FuelReserveType reserveType)
{
    for (std::size_t i = 0; i < m_reserveChips.size(); ++i) {
        const bool selected = enumValues<FuelReserveType>()[i] == reserveType;
        NavLogParts::restyle(m_reserveChips[i], chipStyle(selected));
        m_reserveChips[i]->setProperty("selected", selected);
    }
    m_tripFuel->setText(NavLogParts::gallons(log.totalFuelGal()));
    m_reserveFuel->setText(NavLogParts::gallons(log.reserveFuelGal()));
    m_totalRequired->setText(NavLogParts::gallons(log.totalFuelWithReserveGal()));
    const double onBoard = log.legs.front().fuelRemainingGal + log.legs.front().cumulativeFuelGal;
    m_onBoard->setText(NavLogParts::gallons(onBoard));
    const QString shortfall = warning(log);
    m_fuelWarning->setText(shortfall);
    m_fuelWarning->setVisible(!shortfall.isEmpty());
}

QString NavLogFuelSummary::warning(const NavLog& log)
{
    if (log.legs.empty()) {
        return {};
    }
    const double left = log.legs.back().fuelRemainingGal;
    const QString destination = log.legs.back().toId.isEmpty() ? QStringLiteral("the destination") : log.legs.back().toId;
    for (const NavLogLeg& leg : log.legs) {
        if (leg.fuelRemainingGal < 0) {
            return QStringLiteral("Not enough fuel: the tanks run dry before ") +
                   (leg.toId.isEmpty() ? QStringLiteral("the end of leg %1").arg(leg.legNumber) : leg.toId) +
                   QStringLiteral(" (%1 gal short at %2).").arg(QString::number(-left, 'f', 1), destination);
        }
    }
    if (left < log.reserveFuelGal()) {
        return QStringLiteral("Below the reserve: %1 gal left at %2, %3 gal required.")
            .arg(QString::number(left, 'f', 1), destination, QString::number(log.reserveFuelGal(), 'f', 1));
    }
    return {};
}

} // namespace qm
