#pragma once

#include "domain/aviation/airport.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class FuelPriceSummary;

// One airport of a result list: the ICAO id (or the id) in a 60 px box, the name on one line,
// "city, state", the cheapest 100LL and Jet-A prices when known, a blue "TWR" badge for towered
// airports and a chevron. The whole card is one tap target (mouse, or Enter/Space with focus).
// Painted, apart from the price chips, so a list of fifty costs little.
class AirportSearchResultTile : public QWidget {
    Q_OBJECT
public:
    AirportSearchResultTile(Airport airport, std::function<void()> onTap, std::optional<double> avgas100ll,
                            std::optional<double> jetA, QWidget* parent = nullptr);

    const Airport& airport() const { return m_airport; }
    // The identifier in the box: the ICAO id, else the id.
    QString displayId() const;
    // "city, state" as they stand.
    QString placeText() const;
    bool hasPriceLine() const { return m_prices != nullptr; }
    FuelPriceSummary* prices() const { return m_prices; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Airport m_airport;
    std::function<void()> m_onTap;
    FuelPriceSummary* m_prices = nullptr;
    bool m_hover = false;
};

} // namespace qm
