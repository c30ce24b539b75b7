/*
 * Drives FlightPlanBloc with events and checks the route it edits, the stored route row, the saved
 * plans and the status it publishes. Route edits show in the state as soon as add() returns, while
 * row writes, backend calls and cache work finish later, so tests call settle() or waitUntil()
 * before they look at those. A holder made with RouteRow::ignored leaves the row alone; one that
 * shares it restores the route from it and rewrites it when waypoints change. Backend answers are
 * scripted per function name and used in order.
 */
#include "presentation/flight_plan/flight_plan_bloc.h"

#include "flight_plan_test_rig.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using RouteRow = FlightPlanBloc::CurrentRouteRow;

class FlightPlanBlocTest : public test::FlightPlanTestRig {
protected:
    // Counts the states a holder publishes from now on.
    int watch(FlightPlanBloc& bloc)
    {
        // Holders watched earlier stay connected and count into the same number, so only the
        // newest may be driven between this call and the check.
        m_published = 0;
        QObject::connect(&bloc, &BlocBase::stateChanged, [this] { ++m_published; });
        return 0;
    }
    static QStringList routeIds(const FlightPlanBloc& bloc)
    {
        return bloc.state().editingFlightPlan ? idsOf(bloc.state().editingFlightPlan->waypoints) : QStringList{QStringLiteral("<none>")};
    }
    int m_published = 0;
};

