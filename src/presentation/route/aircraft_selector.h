#pragma once

#include "domain/aircraft/aircraft.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace qm {

// The aircraft chip of the route panel's header: the selected aircraft's tail number and a menu of
// the pilot's aircraft (each with its type and cruise speed in the pilot's speed unit, and a
// "Default" badge), "Weight & Balance" for the selected aircraft when the host offers it, and
// "Clear selection". With no aircraft at all it is an inert grey "No aircraft".
class AircraftSelector : public QPushButton {
    Q_OBJECT
public:
    using Selected = std::function<void(std::optional<Aircraft> aircraft)>;
    using WeightBalance = std::function<void()>;

    AircraftSelector(Selected onSelected, WeightBalance onWeightBalance, QWidget* parent = nullptr);

    void setAircraft(std::vector<Aircraft> aircraft, std::optional<Aircraft> selected);
    const std::optional<Aircraft>& selected() const { return m_selected; }

    // Opens the menu under the chip (null with no aircraft); shown, not waited for.
    QMenu* openMenu();
    QMenu* menu() const { return m_menu; }

private:
    void refresh();

    Selected m_onSelected;
    WeightBalance m_onWeightBalance;
    std::vector<Aircraft> m_aircraft;
    std::optional<Aircraft> m_selected;
    QPointer<QMenu> m_menu;
};

} // namespace qm
