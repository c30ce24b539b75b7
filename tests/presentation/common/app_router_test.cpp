#include "presentation/common/app_router.h"

#include "core/bloc/bloc.h"
#include "core/preferences/preferences_store.h"
#include "presentation/common/app_scaffold.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/map_route_args.h"
#include "presentation/common/page_stack.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/route_page.h"
#include "presentation/common/tab_shell.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QTest>

#include <typeindex>

#include <gtest/gtest.h>

namespace qm {
namespace {

class RunCubit : public Cubit<int> {
public:
    RunCubit() : Cubit(0, Clock::system()) {}
};

class AppRouterTest : public ::testing::Test {
protected:
    AppRouterTest()
    {
        window.resize(1000, 700);
        router = new AppRouter(prefs, &window);
        router->resize(window.size());
    }
    void showAt(const QString& location)
    {
        router->start(location);
        window.show();
    }
    QString placeholderText() const
    {
        const RoutePage* page = router->currentPage();
        const auto* label = page ? page->findChild<QLabel*>(QStringLiteral("route_placeholder_text")) : nullptr;
        return label ? label->text() : QString();
    }

    test::TempDir dir;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    QWidget window;
    AppRouter* router;
};

TEST_F(AppRouterTest, StartsAtTheMapWithMapSelected)
{
    showAt(QString());
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/map"));
    EXPECT_EQ(router->currentBranch(), RouteTable::map);
    EXPECT_EQ(router->scaffold()->selectedIndex(), AppScaffold::mapItem);
    EXPECT_FALSE(router->canPop());
    // Only the map tab is built at start.
    EXPECT_EQ(router->shell()->branch(RouteTable::weather)->depth(), 0);
}

TEST(MapRouteArgsTest, ReadsTheMapQueryAndTakesOnlyNumbersAndExactlyTrue)
{
    const auto args = [](const char* text) { return MapRouteArgs::fromLocation(RouteLocation::parse(QString::fromLatin1(text))); };
    EXPECT_TRUE(args("/map?planningMode=true").startInPlanningMode);
    EXPECT_FALSE(args("/map?planningMode=TRUE").startInPlanningMode);
    EXPECT_FALSE(args("/map").startInPlanningMode);
    const auto airport = args("/map?addAirport=KPAO&lat=37.46&lng=-122.11");
    EXPECT_EQ(airport.addAirport, QStringLiteral("KPAO"));
    EXPECT_EQ(airport.initialLatitude, 37.46);
    EXPECT_EQ(airport.airportLatitude, 37.46);
    EXPECT_EQ(airport.airportLongitude, -122.11);
    const auto bad = args("/map?lat=north&lng=&zoom=9x");
    EXPECT_EQ(bad.initialLatitude, std::nullopt);
    EXPECT_EQ(bad.initialLongitude, std::nullopt);
    EXPECT_EQ(bad.initialZoom, std::nullopt);
    EXPECT_EQ(args("/map?zoom=7.5").initialZoom, 7.5);
    EXPECT_EQ(args("/map?lat=1").airportLatitude, std::nullopt);
}

// Every location of the table, each with what it needs, lands on its own page.
TEST_F(AppRouterTest, EveryLocationOfTheTableShowsItsPage)
{
    showAt(QStringLiteral("/map"));
    for (const RouteTable::Route& route : RouteTable::routes()) {
        if (route.kind == RouteTable::Kind::redirect) {
            continue;
        }
        QString location = route.path;
        location.replace(QStringLiteral(":id"), QStringLiteral("plan42"));
        std::any extra;
        if (route.extraRequired) {
            extra = 1;
        }
        router->go(location, extra);
        const RoutePage* page = router->currentPage();
        ASSERT_NE(page, nullptr) << location.toStdString();
        EXPECT_EQ(page->routeName(), route.name) << location.toStdString();
        EXPECT_EQ(router->currentLocation(), location);
        if (route.kind == RouteTable::Kind::fullScreen) {
            EXPECT_EQ(router->fullScreenDepth(), 1) << location.toStdString();
        } else {
            EXPECT_EQ(router->fullScreenDepth(), 0) << location.toStdString();
            EXPECT_EQ(router->currentBranch(), route.branch) << location.toStdString();
            EXPECT_EQ(router->shell()->branch(route.branch)->depth(), route.kind == RouteTable::Kind::nested ? 2 : 1);
        }
        if (route.name == QStringLiteral("flight-plan-edit")) {
            EXPECT_EQ(page->location().params().value(QStringLiteral("id")), QStringLiteral("plan42"));
        }
        // A bare router has no feature screens: a route without one names itself as not available.
        EXPECT_EQ(placeholderText(), route.title + QStringLiteral(" — not available yet")) << location.toStdString();
    }
}

struct MendCase {
    const char* location;
    const char* lands;
    int branch;
};

void PrintTo(const MendCase& mend, std::ostream* os) { *os << mend.location; }

class AppRouterMendTest : public AppRouterTest, public ::testing::WithParamInterface<MendCase> {};

TEST_P(AppRouterMendTest, RedirectsAndMissingObjectsLandWhereTheyShould)
{
    test::LogCapture log;
    showAt(QStringLiteral("/map"));
    router->go(QString::fromLatin1(GetParam().location));
    EXPECT_EQ(router->currentLocation(), QString::fromLatin1(GetParam().lands));
    EXPECT_EQ(router->currentBranch(), GetParam().branch);
    if (QString::fromLatin1(GetParam().location).startsWith(QStringLiteral("/nowhere"))) {
        EXPECT_TRUE(log.contains(QStringLiteral("AppRouter: Unknown location /nowhere")));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AppRouterMendTest,
    ::testing::Values(MendCase{"/routes", "/planning", RouteTable::planning},
                      MendCase{"/settings/checklists/run", "/checklists/run", RouteTable::checklists},
                      MendCase{"/settings/checklists", "/checklists", RouteTable::checklists},
                      MendCase{"/settings/aircraft/weight-balance", "/settings/aircraft", RouteTable::map},
                      MendCase{"/settings/aircraft/weight-balance/calculator", "/settings/aircraft", RouteTable::map},
                      MendCase{"/logbook/track", "/logbook", RouteTable::logbook},
                      MendCase{"/route-briefing", "/map", RouteTable::map},
                      MendCase{"/nowhere/at/all", "/map", RouteTable::map},
                      MendCase{"/flight-plans/edit/", "/map", RouteTable::map}));

TEST_F(AppRouterTest, RedirectedChecklistRunOpensInsideItsTab)
{
    showAt(QStringLiteral("/map"));
    router->go(QStringLiteral("/settings/checklists/run"));
    EXPECT_EQ(router->fullScreenDepth(), 0);
    EXPECT_EQ(router->shell()->currentBranch(), RouteTable::checklists);
    EXPECT_EQ(router->shell()->branch(RouteTable::checklists)->rootPage()->routeName(), QStringLiteral("checklist-list"));
    EXPECT_EQ(router->scaffold()->selectedIndex(), -1);
}

TEST_F(AppRouterTest, APushedPageAndItsHolderSurviveATabSwitch)
{
    router->registerScreen(QStringLiteral("checklist-run"), [](const RouteContext& context) -> QWidget* {
        context.scope.provide<RunCubit>([] { return std::make_unique<RunCubit>(); });
        auto* screen = new QLabel(QStringLiteral("run"));
        screen->setObjectName(QStringLiteral("run_screen"));
        return screen;
    });
    showAt(QStringLiteral("/checklists"));
    router->push(QStringLiteral("/checklists/run"));
    auto* screen = router->currentPage()->findChild<QLabel*>(QStringLiteral("run_screen"));
    ASSERT_NE(screen, nullptr);
    QPointer<RunCubit> holder = HolderScope::find<RunCubit>(screen);
    ASSERT_TRUE(holder);
    holder->emit(3);

    router->scaffold()->onItemTapped(AppScaffold::mapItem);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/map"));
    router->shell()->goBranch(RouteTable::checklists);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/checklists/run"));
    EXPECT_EQ(router->currentPage()->findChild<QLabel*>(QStringLiteral("run_screen")), screen);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->state(), 3);

    // Popping the page closes its holder.
    router->pop();
    EXPECT_TRUE(test::waitUntil([&] { return !holder; }));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/checklists"));
}

TEST_F(AppRouterTest, AScreenBeingBuiltFindsTheSessionsHoldersAboveItsPage)
{
    // The session's holders live on the window, as the main window's do.
    auto* session = new HolderScope(&window);
    session->provide<RunCubit>([] { return std::make_unique<RunCubit>(); });
    std::vector<std::pair<QString, RunCubit*>> found;
    const auto builder = [&found](const char* name) {
        return [&found, name](const RouteContext& context) -> QWidget* {
            RunCubit* holder = nullptr;
            for (HolderScope* s = &context.scope; s && !holder; s = s->enclosing())
                if (s->provides(std::type_index(typeid(RunCubit))))
                    holder = s->local<RunCubit>();
            found.emplace_back(QString::fromLatin1(name), holder);
            return new QLabel(QString::fromLatin1(name));
        };
    };
    // A branch's first page, a page pushed on it, and a full-screen one.
    router->registerScreen(QStringLiteral("logbook"), builder("logbook"));
    router->registerScreen(QStringLiteral("logbook-edit"), builder("logbook-edit"));
    router->registerScreen(QStringLiteral("user-waypoints"), builder("user-waypoints"));
    showAt(QStringLiteral("/logbook"));
    router->push(QStringLiteral("/logbook/edit"));
    router->push(QStringLiteral("/waypoints"));
    ASSERT_EQ(found.size(), 3u);
    RunCubit* sessionHolder = HolderScope::find<RunCubit>(router);
    ASSERT_NE(sessionHolder, nullptr);
    for (const auto& [name, holder] : found)
        EXPECT_EQ(holder, sessionHolder) << name.toStdString();
    // The pages still end up in their stacks, shown.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/waypoints"));
    EXPECT_TRUE(router->currentPage()->isVisible());
}

TEST_F(AppRouterTest, UnitsOpenedFirstGoesBackToSettings)
{
    showAt(QStringLiteral("/settings/units"));
    EXPECT_EQ(router->fullScreenDepth(), 1);
    EXPECT_FALSE(canPopSafely(router->currentPage()));
    // Its back button: nothing to pop, so it goes to "/settings".
    popOrGo(router->currentPage(), QStringLiteral("/settings"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/settings"));
    EXPECT_EQ(router->fullScreenDepth(), 0);

    // Pushed from the settings tab it covers the navigation and pops back.
    router->push(QStringLiteral("/settings/units"));
    EXPECT_TRUE(canPopSafely(router->currentPage()));
    popOrGo(router->currentPage(), QStringLiteral("/settings"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/settings"));
    EXPECT_FALSE(canPopSafely(&window));
}

TEST_F(AppRouterTest, EscapeAndTheMouseBackButtonGoBackUntilTheMap)
{
    showAt(QStringLiteral("/map"));
    router->go(QStringLiteral("/weather"));
    router->push(QStringLiteral("/settings/units"));
    QTest::keyClick(router->currentPage(), Qt::Key_Escape);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/weather"));
    QTest::mouseClick(router->currentPage(), Qt::BackButton);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/map"));
    // On the map with nothing to pop, back is left to the system: the window stays as it is.
    EXPECT_FALSE(router->back());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/map"));
}

TEST_F(AppRouterTest, TappingTheCurrentTabReturnsItToItsFirstPage)
{
    showAt(QStringLiteral("/checklists/run"));
    EXPECT_EQ(router->shell()->branch(RouteTable::checklists)->depth(), 2);
    router->scaffold()->onToolTapped(QuickAccessTool::all().front());
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/checklists"));
    // "Route" shows the map until planning mode can be entered.
    router->scaffold()->onItemTapped(AppScaffold::routeItem);
    EXPECT_EQ(router->currentBranch(), RouteTable::map);
}

} // namespace
} // namespace qm

namespace qm {

// Ids and names go into locations as query values: one holding "&", "#", "%", "+" or a space
// must reach the screen whole, where plain concatenation cut it.
TEST(RouteLocationTest, AQueryValueWithUrlCharactersReachesTheScreenWhole)
{
    for (const char* value : {"KSEA", "A&B", "R#2", "50% off", "N1+2", "É=1?"}) {
        const QString id = QString::fromUtf8(value);
        const RouteLocation parsed = RouteLocation::parse(RouteLocation::withQuery(QStringLiteral("/plates"), QStringLiteral("airport"), id));
        EXPECT_EQ(parsed.path(), QStringLiteral("/plates")) << value;
        EXPECT_EQ(parsed.queryValue(QStringLiteral("airport")).value_or(QString()), id) << value;
    }
    // What the map built before: the value stops at the "&".
    EXPECT_EQ(RouteLocation::parse(QStringLiteral("/plates?airport=A&B")).queryValue(QStringLiteral("airport")), QStringLiteral("A"));
}

} // namespace qm
