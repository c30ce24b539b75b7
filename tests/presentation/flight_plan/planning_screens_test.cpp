/*
 * Runs the planning, list and edit screens inside a real router and checks what they show, where
 * clicks lead and which calls reach the fake backend. A screen test scripts the saved plans with
 * serve(), calls open() for a location and waits for the page's data, because answers arrive
 * asynchronously. Widgets are mostly looked up by object name on the router's current page. Two
 * flight-plan holders matter: the map's, which the fixture puts in the window's scope, and the one
 * the edit form finds in its own scope. Editing the form must leave the map's alone until the
 * pilot asks for the map.
 */
#include "presentation/flight_plan/planning_screen.h"
#include "presentation/flight_plan/flight_plan_edit_screen.h"
#include "presentation/flight_plan/flight_plan_list_screen.h"
#include "presentation/flight_plan/planning_routes.h"

#include "flight_plan_test_rig.h"
#include "core/preferences/preferences_store.h"
#include "presentation/common/app_router.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/route_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;

// The router with the planning routes, under a window whose scope holds the map's (the session's)
// flight-plan holder; the backend answers with the given saved plans and no aircraft.
class PlanningScreensTest : public test::FlightPlanTestRig {
protected:
    // The order matters: the base sets up the backend and the services, the scope adopts the map's
    // holder, and after that the router is built under the same window, so the holder is in scope
    // before a page exists.
    void SetUp() override
    {
        test::FlightPlanTestRig::SetUp();
        m_backend.script(QStringLiteral("aircraft:list"), {Answer::success(QJsonArray())});
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        auto* session = new HolderScope(m_window.get());
        m_map = &makeBloc();
        session->adopt(*m_map);
        m_router = new AppRouter(m_prefs, m_window.get());
        m_router->resize(m_window->size());
        PlanningRoutes::registerAll(*m_router, services(), m_clock);
    }
    // Leaves the planning page first and lets its pending work and requests end before the window
    // goes. Deleting the window also deletes the router and its pages, which happens before the
    // rig's destructor closes the holders they use.
    void TearDown() override
    {
        m_router->go(QStringLiteral("/map"));
        QCoreApplication::processEvents();
        m_server.waitUntilQuiet();
        m_window.reset();
        QCoreApplication::processEvents();
    }
    // Call it before open(), so that the answer is ready when a screen asks for the plans.
    void serve(const std::vector<FlightPlan>& plans)
    {
        m_backend.script(QStringLiteral("flightPlans:list"), {Answer::success(listJson(plans))});
    }
    // Showing the window matters: isVisible() is false for a child of a window that is not shown.
    // The events are run so that layouts have positions and sizes before a test reads them.
    void open(const QString& location)
    {
        m_router->start(location);
        m_router->go(location);
        m_window->show();
        QCoreApplication::processEvents();
    }
    // The first widget of that name that is not itself hidden, or null. isHidden() looks at the
    // widget's own flag, not at its parents, unlike isVisible(). A current page must exist, since
    // it is not tested for here as it is in screen().
    template <typename W>
    W* find(const QString& key) const
    {
        for (W* widget : m_router->currentPage()->findChildren<W*>(key)) {
            if (!widget->isHidden()) {
                return widget;
            }
        }
        return nullptr;
    }
    // Null until the router has a page with such a screen, so it can be polled from waitUntil().
    template <typename S>
    S* screen() const
    {
        return m_router->currentPage() ? m_router->currentPage()->findChild<S*>() : nullptr;
    }
    static FlightPlan named(FlightPlan plan, const QString& name)
    {
        plan.name = name;
        return plan;
    }

    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its parent, while m_map is owned by the rig's m_blocs; neither is
    // deleted here.
    AppRouter* m_router = nullptr;
    FlightPlanBloc* m_map = nullptr;
};

