#pragma once

#include "domain/flight_plan/nav_log_leg.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

#include <array>
#include <optional>
#include <vector>

namespace qm {

// The navigation log's leg table: one row per leg, the columns "WPT" to "REM". Cells carry their
// colours (phase of the waypoint pair, cyan ground speed with a known wind, amber or red fuel
// remaining), alignment and, where the log names one, the key a test or a screen reader finds
// them by ("key_navlog_dist_3").
class NavLogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { wpt, crs, dist, alt, wind, tas, gs, hdg, ete, eta, fuel, rem, columnCount_ };
    // The cell's key, or no value.
    static constexpr int KeyRole = Qt::UserRole + 1;

    static constexpr QRgb climbGreen = 0xFF4ADE80;
    static constexpr QRgb descentBlue = 0xFF60A5FA;
    static constexpr QRgb windCyan = 0xFF22D3EE;
    static constexpr QRgb remainingRed = 0xFFF44336;
    static constexpr QRgb remainingAmber = 0xFFFBBF24;
    static constexpr QRgb remainingGrey = 0xFF94A3B8;

    explicit NavLogTableModel(QObject* parent = nullptr);

    // Rows past the new count are removed and new ones added at the end; of the rows kept, those
    // whose leg changed are reported changed, so an edit repaints what it changed.
    void setLegs(std::vector<NavLogLeg> legs);
    const std::vector<NavLogLeg>& legs() const { return m_legs; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The cell whose key is given (invalid when none carries it).
    QModelIndex indexForKey(const QString& key) const;

    // "270/15" with a direction and a speed, "L/V" with a speed alone, "--" without one.
    static QString windCellLabel(const NavLogLeg& leg);
    // Red below 0 gallons, amber below 5, grey otherwise.
    static QColor remainingColor(double fuelRemainingGal);
    static QString cellText(const NavLogLeg& leg, int column);

private:
    // A row's texts, formatted when the view first asks for them and kept until its leg changes:
    // every repaint asks for each shown cell's text.
    using RowTexts = std::array<QString, columnCount_>;
    const RowTexts& rowTexts(int row) const;

    std::vector<NavLogLeg> m_legs;
    mutable std::vector<std::optional<RowTexts>> m_texts;
    // The faces of the cells, made once: the view asks for a cell's font every time it paints it.
    QFont m_waypointFont;
    QFont m_valueFont;
    QFont m_groundSpeedFont;
};

} // namespace qm
