#pragma once

#include "domain/flight_plan/flight_stats.h"
#include "domain/navigation/units.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

namespace qm {

// The route panel's line of route figures: "DIST", "ETE" and "FUEL" side by side, thin rules
// between them. Without an aircraft the time and fuel read "--" in grey with an information mark,
// while the distance stays lit. The line shrinks to fit a narrow panel (never grows). The
// distance unit is the pilot's, read from the preferences holder above the row each time it is
// given figures; the row does not follow later changes by itself.
class FlightStatsRow : public QWidget {
    Q_OBJECT
public:
    // One figure as it is drawn.
    struct Item {
        QString label;
        QString value;
        QColor accent;
        bool active = false;
        bool windsMark = false;
        // The value's colour: the accent when active, grey otherwise.
        QColor valueColor() const;
        // The information mark after an inactive "--".
        bool infoMark() const { return !active && value == QStringLiteral("--"); }
    };

    static constexpr QRgb inactiveGrey = 0xFF64748B;

    explicit FlightStatsRow(QWidget* parent = nullptr);

    // The unit when no preferences holder is found above the row (tests, the gallery).
    void setFallbackUnits(DistanceUnits units) { m_fallbackUnits = units; }
    void setStats(const FlightStats& stats, bool aircraftSelected);
    const FlightStats& stats() const { return m_stats; }
    const std::vector<Item>& items() const { return m_items; }
    // The items' three-figure summary as read aloud: "DIST 123 nm, ETE 1h05m, FUEL 12.3 gal".
    QString summaryText() const;

    // The three items for the figures in the given unit.
    static std::vector<Item> itemsFor(const FlightStats& stats, bool aircraftSelected, DistanceUnits units);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width the line needs at its natural size.
    int naturalWidth() const;

    FlightStats m_stats;
    std::vector<Item> m_items;
    DistanceUnits m_fallbackUnits = DistanceUnits::nm;
};

} // namespace qm