// The route edits, each on a fresh holder that has the starting route (none for an empty list).
TEST_F(FlightPlanBlocTest, RouteEditsTable)
{
    const Waypoint x = waypoint(QStringLiteral("X"));
    // These two go in as procedure waypoints. The flag true puts them after the index, false at
    // the index. At 9, past the end, they still go in before B, so the last waypoint stays last.
    Waypoint p1 = waypoint(QStringLiteral("P1"));
    Waypoint p2 = waypoint(QStringLiteral("P2"));
    const LatLng here{39.5, -104.5};
    struct Case {
        const char* name;
        QStringList start; // empty: no editing route
        FlightPlanEvent event;
        QStringList expected; // empty: nothing published
    };
    // A reorder target counts positions before the waypoint is taken out. Moving A from 0 to 2
    // means in front of C, which is place 1 once A is gone, giving B, A, C. Target 3, the length,
    // means the end; 4 is out of range and publishes nothing. Adding is more lenient: index 7
    // simply appends. Enroute waypoints replace everything between the first and the last, so a
    // route of one has no place for them. Direct-to drops what lies before the target and puts a
    // GPS point in front.
    const std::vector<Case> cases = {
        {"add at 1", {"A", "B", "C"}, AddWaypoint{x, 1}, {"A", "X", "B", "C"}},
        {"add at 3", {"A", "B", "C"}, AddWaypoint{x, 3}, {"A", "B", "C", "X"}},
        {"add at 7", {"A", "B", "C"}, AddWaypoint{x, 7}, {"A", "B", "C", "X"}},
        {"reorder 0 to 2", {"A", "B", "C"}, ReorderWaypoints{0, 2}, {"B", "A", "C"}},
        {"reorder 2 to 0", {"A", "B", "C"}, ReorderWaypoints{2, 0}, {"C", "A", "B"}},
        {"reorder 0 to 3", {"A", "B", "C"}, ReorderWaypoints{0, 3}, {"B", "C", "A"}},
        {"reorder 0 to 4", {"A", "B", "C"}, ReorderWaypoints{0, 4}, {}},
        {"procedure after 0", {"A", "B"}, InsertProcedureWaypoints{{p1, p2}, 0, true}, {"A", "P1", "P2", "B"}},
        {"procedure at 1", {"A", "B"}, InsertProcedureWaypoints{{p1}, 1, false}, {"A", "P1", "B"}},
        {"procedure at 9", {"A", "B"}, InsertProcedureWaypoints{{p1}, 9, false}, {"A", "P1", "B"}},
        {"enroute", {"A", "M", "B"}, SetEnrouteWaypoints{{waypoint("X"), waypoint("Y")}}, {"A", "X", "Y", "B"}},
        {"enroute on one", {"A"}, SetEnrouteWaypoints{{waypoint("X"), waypoint("Y")}}, {}},
        {"direct to 2", {"A", "B", "C", "D"}, DirectToRouteWaypoint{2, here}, {"GPS", "C", "D"}},
        {"swap", {"A", "B", "C"}, SwapDepartureDestination{}, {"C", "B", "A"}},
        {"remove without route", {}, RemoveWaypoint{0}, {}},
        {"departure without route", {}, SetDeparture{QStringLiteral("KAAA")}, {}},
        {"clear without route", {}, ClearRoute{}, {}},
        {"remove out of range", {"A"}, RemoveWaypoint{1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightPlanBloc& bloc = makeBloc(RouteRow::ignored);
        if (!c.start.isEmpty()) {
            bloc.add(SelectFlightPlan{savedPlan(QStringLiteral("p"), c.start)});
        }
        // Watching starts after the selection, whose own published state would otherwise be
        // counted.
        watch(bloc);
        bloc.add(c.event);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(m_published, 0);
        } else {
            EXPECT_EQ(routeIds(bloc), c.expected);
        }
    }
}

TEST_F(FlightPlanBlocTest, EditsThatNameTheirEffect)
{
    FlightPlanBloc& bloc = makeBloc(RouteRow::ignored);
    // Without a route an added waypoint makes one and turns planning mode on.
    bloc.add(AddWaypoint{waypoint(QStringLiteral("A")), std::nullopt});
    EXPECT_EQ(routeIds(bloc), QStringList{QStringLiteral("A")});
    EXPECT_TRUE(bloc.state().isInPlanningMode);
    // With a route and planning mode off, adding leaves it off.
    bloc.add(ExitFlightPlanningMode{});
    bloc.add(AddCoordinateWaypoint{LatLng{39.82834, -98.5762}, std::nullopt});
    EXPECT_FALSE(bloc.state().isInPlanningMode);
    // The identifier is the position rounded to two decimals: 39.82834 gives 39.83 and -98.5762
    // gives -98.58.
    EXPECT_EQ(bloc.state().editingFlightPlan->waypoints.back().identifier, QStringLiteral("39.83,-98.58"));
    EXPECT_EQ(bloc.state().editingFlightPlan->waypoints.back().type, WaypointType::coordinate);

    // Swapping exchanges the end identifiers too.
    bloc.add(SetDeparture{QStringLiteral("KAAA")});
    bloc.add(SetDestination{QStringLiteral("KBBB")});
    bloc.add(SwapDepartureDestination{});
    EXPECT_EQ(bloc.state().editingFlightPlan->departure, QStringLiteral("KBBB"));
    EXPECT_EQ(bloc.state().editingFlightPlan->destination, QStringLiteral("KAAA"));

    // Direct-to a route waypoint puts the GPS point in front at the present position.
    bloc.add(DirectToRouteWaypoint{1, LatLng{39.5, -104.5}});
    const Waypoint& gps = bloc.state().editingFlightPlan->waypoints.front();
    EXPECT_EQ(gps.identifier, QStringLiteral("GPS"));
    EXPECT_EQ(gps.location, (LatLng{39.5, -104.5}));
}

TEST_F(FlightPlanBlocTest, TheSessionHolderWritesTheRouteRowWhenTheWaypointsChange)
{
    FlightPlanBloc& bloc = makeBloc();
    bloc.add(AddWaypoint{waypoint(QStringLiteral("A")), std::nullopt});
    settle(bloc);
    bloc.add(SetFlightPlanName{QStringLiteral("Lunch run")});
    settle(bloc);
    // A name alone is not written...
    ASSERT_TRUE(routeRow());
    // The row was written when A was added, before the name was set, so its name is still empty.
    EXPECT_EQ(routeRow()->value(QStringLiteral("name")).toString(), QString());
    // ...the next waypoint change writes it with the rest of the route.
    bloc.add(AddWaypoint{waypoint(QStringLiteral("B")), std::nullopt});
    settle(bloc);
    EXPECT_EQ(routeRow()->value(QStringLiteral("name")).toString(), QStringLiteral("Lunch run"));
    EXPECT_EQ(routeRow()->value(QStringLiteral("waypoints")).toArray().size(), 2);

    bloc.add(ClearRoute{});
    settle(bloc);
    // Clearing the route removes the row instead of storing an empty one.
    EXPECT_FALSE(routeRow());

    // A selected plan is written and a new session holder restores it with the plan's id.
    bloc.add(SelectFlightPlan{savedPlan(QStringLiteral("plan_7"), {QStringLiteral("KAPA"), QStringLiteral("KASE")})});
    settle(bloc);
    // The restore happens while makeBloc() runs, so the capture has to exist before it. The route
    // can then be read at once, without settling.
    test::LogCapture logs;
    FlightPlanBloc& next = makeBloc();
    ASSERT_TRUE(next.state().editingFlightPlan);
    EXPECT_EQ(next.state().editingFlightPlan->existingId, QStringLiteral("plan_7"));
    EXPECT_EQ(routeIds(next), (QStringList{QStringLiteral("KAPA"), QStringLiteral("KASE")}));
    EXPECT_FALSE(next.state().isInPlanningMode);
    EXPECT_TRUE(logs.contains(QStringLiteral("FlightPlanBloc: Restored cached route with 2 waypoints")));
}

TEST_F(FlightPlanBlocTest, ARestoreThatFinishesAfterAnEditIsDropped)
{
    FlightPlanBloc& first = makeBloc();
    first.add(SelectFlightPlan{savedPlan(QStringLiteral("old"), {QStringLiteral("A"), QStringLiteral("B")})});
    settle(first);

    // The edit arrives before the stored route has been read: the edit wins, and the row follows it.
    m_blocs.push_back(std::make_unique<FlightPlanBloc>(services(), RouteRow::shared, m_clock));
    // Built directly, because makeBloc() returns with the stored route already restored and would
    // leave no moment for an edit to come first. The reference is to the holder itself, so it
    // stays valid when the later push_back moves the pointers.
    FlightPlanBloc& bloc = *m_blocs.back();
    bloc.add(AddWaypoint{waypoint(QStringLiteral("X")), std::nullopt});
    settle(bloc);
    EXPECT_EQ(routeIds(bloc), QStringList{QStringLiteral("X")});
    EXPECT_EQ(routeRow()->value(QStringLiteral("waypoints")).toArray().size(), 1);

    // Entering planning mode first makes only an empty route, which the stored one replaces.
    m_blocs.push_back(std::make_unique<FlightPlanBloc>(services(), RouteRow::shared, m_clock));
    FlightPlanBloc& planning = *m_blocs.back();
    planning.add(EnterFlightPlanningMode{});
    settle(planning);
    // The row holds X from the edit above. The restore fills in the route but leaves planning mode
    // as the event set it.
    EXPECT_EQ(routeIds(planning), QStringList{QStringLiteral("X")});
    EXPECT_TRUE(planning.state().isInPlanningMode);
}

TEST_F(FlightPlanBlocTest, RouteHoldersNeitherReadNorWriteTheRouteRow)
{
    FlightPlanBloc& session = makeBloc();
    session.add(SelectFlightPlan{savedPlan(QStringLiteral("map"), {QStringLiteral("A"), QStringLiteral("B")})});
    settle(session);

    FlightPlanBloc& editor = makeBloc(RouteRow::ignored);
    EXPECT_FALSE(editor.state().editingFlightPlan); // "New Route" starts empty, not as the map's route
    editor.add(StartNewFlightPlan{});
    editor.add(AddWaypoint{waypoint(QStringLiteral("Z")), std::nullopt});
    // On a session holder this would delete the row; here the row must still name the map plan
    // afterwards.
    editor.add(ClearRoute{});
    editor.add(ClearEditingFlightPlan{});
    // Gives a mistaken write time to land before the row is checked.
    settle(editor);
    ASSERT_TRUE(routeRow());
    EXPECT_EQ(routeRow()->value(QStringLiteral("existingId")).toString(), QStringLiteral("map"));
}

// A plan chosen on a route's holder (opened or activated) becomes the map's route and survives a
// restart; the route holder's own edits still never reach the row.
TEST_F(FlightPlanBlocTest, APlanChosenOnARouteBecomesTheSessionsRouteAndSurvivesARestart)
{
    FlightPlanBloc& session = makeBloc();
    session.add(AddWaypoint{waypoint(QStringLiteral("OLD")), std::nullopt});
    settle(session);
    FlightPlanBloc& list = makeBloc(RouteRow::ignored);
    // The holder takes a function that returns the session holder. The lambda keeps a reference,
    // so the session must stay alive for as long as this holder may choose plans.
    list.handChosenPlansTo([&session] { return &session; });

    const FlightPlan trip = savedPlan(QStringLiteral("plan_9"), {QStringLiteral("KAPA"), QStringLiteral("KASE")});
    // Activating a plan here replaces the session's OLD route and sets its active plan as well.
    // The row is then written by the session, since this holder ignores it.
    list.add(SetActiveFlightPlan{trip});
    settle(session);
    EXPECT_EQ(routeIds(session), (QStringList{QStringLiteral("KAPA"), QStringLiteral("KASE")}));
    EXPECT_EQ(session.state().activeFlightPlan, trip);
    ASSERT_TRUE(routeRow());
    EXPECT_EQ(routeRow()->value(QStringLiteral("existingId")).toString(), QStringLiteral("plan_9"));

    // The editor opening another plan makes that one the map's route.
    FlightPlanBloc& editor = makeBloc(RouteRow::ignored);
    editor.handChosenPlansTo([&session] { return &session; });
    editor.add(SelectFlightPlan{savedPlan(QStringLiteral("plan_3"), {QStringLiteral("KBJC"), QStringLiteral("KGJT")})});
    settle(session);
    EXPECT_EQ(routeIds(session), (QStringList{QStringLiteral("KBJC"), QStringLiteral("KGJT")}));
    // Its edits, a new route and a clear stay in the editor.
    editor.add(AddWaypoint{waypoint(QStringLiteral("Z")), std::nullopt});
    editor.add(StartNewFlightPlan{});
    editor.add(ClearEditingFlightPlan{});
    // The editor settles first, so anything it wrongly passed on would reach the session before
    // that one settles in turn.
    settle(editor);
    settle(session);
    EXPECT_EQ(routeIds(session), (QStringList{QStringLiteral("KBJC"), QStringLiteral("KGJT")}));

    // A further session holder plays the restart: it knows the plan only from the row. Finding
    // plan_3 with just its two waypoints shows that Z never got there.
    FlightPlanBloc& restarted = makeBloc();
    ASSERT_TRUE(restarted.state().editingFlightPlan);
    EXPECT_EQ(restarted.state().editingFlightPlan->existingId, QStringLiteral("plan_3"));
    EXPECT_EQ(routeIds(restarted), (QStringList{QStringLiteral("KBJC"), QStringLiteral("KGJT")}));
}

TEST_F(FlightPlanBlocTest, ASuccessfulCreateClearsTheRouteAndReloads)
{
    m_backend.script(QStringLiteral("flightPlans:create"), {Answer::success(QStringLiteral("plan_1"))});
    // The reload, then the live list's first poll, which the test waits for.
    m_backend.script(QStringLiteral("flightPlans:list"),
                     {Answer::success(QJsonArray()), Answer::success(listJson({savedPlan(QStringLiteral("plan_1"), {QStringLiteral("A"), QStringLiteral("B")})}))});
    FlightPlanBloc& bloc = makeBloc();
    bloc.add(AddWaypoint{waypoint(QStringLiteral("A")), std::nullopt});
    bloc.add(AddWaypoint{waypoint(QStringLiteral("B")), std::nullopt});
    settle(bloc);
    ASSERT_TRUE(routeRow());
    std::vector<FlightPlanBlocStatus> statuses;
    // Records a status only when it differs from the last one, so several states published under
    // one status count once. Connecting after the route is built keeps those edits out of the
    // record.
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] {
        if (statuses.empty() || statuses.back() != bloc.state().status) {
            statuses.push_back(bloc.state().status);
        }
    });
    CreateFlightPlan create;
    create.name = QStringLiteral("Trip");
    create.departure = QStringLiteral("A");
    create.destination = QStringLiteral("B");
    create.waypoints = bloc.state().editingFlightPlan->waypoints;
    create.departureTime = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    bloc.add(create);
    // The reload is scripted to return an empty list, so one plan in the state means that the live
    // poll has arrived as well.
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().flightPlans.size() == 1; }));
    settle(bloc);
    EXPECT_FALSE(bloc.state().editingFlightPlan);
    EXPECT_FALSE(routeRow());
    ASSERT_EQ(m_backend.count(QStringLiteral("flightPlans:create")), 1);
    // The editor's departure time stays out of the saved plan.
    EXPECT_FALSE(m_backend.callsTo(QStringLiteral("flightPlans:create")).front().contains(QStringLiteral("departureTime")));
    // The first loaded ends the save; loading and the second loaded belong to the reload.
    EXPECT_EQ(statuses, (std::vector<FlightPlanBlocStatus>{FlightPlanBlocStatus::saving, FlightPlanBlocStatus::loaded,
                                                          FlightPlanBlocStatus::loading, FlightPlanBlocStatus::loaded}));
}

