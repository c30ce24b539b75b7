#pragma once

#include "presentation/common/quick_access_tool.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace qm {

class FlightPlanBloc;
class PreferencesStore;
class QuickAccessNavButton;
class TabShell;

// The frame around the tabs: the main navigation ("Map", "Airports", "Weather", "Route",
// "Settings" and the pinned quick-access tools) as a top bar on compact windows or a rail on the
// left on wider ones, and the back action.
class AppScaffold : public QWidget {
    Q_OBJECT
public:
    enum NavItem { mapItem = 0, airportsItem, weatherItem, routeItem, settingsItem, navItemCount };

    AppScaffold(TabShell* shell, PreferencesStore& prefs, QWidget* parent = nullptr);
    ~AppScaffold() override;

    TabShell* shell() const { return m_shell; }
    const std::vector<QuickAccessTool>& pinnedTools() const { return m_tools; }

    // The navigation item shown as selected: the current tab, or "Route" while planning on the
    // map; none (-1) for the pinnable tabs.
    int selectedIndex() const;
    bool isCompactLayout() const { return m_compact; }

    void onItemTapped(int index);
    void onToolTapped(const QuickAccessTool& tool);

    // The back action: pops, else returns to the map, else leaves planning mode. False when
    // nothing is left to do here (back would leave the application).
    bool handleBack();

    // Flight-planning mode of the map, through the session's flight-plan holder (found from the
    // scaffold upwards). Without one the map never plans and "Route" shows the map.
    bool isInPlanningMode() const;
    void setPlanningMode(bool planning);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void loadPins();
    void rebuildNavigation();
    void refreshSelection();
    void chooseLayout();
    // The session's flight-plan holder; the selection follows its planning flag from the first
    // lookup on.
    FlightPlanBloc* flightPlans() const;

    TabShell* m_shell;
    PreferencesStore& m_prefs;
    std::vector<QuickAccessTool> m_tools;
    bool m_compact = false;

    QWidget* m_topBar = nullptr;
    QBoxLayout* m_topBarLayout = nullptr;
    QScrollArea* m_rail = nullptr;
    QVBoxLayout* m_railLayout = nullptr;
    QWidget* m_divider = nullptr;
    std::vector<QuickAccessNavButton*> m_items;
    mutable QPointer<FlightPlanBloc> m_flightPlans;
    mutable QMetaObject::Connection m_planningConnection;
};

} // namespace qm