TEST_F(PlanningScreensTest, FiledAndActivePlansAreListedAsActiveAndDraftsAfterThem)
{
    // The draft is served first and a completed plan sits between the filed and the active one, so
    // the order checked below must come from the screen's grouping and not from the answer.
    serve({savedPlan(QStringLiteral("d1"), {QStringLiteral("KAPA"), QStringLiteral("KASE")}),
           savedPlan(QStringLiteral("f1"), {QStringLiteral("KBJC"), QStringLiteral("KEGE")}, FlightPlanStatus::filed),
           savedPlan(QStringLiteral("c1"), {QStringLiteral("KDEN"), QStringLiteral("KCOS")}, FlightPlanStatus::completed),
           savedPlan(QStringLiteral("a1"), {QStringLiteral("KFNL"), QStringLiteral("KGJT")}, FlightPlanStatus::active)});
    open(QStringLiteral("/planning"));
    ASSERT_TRUE(test::waitUntil([&] { return screen<PlanningScreen>() && screen<PlanningScreen>()->shownBody() == QStringLiteral("list"); }));
    QWidget* list = find<QWidget>(QStringLiteral("planning_plans"));
    ASSERT_NE(list, nullptr);
    // Top to bottom: ACTIVE with the filed and the active plan, then DRAFTS; no completed plan.
    std::vector<std::pair<int, QString>> order;
    // Child order need not be screen order, so the direct children are sorted by their y position.
    for (QWidget* child : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        order.emplace_back(child->y(), child->objectName());
    }
    std::sort(order.begin(), order.end());
    QStringList names;
    for (const auto& [y, name] : order) {
        names << name;
    }
    // Drops children with other names, leaving the headings and tiles.
    names = names.filter(QRegularExpression(QStringLiteral("^(section_|key_plan_tile_)")));
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("section_active,key_plan_tile_Plan f1,key_plan_tile_Plan a1,section_drafts,key_plan_tile_Plan d1"));
    for (const char* active : {"key_plan_tile_Plan f1", "key_plan_tile_Plan a1"}) {
        EXPECT_TRUE(find<QWidget>(QString::fromLatin1(active))->styleSheet().contains(QStringLiteral("#22C55E"))) << active;
    }
    EXPECT_FALSE(find<QWidget>(QStringLiteral("key_plan_tile_Plan d1"))->styleSheet().contains(QStringLiteral("#22C55E")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("plan_status_chip"))->text(), QStringLiteral("Filed"));

    // Wide: the top bar's button only; compact: the floating one only.
    QWidget* topBar = m_router->currentPage()->findChild<QWidget*>(QStringLiteral("planning_top_bar"));
    EXPECT_TRUE(topBar->isVisible());
    // Both buttons exist at either width and share one name; the width changes just which one is
    // visible, hence the count of visible ones.
    EXPECT_EQ(m_router->currentPage()->findChildren<QPushButton*>(QStringLiteral("key_planning_new_route")).size(), 2);
    const auto visibleNewRoute = [&] {
        int shown = 0;
        for (QPushButton* b : m_router->currentPage()->findChildren<QPushButton*>(QStringLiteral("key_planning_new_route"))) {
            shown += b->isVisible() ? 1 : 0;
        }
        return shown;
    };
    EXPECT_EQ(visibleNewRoute(), 1);
    // 600 pixels is the first wide width: 599 hides the top bar and 600 brings it back. The
    // fixture puts no layout on the window, so the router is resized by hand.
    m_window->resize(599, 700);
    m_router->resize(m_window->size());
    QCoreApplication::processEvents();
    EXPECT_FALSE(topBar->isVisible());
    EXPECT_EQ(visibleNewRoute(), 1);
    m_window->resize(600, 700);
    m_router->resize(m_window->size());
    QCoreApplication::processEvents();
    EXPECT_TRUE(topBar->isVisible());

    QTest::mouseClick(find<QWidget>(QStringLiteral("key_plan_tile_Plan d1")), Qt::LeftButton);
    EXPECT_EQ(m_router->currentLocation(), QStringLiteral("/flight-plans/edit/d1"));
}