TEST_F(FlightPlanBlocTest, DeletingTheActivePlanLeavesPlanningMode)
{
    goOffline();
    const FlightPlan active = savedPlan(QStringLiteral("p1"), {QStringLiteral("A"), QStringLiteral("B")}, FlightPlanStatus::active);
    const FlightPlan other = savedPlan(QStringLiteral("p2"), {QStringLiteral("C"), QStringLiteral("D")});
    // The cache is filled before the holder exists, since it has to supply the plans while
    // offline.
    run(m_cache->cacheFlightPlans({active, other}));
    FlightPlanBloc& bloc = makeBloc(RouteRow::ignored);
    bloc.add(SetActiveFlightPlan{active});
    // Selected and active are now different plans, so each delete below clears just one of them.
    bloc.add(SelectFlightPlan{other});
    bloc.add(EnterFlightPlanningMode{});
    bloc.add(DeleteFlightPlan{QStringLiteral("p2")});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().flightPlans.size() == 1; }));
    EXPECT_TRUE(bloc.state().isInPlanningMode);
    EXPECT_TRUE(bloc.state().activeFlightPlan);
    EXPECT_FALSE(bloc.state().selectedFlightPlan);
    // Planning mode outlived the first delete, as p2 was only selected. Removing the active plan
    // is what ends it.
    bloc.add(DeleteFlightPlan{QStringLiteral("p1")});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().flightPlans.empty(); }));
    EXPECT_FALSE(bloc.state().activeFlightPlan);
    EXPECT_FALSE(bloc.state().isInPlanningMode);
    EXPECT_EQ(queue().size(), 2u); // both deletes wait for the connection
}

