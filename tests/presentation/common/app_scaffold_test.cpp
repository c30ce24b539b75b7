#include "presentation/common/app_scaffold.h"

#include "core/preferences/preferences_store.h"
#include "data/preferences/quick_access_settings_service.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/quick_access_nav_button.h"
#include "presentation/common/route_table.h"
#include "presentation/common/tab_shell.h"
#include "presentation/flight_plan/flight_plan_test_rig.h"
#include "support/temp_dir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

class AppScaffoldTest : public ::testing::Test {
protected:
    AppRouter* open(int width)
    {
        window.resize(width, 700);
        auto* router = new AppRouter(prefs, &window);
        router->setGeometry(window.rect());
        window.show();
        return router;
    }
    // The labels of the navigation's visible items, left to right (top to bottom on the rail).
    QStringList labels(const QString& barName) const
    {
        QWidget* bar = window.findChild<QWidget*>(barName);
        std::vector<QuickAccessNavButton*> items;
        for (auto* item : bar->findChildren<QuickAccessNavButton*>()) {
            items.push_back(item);
        }
        std::sort(items.begin(), items.end(), [](auto* a, auto* b) {
            return a->mapToGlobal(QPoint()).x() + a->mapToGlobal(QPoint()).y() <
                   b->mapToGlobal(QPoint()).x() + b->mapToGlobal(QPoint()).y();
        });
        QStringList result;
        for (auto* item : items) {
            result << item->text();
        }
        return result;
    }

    test::TempDir dir;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    QWidget window;
};

TEST(ResolveQuickAccessToolsTest, KeepsTheGivenOrderAndSkipsUnknownIds)
{
    const auto tools = resolveQuickAccessTools({QStringLiteral("logbook"), QStringLiteral("radio"), QStringLiteral("checklists")});
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].label, QStringLiteral("Logbook"));
    EXPECT_EQ(tools[1].location, QStringLiteral("/checklists"));
    EXPECT_EQ(QuickAccessTool::branchIndex(QStringLiteral("scratchpad")), RouteTable::scratchpad);
    EXPECT_EQ(QuickAccessTool::branchIndex(QStringLiteral("radio")), std::nullopt);
}

TEST_F(AppScaffoldTest, PinnedToolsJoinTheTopBarBeforeSettings)
{
    QuickAccessSettingsService pins(prefs);
    ASSERT_TRUE(pins.toggle(QStringLiteral("logbook")).isSuccess());
    ASSERT_TRUE(pins.toggle(QStringLiteral("checklists")).isSuccess());
    AppRouter* router = open(500);
    EXPECT_TRUE(router->scaffold()->isCompactLayout());
    EXPECT_EQ(labels(QStringLiteral("app_scaffold_top_bar")),
              (QStringList{QStringLiteral("Map"), QStringLiteral("Airports"), QStringLiteral("Weather"), QStringLiteral("Route"),
                           QStringLiteral("Logbook"), QStringLiteral("Checklists"), QStringLiteral("Settings")}));
    auto* logbook = window.findChild<QuickAccessNavButton*>(QStringLiteral("quick-access-logbook"));
    ASSERT_NE(logbook, nullptr);
    EXPECT_EQ(logbook->toolTip(), QStringLiteral("Logbook"));

    QTest::mouseClick(logbook, Qt::LeftButton);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/logbook"));
    EXPECT_TRUE(logbook->isSelected());
    EXPECT_EQ(router->scaffold()->selectedIndex(), -1);
}