TEST_F(PlanningScreensTest, TheListOffersStatusChangesDuplicateAndDeleteAfterAsking)
{
    serve({savedPlan(QStringLiteral("d1"), {QStringLiteral("KAPA"), QStringLiteral("KASE")}),
           savedPlan(QStringLiteral("c1"), {QStringLiteral("KDEN")}, FlightPlanStatus::cancelled)});
    m_backend.script(QStringLiteral("flightPlans:create"), {Answer::success(QStringLiteral("copy_1"))});
    m_backend.script(QStringLiteral("flightPlans:remove"), {Answer::success(QJsonValue())});
    open(QStringLiteral("/flight-plans"));
    ASSERT_TRUE(test::waitUntil([&] { return screen<FlightPlanListScreen>() && screen<FlightPlanListScreen>()->shownBody() == QStringLiteral("list"); }));
    EXPECT_NE(find<QPushButton>(QStringLiteral("plan_activate_d1")), nullptr);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("plan_complete_d1")), nullptr);
    // A cancelled plan is under COMPLETED: only Duplicate and Delete, a single waypoint counted.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("plan_activate_c1")), nullptr);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("plan_complete_c1")), nullptr);
    EXPECT_NE(find<QWidget>(QStringLiteral("section_completed")), nullptr);
    QWidget* cancelled = find<QWidget>(QStringLiteral("plan_card_c1"));
    EXPECT_EQ(cancelled->findChild<QLabel*>(QStringLiteral("plan_waypoint_count"))->text(), QStringLiteral("1 waypoints"));

    QTest::mouseClick(find<QPushButton>(QStringLiteral("plan_duplicate_d1")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return m_backend.count(QStringLiteral("flightPlans:create")) == 1; }));
    // The copy's name is made before the call, so the backend receives it complete.
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("flightPlans:create")).front().value(QStringLiteral("name")).toString(), QStringLiteral("Plan d1 (Copy)"));

    // The button is looked up again because the list may have been rebuilt after the copy.
    ASSERT_TRUE(test::waitUntil([&] { return find<QPushButton>(QStringLiteral("plan_delete_d1")) != nullptr; }));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("plan_delete_d1")), Qt::LeftButton);
    // The dialog is searched from the window, since it need not be a child of the current page.
    auto* confirm = m_window->findChild<ConfirmDialog*>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:remove")), 0);
}

TEST_F(PlanningScreensTest, ANewRouteNeedsNameFromAndToAndCancelGoesBack)
{
    serve({});
    open(QStringLiteral("/flight-plans/new"));
    ASSERT_TRUE(test::waitUntil([&] { return find<QLineEdit>(QStringLiteral("key_plan_name_field")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("plan_edit_title"))->text(), QStringLiteral("New Route"));
    EXPECT_EQ(find<QToolButton>(QStringLiteral("plan_edit_on_map")), nullptr);
    QPushButton* save = find<QPushButton>(QStringLiteral("key_plan_save"));
    EXPECT_EQ(save->text(), QStringLiteral("Create Route"));
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("key_plan_name_field")), QStringLiteral("Trip"));
    // Five keys give four letters: kapa is raised to KAPA and the X is refused.
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("key_plan_departure_field")), QStringLiteral("kapaX"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("key_plan_departure_field"))->text(), QStringLiteral("KAPA"));
    QCoreApplication::processEvents();
    // With name and departure but no destination the route still cannot be saved.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("key_plan_save"))->isEnabled());
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("key_plan_destination_field")), QStringLiteral("kase"));
    ASSERT_TRUE(test::waitUntil([&] { return find<QPushButton>(QStringLiteral("key_plan_save"))->isEnabled(); }));
    // The form works on a holder of its own scope, not on the map's.
    auto* plans = HolderScope::find<FlightPlanBloc>(screen<FlightPlanEditScreen>());
    ASSERT_NE(plans, m_map);
    EXPECT_EQ(plans->state().editingFlightPlan->departure, QStringLiteral("KAPA"));
    EXPECT_EQ(plans->state().editingFlightPlan->destination, QStringLiteral("KASE"));
    // The map's route is not touched by the form.
    EXPECT_FALSE(m_map->state().editingFlightPlan.has_value());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("plan_cancel")), Qt::LeftButton);
    EXPECT_EQ(m_router->currentLocation(), QStringLiteral("/planning"));
}

TEST_F(PlanningScreensTest, CruiseAltitudeTextIsSentOnlyAsAWholeNumber)
{
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {QStringLiteral("8500"), 8500}, {QStringLiteral("8,500"), std::nullopt}, {QStringLiteral("FL085"), std::nullopt}, {QString(), std::nullopt}};
    // Text that is not a plain whole number yields no value instead of 0 or a part of it: "8,500"
    // must not become 8.
    for (const auto& [text, feet] : cases) {
        EXPECT_EQ(FlightPlanEditScreen::parseWholeNumber(text), feet) << text.toStdString();
    }
}