TEST_F(FlightPlanBlocTest, TheLiveListReplacesOrClearsTheActivePlanAndStopsAtClose)
{
    FlightPlan active = savedPlan(QStringLiteral("p1"), {QStringLiteral("A"), QStringLiteral("B")}, FlightPlanStatus::active);
    FlightPlan renamed = active;
    renamed.name = QStringLiteral("Renamed");
    // The third, empty answer is for the second poll. The active plan follows the list's copy with
    // the same id, taking over its new name, and is cleared once the list no longer has it.
    m_backend.script(QStringLiteral("flightPlans:list"),
                     {Answer::success(listJson({active})), Answer::success(listJson({renamed})), Answer::success(QJsonArray())});
    FlightPlanBloc& bloc = makeBloc(RouteRow::ignored);
    bloc.add(SetActiveFlightPlan{active});
    bloc.add(LoadFlightPlans{});
    // The load, then the live query's first poll, which brings the renamed copy.
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().activeFlightPlan && bloc.state().activeFlightPlan->name == QStringLiteral("Renamed"); }));
    EXPECT_EQ(bloc.state().selectedFlightPlan, std::nullopt);
    // Polls follow the manual clock, so the empty list is fetched only after a full interval has
    // passed on it.
    m_clock.advance(ConvexClientProvider::kPollIntervalMs);
    ASSERT_TRUE(test::waitUntil([&] { return !bloc.state().activeFlightPlan; }));
    EXPECT_TRUE(bloc.state().flightPlans.empty());

    // Closed: a list that comes later is dropped.
    m_backend.script(QStringLiteral("flightPlans:list"), {Answer::success(listJson({active}))});
    bloc.close();
    // Counted after close() so that any later call shows as a difference. The answer scripted
    // above would put the plan back if polling went on.
    const int calls = m_backend.count(QStringLiteral("flightPlans:list"));
    m_clock.advance(ConvexClientProvider::kPollIntervalMs);
    // The condition never holds, so this waits out its whole limit and gives a stray poll time to
    // show up.
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:list")), calls);
    EXPECT_TRUE(bloc.state().flightPlans.empty());
}