TEST_F(AppScaffoldTest, PinningUpdatesAShownScaffoldAndTheRailListsToolsAtItsBottom)
{
    AppRouter* router = open(1000);
    EXPECT_FALSE(router->scaffold()->isCompactLayout());
    EXPECT_EQ(labels(QStringLiteral("app_scaffold_rail")).size(), 5);
    QuickAccessSettingsService pins(prefs);
    ASSERT_TRUE(pins.toggle(QStringLiteral("logbook")).isSuccess());
    ASSERT_TRUE(pins.toggle(QStringLiteral("checklists")).isSuccess());
    EXPECT_EQ(labels(QStringLiteral("app_scaffold_rail")).mid(5),
              (QStringList{QStringLiteral("Logbook"), QStringLiteral("Checklists")}));
    // Narrowing the window switches to the top bar.
    window.resize(500, 700);
    router->setGeometry(window.rect());
    EXPECT_TRUE(router->scaffold()->isCompactLayout());
    EXPECT_EQ(labels(QStringLiteral("app_scaffold_top_bar")).size(), 7);
}

TEST_F(AppScaffoldTest, NavigationSelectsItsTabAndTappingWeatherResetsIt)
{
    AppRouter* router = open(1000);
    auto* weather = window.findChild<QuickAccessNavButton*>(QStringLiteral("nav-weather"));
    ASSERT_NE(weather, nullptr);
    QTest::mouseClick(weather, Qt::LeftButton);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/weather"));
    EXPECT_TRUE(weather->isSelected());
    EXPECT_FALSE(window.findChild<QuickAccessNavButton*>(QStringLiteral("nav-map"))->isSelected());
    router->go(QStringLiteral("/planning"));
    EXPECT_EQ(router->scaffold()->selectedIndex(), AppScaffold::routeItem);
}

// The Route tab toggles planning mode on the session's flight-plan holder, and the selection
// follows the holder's flag whoever changes it.
class AppScaffoldPlanningTest : public test::FlightPlanTestRig {
protected:
    test::TempDir prefsDir;
    PreferencesStore prefs{prefsDir.filePath(QStringLiteral("preferences.json"))};
    QWidget window;
};

TEST_F(AppScaffoldPlanningTest, TheRouteTabTogglesPlanningModeOnTheMap)
{
    FlightPlanBloc& flightPlans = makeBloc(FlightPlanBloc::CurrentRouteRow::ignored);
    auto* session = new HolderScope(&window);
    session->adopt(flightPlans);
    window.resize(1000, 700);
    auto* router = new AppRouter(prefs, &window);
    router->setGeometry(window.rect());
    window.show();
    AppScaffold* scaffold = router->scaffold();
    auto* route = window.findChild<QuickAccessNavButton*>(QStringLiteral("nav-route"));
    auto* map = window.findChild<QuickAccessNavButton*>(QStringLiteral("nav-map"));
    ASSERT_NE(route, nullptr);

    // Before any tap the selection already follows the holder.
    flightPlans.add(EnterFlightPlanningMode{});
    EXPECT_TRUE(route->isSelected());
    flightPlans.add(ExitFlightPlanningMode{});
    EXPECT_TRUE(map->isSelected());

    // From the weather tab: to the map, planning.
    QTest::mouseClick(window.findChild<QuickAccessNavButton*>(QStringLiteral("nav-weather")), Qt::LeftButton);
    QTest::mouseClick(route, Qt::LeftButton);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/map"));
    EXPECT_TRUE(flightPlans.state().isInPlanningMode);
    EXPECT_TRUE(route->isSelected());
    EXPECT_FALSE(map->isSelected());

    // Again on the map: planning ends and "Map" is selected.
    QTest::mouseClick(route, Qt::LeftButton);
    EXPECT_FALSE(flightPlans.state().isInPlanningMode);
    EXPECT_TRUE(map->isSelected());

    // Planning turned on by another sender (the map screen) selects "Route"; back leaves it.
    flightPlans.add(EnterFlightPlanningMode{});
    EXPECT_TRUE(route->isSelected());
    EXPECT_TRUE(scaffold->handleBack());
    EXPECT_FALSE(flightPlans.state().isInPlanningMode);
    EXPECT_FALSE(scaffold->handleBack()); // nothing left: back leaves the application
}

} // namespace
} // namespace qm