TEST_F(PlanningScreensTest, AnIdSelectsItsPlanOnceLoadedAndAnUnknownIdGoesBack)
{
    serve({savedPlan(QStringLiteral("p1"), {QStringLiteral("KAPA"), QStringLiteral("KEGE"), QStringLiteral("KASE")})});
    // The id can be judged unknown just after the plans have loaded, hence the wait for the change
    // of location.
    open(QStringLiteral("/flight-plans/edit/nope"));
    ASSERT_TRUE(test::waitUntil([&] { return m_router->currentLocation() == QStringLiteral("/planning"); }));

    m_router->go(QStringLiteral("/flight-plans/edit/p1"));
    ASSERT_TRUE(test::waitUntil([&] {
        QLineEdit* name = find<QLineEdit>(QStringLiteral("key_plan_name_field"));
        return name && name->text() == QStringLiteral("Plan p1");
    }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("plan_edit_title"))->text(), QStringLiteral("Edit Route"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("key_plan_save"))->text(), QStringLiteral("Save Changes"));
    // Departure, waypoints and destination are joined as they are. savedPlan() takes the two ends
    // from the list, so KAPA + KAPA KEGE KASE + KASE shows both ends twice.
    EXPECT_EQ(find<QLabel>(QStringLiteral("plan_summary_route"))->text(), QStringLiteral("KAPA KAPA KEGE KASE KASE"));

    // "Edit on Map" makes this plan the map's route before the map opens in planning mode.
    m_map->add(AddWaypoint{waypoint(QStringLiteral("OTHER")), std::nullopt});
    // The map now has a route of its own, so finding exactly p1's waypoints below proves that it
    // was replaced and not added to.
    settle(*m_map);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("plan_edit_on_map")), Qt::LeftButton);
    ASSERT_TRUE(m_map->state().editingFlightPlan.has_value());
    EXPECT_EQ(m_map->state().editingFlightPlan->existingId, QStringLiteral("p1"));
    EXPECT_EQ(idsOf(m_map->state().editingFlightPlan->waypoints),
              (QStringList{QStringLiteral("KAPA"), QStringLiteral("KEGE"), QStringLiteral("KASE")}));
    EXPECT_TRUE(m_router->currentLocation().startsWith(QStringLiteral("/map")));
    // Lets the holder finish its work on the stored route before the test ends.
    settle(*m_map);
}

TEST_F(PlanningScreensTest, AWaypointAltitudeShowsInItsTile)
{
    serve({savedPlan(QStringLiteral("p1"), {QStringLiteral("KAPA"), QStringLiteral("KEGE"), QStringLiteral("KASE")})});
    open(QStringLiteral("/flight-plans/edit/p1"));
    // Tiles count from 0, so waypoint_1 is KEGE.
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>(QStringLiteral("waypoint_1")) != nullptr; }));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("waypoint_altitude_1")), Qt::LeftButton);
    QLineEdit* field = nullptr;
    // The assignment inside the condition keeps the field found for the lines below.
    ASSERT_TRUE(test::waitUntil([&] { return (field = m_window->findChild<QLineEdit*>(QStringLiteral("waypoint_altitude_field"))) != nullptr; }));
    field->setText(QStringLiteral("4500"));
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("waypoint_altitude_set")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
        QLabel* sub = find<QLabel>(QStringLiteral("waypoint_subtitle_1"));
        return sub && sub->text() == QStringLiteral("Fix @ 4500ft");
    }));
    // Dragging the first of three below the last reports 0 and 3.
    auto* plans = HolderScope::find<FlightPlanBloc>(screen<FlightPlanEditScreen>());
    // The target counts positions before the removal: KAPA leaves 0, the gap 3 after KASE becomes
    // index 2, and the result is KEGE, KASE, KAPA.
    screen<FlightPlanEditScreen>()->reorderWaypoint(0, 3);
    ASSERT_TRUE(test::waitUntil([&] { return plans->state().editingFlightPlan->waypoints.front().identifier == QStringLiteral("KEGE"); }));
    EXPECT_EQ(idsOf(plans->state().editingFlightPlan->waypoints), (QStringList{QStringLiteral("KEGE"), QStringLiteral("KASE"), QStringLiteral("KAPA")}));
}

} // namespace
} // namespace qm