TEST_F(FlightPlanBlocTest, AnUnknownDuplicateReportsNotFound)
{
    FlightPlanBloc& bloc = makeBloc(RouteRow::ignored);
    bloc.add(AddWaypoint{waypoint(QStringLiteral("A")), std::nullopt});
    bloc.add(DuplicateFlightPlan{QStringLiteral("nope"), QStringLiteral("nope (Copy)")});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().status == FlightPlanBlocStatus::error; }));
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("Flight plan not found"));
    EXPECT_EQ(routeIds(bloc), QStringList{QStringLiteral("A")}); // the route stays
    // The unknown id is settled on this side: no call reaches the backend.
    EXPECT_TRUE(m_backend.calls().empty());
}

TEST_F(FlightPlanBlocTest, AStorageErrorEndsASaveWithItsMessage)
{
    goOffline();
    FlightPlanBloc& bloc = makeBloc(RouteRow::ignored);
    m_cache->setCurrentUser(std::nullopt); // the records cannot be written now
    bloc.add(CreateFlightPlan{.name = QStringLiteral("Trip"), .departure = QStringLiteral("A"), .destination = QStringLiteral("B")});
    // The holder starts as initial and passes through saving, so both have to be left behind
    // before the result can be read.
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().status != FlightPlanBlocStatus::saving && bloc.state().status != FlightPlanBlocStatus::initial; }));
    EXPECT_EQ(bloc.state().status, FlightPlanBlocStatus::error);
    ASSERT_TRUE(bloc.state().errorMessage);
    // Only the fixed beginning is compared, as the details of the storage error follow it.
    EXPECT_TRUE(bloc.state().errorMessage->startsWith(QStringLiteral("Could not save the flight plan on this device: "))) << bloc.state().errorMessage->toStdString();
    m_cache->setCurrentUser(QStringLiteral("user_a"));
}

