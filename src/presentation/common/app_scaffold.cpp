#include "presentation/common/app_scaffold.h"

#include "data/preferences/quick_access_settings_service.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/quick_access_nav_button.h"
#include "presentation/common/responsive.h"
#include "presentation/common/route_table.h"
#include "presentation/common/tab_shell.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/common/layout_items.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

struct ScaffoldNavItem {
    const char* icon;
    const char* label;
    int branch;
};

// Outline and filled icons share one glyph in the font; selection shows by colour.
constexpr ScaffoldNavItem kScaffoldNavItems[] = {
    {"map", "Map", RouteTable::map},
    {"pin_drop", "Airports", RouteTable::plates},
    {"cloud", "Weather", RouteTable::weather},
    {"route", "Route", RouteTable::map},
    {"settings", "Settings", RouteTable::settings},
};

// A bar in the surface colour with a thin border on one side.
class ScaffoldBar : public QWidget {
public:
    explicit ScaffoldBar(bool borderBottom) : m_borderBottom(borderBottom) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgb(AppTheme::surface));
        if (m_borderBottom) {
            painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgb(AppTheme::raised));
        }
    }

private:
    bool m_borderBottom;
};

} // namespace

AppScaffold::AppScaffold(TabShell* shell, PreferencesStore& prefs, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_prefs(prefs)
{
    setObjectName(QStringLiteral("app_scaffold"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_topBar = new ScaffoldBar(true);
    m_topBar->setObjectName(QStringLiteral("app_scaffold_top_bar"));
    m_topBarLayout = new QHBoxLayout(m_topBar);
    m_topBarLayout->setContentsMargins(4, 4, 4, 5);
    outer->addWidget(m_topBar);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new QScrollArea;
    m_rail->setObjectName(QStringLiteral("app_scaffold_rail"));
    m_rail->setWidgetResizable(true);
    m_rail->setFrameShape(QFrame::NoFrame);
    m_rail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* railContent = new ScaffoldBar(false);
    m_railLayout = new QVBoxLayout(railContent);
    m_railLayout->setContentsMargins(4, 8, 4, 16);
    m_railLayout->setSpacing(4);
    m_rail->setWidget(railContent);
    m_rail->setMinimumWidth(72);
    m_rail->setMaximumWidth(88);
    m_divider = new QWidget;
    m_divider->setFixedWidth(1);
    m_divider->setAutoFillBackground(true);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, QColor::fromRgb(AppTheme::raised));
    m_divider->setPalette(dividerPalette);
    row->addWidget(m_rail);
    row->addWidget(m_divider);
    row->addWidget(m_shell, 1);
    outer->addLayout(row, 1);

    connect(m_shell, &TabShell::branchChanged, this, [this] { refreshSelection(); });
    connect(&QuickAccessSettingsService::revision(), &RevisionCounter::changed, this, [this] { loadPins(); });
    chooseLayout();
    loadPins();
}

AppScaffold::~AppScaffold() = default;

void AppScaffold::loadPins()
{
    m_tools = resolveQuickAccessTools(QuickAccessSettingsService(m_prefs).load());
    rebuildNavigation();
}

void AppScaffold::chooseLayout()
{
    const bool compact = !Responsive::isDesktop(this);
    const bool changed = compact != m_compact || m_items.empty();
    m_compact = compact;
    m_topBar->setVisible(compact);
    m_rail->setVisible(!compact);
    m_divider->setVisible(!compact);
    if (changed) {
        rebuildNavigation();
    }
}

void AppScaffold::rebuildNavigation()
{
    // Every item sits in one of the two layouts; clearing them deletes the items.
    m_items.clear();
    LayoutItems::clear(m_railLayout);
    LayoutItems::clear(m_topBarLayout);
    // Seven items fit a compact bar only with the narrower padding.
    QuickAccessNavButton::Look look;
    look.iconSize = m_compact ? 20 : 24;
    look.labelSize = m_compact ? 10 : 11;
    look.horizontalPadding = m_compact ? (m_tools.empty() ? 16 : 10) : 4;

    std::vector<QuickAccessNavButton*> tabItems;
    for (int i = 0; i < navItemCount; ++i) {
        const auto& navItem = kScaffoldNavItems[i];
        auto* item = new QuickAccessNavButton(QString::fromLatin1(navItem.icon), QString::fromLatin1(navItem.label), look);
        item->setObjectName(QStringLiteral("nav-") + QString::fromLatin1(navItem.label).toLower());
        connect(item, &QAbstractButton::clicked, this, [this, i] { onItemTapped(i); });
        tabItems.push_back(item);
        m_items.push_back(item);
    }
    std::vector<QuickAccessNavButton*> toolItems;
    for (const QuickAccessTool& tool : m_tools) {
        auto* button = new QuickAccessNavButton(tool, false);
        connect(button, &QAbstractButton::clicked, this, [this, tool] { onToolTapped(tool); });
        toolItems.push_back(button);
        m_items.push_back(button);
    }

    if (m_compact) {
        // Evenly spaced: the tabs, with the pinned tools just before "Settings".
        m_topBarLayout->addStretch();
        auto add = [this](QWidget* w) {
            m_topBarLayout->addWidget(w);
            m_topBarLayout->addStretch();
        };
        for (int i = 0; i < settingsItem; ++i) {
            add(tabItems[size_t(i)]);
        }
        for (auto* tool : toolItems) {
            add(tool);
        }
        add(tabItems[settingsItem]);
    } else {
        for (auto* item : tabItems) {
            m_railLayout->addWidget(item);
        }
        m_railLayout->addStretch(1);
        if (!toolItems.empty()) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            m_railLayout->addWidget(line);
            for (auto* tool : toolItems) {
                m_railLayout->addWidget(tool);
            }
        }
    }
    refreshSelection();
}

int AppScaffold::selectedIndex() const
{
    const int branch = m_shell->currentBranch();
    if (branch == RouteTable::map) {
        return isInPlanningMode() ? routeItem : mapItem;
    }
    switch (branch) {
    case RouteTable::plates: return airportsItem;
    case RouteTable::weather: return weatherItem;
    case RouteTable::planning: return routeItem;
    case RouteTable::settings: return settingsItem;
    default: return -1;
    }
}

void AppScaffold::refreshSelection()
{
    const int selected = selectedIndex();
    const int branch = m_shell->currentBranch();
    for (size_t i = 0; i < m_items.size(); ++i) {
        QuickAccessNavButton* item = m_items[i];
        if (i < size_t(navItemCount)) {
            item->setSelected(int(i) == selected);
        } else {
            item->setSelected(QuickAccessTool::branchIndex(item->tool().id) == branch);
        }
    }
}

void AppScaffold::onItemTapped(int index)
{
    switch (index) {
    case routeItem:
        if (m_shell->currentBranch() == RouteTable::map && isInPlanningMode()) {
            setPlanningMode(false);
        } else {
            m_shell->goBranch(RouteTable::map);
            setPlanningMode(true);
        }
        break;
    case mapItem:
        m_shell->goBranch(RouteTable::map);
        setPlanningMode(false);
        break;
    default:
        if (index >= 0 && index < navItemCount) {
            m_shell->goBranch(kScaffoldNavItems[index].branch, true);
        }
        break;
    }
    refreshSelection();
}

void AppScaffold::onToolTapped(const QuickAccessTool& tool)
{
    const auto branch = QuickAccessTool::branchIndex(tool.id);
    if (!branch) {
        return;
    }
    m_shell->goBranch(*branch, true);
    refreshSelection();
}

bool AppScaffold::handleBack()
{
    AppRouter* router = AppRouter::of(this);
    if (router && router->canPop()) {
        router->pop();
        return true;
    }
    if (router && router->fullScreenDepth() > 0) {
        router->go(RouteTable::branchRoot(RouteTable::map).path);
        return true;
    }
    if (m_shell->currentBranch() != RouteTable::map) {
        m_shell->goBranch(RouteTable::map);
        return true;
    }
    if (isInPlanningMode()) {
        setPlanningMode(false);
        return true;
    }
    return false;
}

FlightPlanBloc* AppScaffold::flightPlans() const
{
    if (!m_flightPlans) {
        m_flightPlans = HolderScope::find<FlightPlanBloc>(this);
        if (m_flightPlans) {
            auto* self = const_cast<AppScaffold*>(this);
            QObject::disconnect(m_planningConnection);
            bool planning = m_flightPlans->state().isInPlanningMode;
            m_planningConnection = connect(m_flightPlans.data(), &BlocBase::stateChanged, self, [self, planning]() mutable {
                const bool now = self->m_flightPlans && self->m_flightPlans->state().isInPlanningMode;
                if (now != planning) {
                    planning = now;
                    self->refreshSelection();
                }
            });
        }
    }
    return m_flightPlans;
}

bool AppScaffold::isInPlanningMode() const
{
    const FlightPlanBloc* holder = flightPlans();
    return holder && holder->state().isInPlanningMode;
}

void AppScaffold::setPlanningMode(bool planning)
{
    if (FlightPlanBloc* holder = flightPlans()) {
        if (planning) {
            holder->add(EnterFlightPlanningMode{});
        } else {
            holder->add(ExitFlightPlanningMode{});
        }
    }
    refreshSelection();
}

void AppScaffold::resizeEvent(QResizeEvent* event)
{
    chooseLayout();
    QWidget::resizeEvent(event);
}

bool AppScaffold::event(QEvent* event)
{
    // The layout follows the window's width, which the scaffold sees only once it is shown.
    if (event->type() == QEvent::Show) {
        chooseLayout();
        // The session's holders are reachable once the scaffold sits in the window; from then on
        // the selection follows the planning flag whoever changes it.
        flightPlans();
        refreshSelection();
    }
    return QWidget::event(event);
}

} // namespace qm
