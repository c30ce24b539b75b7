#pragma once

#include "domain/flight_plan/fuel_reserve_type.h"
#include "domain/flight_plan/nav_log.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace qm {

// The NavLog's fuel summary on its darker band: the reserve rule's chips, trip fuel, reserve,
// total required and fuel on board, and any shortfall in words.
class NavLogFuelSummary : public QWidget {
    Q_OBJECT
public:
    // `chosen` hears the rule the pilot taps, the one in use included.
    NavLogFuelSummary(std::function<void(FuelReserveType)> chosen, QWidget* parent = nullptr);

    // Shows the log's figures with its rule's chip selected.
    void setLog(const NavLog& log, FuelReserveType reserveType);

    // The fuel plan's shortfall in words: tanks dry before a waypoint, or less than the reserve
    // left at the destination; empty when the fuel suffices.
    static QString warning(const NavLog& log);

private:
    std::function<void(FuelReserveType)> m_chosen;
    std::vector<QPushButton*> m_reserveChips;
    QLabel* m_tripFuel = nullptr;
    QLabel* m_reserveFuel = nullptr;
    QLabel* m_totalRequired = nullptr;
    QLabel* m_onBoard = nullptr;
    QLabel* m_fuelWarning = nullptr;
};

} // namespace qm