TEST(FlightPlanStateTest, DerivedListsAndCopies)
{
    FlightPlanState state;
    EXPECT_TRUE(state.draftFlightPlans().empty());
    EXPECT_EQ(enumToString(state.status), QStringLiteral("FlightPlanBlocStatus.initial"));
    FlightPlan filed;
    filed.id = QStringLiteral("f");
    filed.status = FlightPlanStatus::filed;
    FlightPlan cancelled;
    cancelled.id = QStringLiteral("c");
    cancelled.status = FlightPlanStatus::cancelled;
    state.flightPlans = {filed, cancelled};
    // Filed counts as active and cancelled as completed; neither is a draft.
    EXPECT_EQ(state.activeFlightPlans(), std::vector<FlightPlan>{filed});
    EXPECT_EQ(state.completedFlightPlans(), std::vector<FlightPlan>{cancelled});
    EXPECT_TRUE(state.draftFlightPlans().empty());
    // When a value and its clear flag are both given, the flag wins. With neither, the old value
    // is kept, as the error message shows below.
    EXPECT_FALSE(state.copyWith({.activeFlightPlan = filed, .clearActiveFlightPlan = true}).activeFlightPlan);
    state.errorMessage = QStringLiteral("old");
    EXPECT_EQ(state.copyWith({}).errorMessage, QStringLiteral("old"));
    EXPECT_FALSE(state.copyWith({.errorMessage = QStringLiteral("new"), .clearError = true}).errorMessage);
}

} // namespace
} // namespace qm
