#include "presentation/route/nav_log_table_model.h"

#include "presentation/route/route_panel_kit.h"

#include <QFont>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qm {
namespace {

const char* const kNavLogHeadings[] = {"WPT", "CRS", "DIST", "ALT", "WIND", "TAS", "GS", "HDG", "ETE", "ETA", "FUEL", "REM"};

QString navLogRounded(double value)
{
    return QString::number(std::llround(value));
}

bool navLogNumberColumn(int column)
{
    switch (column) {
    case NavLogTableModel::wpt:
    case NavLogTableModel::wind:
    case NavLogTableModel::ete:
    case NavLogTableModel::eta:
        return false;
    default:
        return true;
    }
}

} // namespace

NavLogTableModel::NavLogTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_waypointFont(RoutePanelKit::mono(11, QFont::Normal)), m_valueFont(RoutePanelKit::mono(12, QFont::Normal)),
      m_groundSpeedFont(RoutePanelKit::mono(12, QFont::Bold))
{
}

void NavLogTableModel::setLegs(std::vector<NavLogLeg> legs)
{
    // The view keeps its columns' widths through an edit (a reset would forget them).
    const int before = rowCount();
    const int after = static_cast<int>(legs.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_legs.resize(legs.size());
        m_texts.resize(legs.size());
        endRemoveRows();
    }
    const int kept = std::min(before, after);
    int changedFrom = -1;
    for (int row = 0; row <= kept; ++row) {
        const bool changed = row < kept && !(m_legs[static_cast<std::size_t>(row)] == legs[static_cast<std::size_t>(row)]);
        if (changed) {
            m_legs[static_cast<std::size_t>(row)] = std::move(legs[static_cast<std::size_t>(row)]);
            m_texts[static_cast<std::size_t>(row)].reset();
            if (changedFrom < 0) {
                changedFrom = row;
            }
        } else if (changedFrom >= 0) {
            Q_EMIT dataChanged(index(changedFrom, 0), index(row - 1, columnCount_ - 1));
            changedFrom = -1;
        }
    }
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_legs.insert(m_legs.end(), std::make_move_iterator(legs.begin() + before), std::make_move_iterator(legs.end()));
        m_texts.resize(m_legs.size());
        endInsertRows();
    }
}

int NavLogTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_legs.size());
}

int NavLogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QString NavLogTableModel::windCellLabel(const NavLogLeg& leg)
{
    if (leg.windDirection && leg.windSpeedKts) {
        return navLogRounded(*leg.windDirection) + QLatin1Char('/') + navLogRounded(*leg.windSpeedKts);
    }
    if (leg.windSpeedKts) {
        return QStringLiteral("L/V");
    }
    return QStringLiteral("--");
}

QColor NavLogTableModel::remainingColor(double fuelRemainingGal)
{
    if (fuelRemainingGal < 0) {
        return QColor::fromRgba(remainingRed);
    }
    if (fuelRemainingGal < 5) {
        return QColor::fromRgba(remainingAmber);
    }
    return QColor::fromRgba(remainingGrey);
}

QString NavLogTableModel::cellText(const NavLogLeg& leg, int column)
{
    switch (column) {
    case wpt:
        return leg.fromId + QLatin1Char('\n') + leg.toId;
    case crs:
        return navLogRounded(leg.trueCourse) + QStringLiteral("°");
    case dist:
        return QString::number(leg.distanceNm, 'f', 1);
    case alt:
        return QString::number(leg.altitudeFt);
    case wind:
        return windCellLabel(leg);
    case tas:
        return navLogRounded(leg.trueAirspeedKts);
    case gs:
        return navLogRounded(leg.groundSpeedKts);
    case hdg:
        return navLogRounded(leg.heading) + QStringLiteral("°");
    case ete:
        return leg.eteFormatted();
    case eta:
        return leg.etaFormatted();
    case fuel:
        return QString::number(leg.legFuelGal, 'f', 1);
    case rem:
        return QString::number(leg.fuelRemainingGal, 'f', 1);
    default:
        return {};
    }
}

const NavLogTableModel::RowTexts& NavLogTableModel::rowTexts(int row) const
{
    std::optional<RowTexts>& texts = m_texts[static_cast<std::size_t>(row)];
    if (!texts) {
        const NavLogLeg& leg = m_legs[static_cast<std::size_t>(row)];
        texts.emplace();
        for (int column = 0; column < columnCount_; ++column) {
            (*texts)[static_cast<std::size_t>(column)] = cellText(leg, column);
        }
    }
    return *texts;
}

QVariant NavLogTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount_) {
        return {};
    }
    const NavLogLeg& leg = m_legs[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowTexts(index.row())[static_cast<std::size_t>(column)];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter | (navLogNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft)));
    case Qt::ForegroundRole:
        if (column == wpt) {
            return leg.phase == FlightPhase::climb     ? QColor::fromRgba(climbGreen)
                : leg.phase == FlightPhase::descent ? QColor::fromRgba(descentBlue)
                                                    : QColor(Qt::white);
        }
        if (column == gs && leg.windDirection && leg.windSpeedKts) {
            return QColor::fromRgba(windCyan);
        }
        if (column == rem) {
            return remainingColor(leg.fuelRemainingGal);
        }
        return QColor(0xE2, 0xE8, 0xF0);
    case Qt::BackgroundRole:
        if (leg.phase == FlightPhase::climb) {
            QColor tint = QColor::fromRgba(climbGreen);
            tint.setAlphaF(0.05f);
            return tint;
        }
        if (leg.phase == FlightPhase::descent) {
            QColor tint = QColor::fromRgba(descentBlue);
            tint.setAlphaF(0.05f);
            return tint;
        }
        return {};
    case Qt::FontRole:
        return column == wpt ? m_waypointFont : column == gs ? m_groundSpeedFont : m_valueFont;
    case KeyRole:
        switch (column) {
        case wpt:
            return QStringLiteral("key_navlog_row_%1").arg(index.row());
        case dist:
            return QStringLiteral("key_navlog_dist_%1").arg(index.row());
        case wind:
            return QStringLiteral("key_navlog_wind_%1").arg(index.row());
        case hdg:
            return QStringLiteral("key_navlog_hdg_%1").arg(index.row());
        case eta:
            return QStringLiteral("key_navlog_eta_%1").arg(index.row());
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant NavLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(kNavLogHeadings[section]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter | (navLogNumberColumn(section) ? Qt::AlignRight : Qt::AlignLeft)));
    case Qt::ToolTipRole:
        switch (section) {
        case crs: return QStringLiteral("True course");
        case hdg: return QStringLiteral("True heading (course corrected for the wind)");
        case wind: return QStringLiteral("Wind aloft at the leg's altitude, true direction / knots");
        case fuel: return QStringLiteral("Fuel burned on the leg, gallons");
        case rem: return QStringLiteral("Fuel remaining at the end of the leg, gallons");
        default: return {};
        }
    default:
        return {};
    }
}

Qt::ItemFlags NavLogTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QModelIndex NavLogTableModel::indexForKey(const QString& key) const
{
    static const QRegularExpression pattern(QStringLiteral("^key_navlog_(row|dist|wind|hdg|eta)_(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(key);
    if (!match.hasMatch()) {
        return {};
    }
    const int row = match.captured(2).toInt();
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    const QString kind = match.captured(1);
    const int column = kind == QStringLiteral("row") ? wpt : kind == QStringLiteral("dist") ? dist : kind == QStringLiteral("wind") ? wind
        : kind == QStringLiteral("hdg")                ? hdg
                                                       : eta;
    return index(row, column);
}

} // namespace qm
