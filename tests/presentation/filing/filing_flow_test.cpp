/*
 * Runs the filing of flight plans against a fake HTTP server, a clock moved by hand and a store of
 * filed plans. A refresh pass asks the server about the open plans in the store, writes back what
 * changed and passes the news to the announcer, which shows one bar at a time. An alert trigger
 * decides when such a pass is worth making. The two cubits file, act on and poll plans, and once
 * listening they also follow writes that others make to the store. Time limits and polling are
 * reached by advancing the clock, so a test must first let a request get under way before it jumps
 * ahead.
 */
#include "presentation/filing/filed_plan_announcer.h"
#include "presentation/filing/filed_plan_refresh.h"
#include "presentation/filing/filing_alert_trigger.h"
#include "presentation/filing/filing_cubit.h"
#include "presentation/filing/filing_status_cubit.h"

#include "data/backend/convex_client_provider.h"
#include "presentation/common/message_area.h"
#include "support/fake_convex_backend.h"
#include "support/filing_world.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Response = test::FakeHttpServer::Response;
using S = FilingStatus;

// One bar as it came on screen; a message still waiting in the announcer's queue is not recorded
// yet.
struct Shown {
    QString text;
    bool critical;
    int durationMs;
};

// The world with a message area for the announcements and a record of the bars shown.
struct FlowWorld : test::FilingWorld {
    // The host owns the message area, so it must be declared before it. The announcer comes after
    // both and is therefore destroyed first, while the area it is attached to still exists.
    QWidget host;
    MessageArea* area = new MessageArea(&host);
    FiledPlanAnnouncer announcer;
    std::vector<Shown> shown;

    FlowWorld()
    {
        announcer.attach(area);
        QObject::connect(&announcer, &FiledPlanAnnouncer::shown, &announcer,
                         [this](const QString& text, bool critical, int ms) { shown.push_back({text, critical, ms}); });
    }
    // Lets the bar on screen go, so that the next queued one shows.
    void nextBar() { area->hideMessage(); }
    // Runs one complete refresh pass and returns its result once every stored plan has been dealt
    // with.
    FiledPlanRefreshResult pass() { return test::runTask(refreshFiledPlansOnce(service(), store(), clock, &announcer)); }
};

TEST(FiledPlanRefreshTest, AcknowledgementIsAnnouncedOnceInGreen)
{
    FlowWorld w;
    w.store().save(w.plan("F1"));
    w.server.on("GET", "/api/v1/filing/F1", Response::json(R"({"state": "ACKNOWLEDGED"})"));
    const FiledPlanRefreshResult first = w.pass();
    EXPECT_FALSE(first.firstError);
    ASSERT_EQ(first.plans.size(), 1);
    EXPECT_EQ(first.plans[0].status, S::acknowledged);
    EXPECT_EQ(first.plans[0].acknowledgedAtUtc, w.clock.now());
    ASSERT_EQ(w.shown.size(), 1u);
    EXPECT_EQ(w.shown[0].text, "ATC has your flight plan KAUS → KFTW");
    EXPECT_FALSE(w.shown[0].critical);
    EXPECT_EQ(w.shown[0].durationMs, 5000);
    EXPECT_EQ(w.area->currentBackground(), QColor::fromRgba(0xFF4ADE80));

    // A minute later the status is the same, so no second bar appears, but the time of the last
    // check still moves forward.
    w.clock.advance(60'000);
    w.pass();
    EXPECT_EQ(w.store().loadAll().first().lastCheckedUtc, w.clock.now());
    EXPECT_EQ(w.shown.size(), 1u);
}

TEST(FiledPlanRefreshTest, RejectionIsAmberForTenSecondsAndARouteChangeIsAnnouncedOnce)
{
    FlowWorld w;
    // F1 starts out acknowledged, so the rejection is its only news, while F2 keeps its proposed
    // state and brings only a new route.
    w.store().save(w.plan("F1", S::acknowledged));
    w.store().save(w.plan("F2"));
    w.server.on("GET", "/api/v1/filing/F1", Response::json(R"({"state": "REJECTED"})"));
    w.server.on("GET", "/api/v1/filing/F2",
                Response::json(R"({"state": "PROPOSED", "webhookAlert": {"flightAlert": {"expectedRoute": "CWK J25 ACT"}}})"));
    w.pass();
    ASSERT_EQ(w.shown.size(), 1u);
    EXPECT_EQ(w.shown[0].text, "ATC REJECTED your flight plan KAUS → KFTW — open Filed plans");
    EXPECT_TRUE(w.shown[0].critical);
    EXPECT_EQ(w.shown[0].durationMs, 10'000);
    EXPECT_EQ(w.announcer.queued(), 1); // the route change waits for the bar on screen
    w.nextBar();
    ASSERT_EQ(w.shown.size(), 2u);
    EXPECT_EQ(w.shown[1].text, "ATC expects a different route for KAUS → KFTW — review and apply");
    w.nextBar();
    // Neither plan has news now: F1 is rejected, a final status that is no longer asked about, and
    // F2's expected route is the one already announced.
    w.pass();
    EXPECT_EQ(w.shown.size(), 2u);
}

TEST(FiledPlanRefreshTest, AFirstPlanTimingOutLeavesTheSecondRefreshed)
{
    FlowWorld w;
    w.store().save(w.plan("F1"));
    w.store().save(w.plan("F2"));
    // The last flag holds the reply back until releaseHeld() is called. This test never calls it,
    // so F1 can end only by its time limit.
    w.server.on("GET", "/api/v1/filing/F1", Response{200, "{}", {}, 0, false, true});
    w.server.on("GET", "/api/v1/filing/F2", Response::json(R"({"state": "ACKNOWLEDGED"})"));
    // Counted before the pass starts, so that timers already on the clock are not mistaken for the
    // request's own.
    const int timersBefore = w.clock.pendingTimers();
    QCoro::Task<FiledPlanRefreshResult> running = refreshFiledPlansOnce(w.service(), w.store(), w.clock, &w.announcer);
    // Wait until the client has seen F1's request go out, so only its overall limit is left running: were its
    // connect limit still armed, the jump below would end F1 early and carry F2's fresh limits past their end too.
    ASSERT_TRUE(test::waitUntil([&] {
        return w.server.requestCount("/api/v1/filing/F1") == 1 && w.clock.pendingTimers() == timersBefore + 1;
    }));
    // One millisecond past the sum of the send and receive limits, which is just enough to end F1.
    // F2's request starts after this jump and so has its full time.
    w.clock.advance(FilingService::kSendTimeoutMs + FilingService::kReceiveTimeoutMs + 1);
    const FiledPlanRefreshResult result = test::runTask(std::move(running));
    EXPECT_EQ(result.firstError, "Flight Service is unreachable — check your connection and try again");
    ASSERT_EQ(result.plans.size(), 2);
    // A plan that could not be reached keeps its old status; the failure is reported only through
    // firstError and does not stop the pass.
    EXPECT_EQ(result.plans[0].status, S::filed);
    EXPECT_EQ(result.plans[1].status, S::acknowledged);
}

// The pass begins with a filed plan and gets an acknowledgement for it, but the pilot cancels in
// between. Writing the plan back from the copy the pass started with would undo the cancellation,
// so the stored status has to win, in the result as well, and the outdated news must not be
// announced.
TEST(FiledPlanRefreshTest, ACancelSavedDuringAPassSurvivesIt)
{
    FlowWorld w;
    const FiledPlan plan = w.plan("F1");
    w.store().save(plan);
    w.server.on("GET", "/api/v1/filing/F1", Response{200, R"({"state": "ACKNOWLEDGED"})", {}, 0, false, true});
    QCoro::Task<FiledPlanRefreshResult> running = refreshFiledPlansOnce(w.service(), w.store(), w.clock, &w.announcer);
    // Once the request is out, the pass has already picked up the plan as filed. Saving the
    // cancellation earlier could let the pass skip the plan as finished, and the overlap would go
    // untested.
    ASSERT_TRUE(test::waitUntil([&] { return w.server.requestCount("/api/v1/filing/F1") == 1; }));
    w.store().save(plan.copyWith(w.clock.now(), S::cancelled));
    w.server.releaseHeld();
    const FiledPlanRefreshResult result = test::runTask(std::move(running));
    EXPECT_EQ(result.plans.first().status, S::cancelled);
    EXPECT_EQ(w.store().loadAll().first().status, S::cancelled);
    EXPECT_TRUE(w.shown.empty());
}

// Closed and rejected plans are still part of the result; they are just not asked about.
TEST(FiledPlanRefreshTest, TerminalPlansCostNoRequest)
{
    FlowWorld w;
    w.store().save(w.plan("F1", S::closed));
    w.store().save(w.plan("F2", S::rejected));
    EXPECT_EQ(w.pass().plans.size(), 2);
    EXPECT_TRUE(w.server.requests().empty());
}

TEST(FilingAlertTriggerTest, RefreshesOnlyOnANewerStamp)
{
    FlowWorld w;
    test::FakeConvexBackend backend(w.server);
    ConvexClientProvider convex(w.server.baseUrl(), w.clock);
    FilingAlertTrigger trigger({w.preferences, convex, [&w] { return w.service(); }, &w.announcer}, w.clock);

    // No open plan: the backend is not asked.
    test::runTask(trigger.checkOnce());
    // There is now an open plan, so the lack of a session is the only thing left that can hold the
    // check back.
    w.store().save(w.plan("F1"));
    // No session yet: not asked either.
    test::runTask(trigger.checkOnce());
    EXPECT_EQ(backend.count("filingAlerts:latestAlertStamp"), 0);

    convex.initialize(&w.session);
    // The last stamp seen is 5. The first answer, 5, is not newer and must not cause a refresh;
    // the second, 6, is newer, so it is remembered and F1 is fetched once.
    w.preferences.setDouble(FilingAlertTrigger::kSeenKey, 5);
    backend.script("filingAlerts:latestAlertStamp", {test::FakeConvexBackend::Answer::success(5), test::FakeConvexBackend::Answer::success(6)});
    w.server.on("GET", "/api/v1/filing/F1", Response::json(R"({"state": "ACKNOWLEDGED"})"));
    test::runTask(trigger.checkOnce());
    EXPECT_EQ(w.server.requestCount("/api/v1/filing/F1"), 0);
    test::runTask(trigger.checkOnce());
    EXPECT_EQ(w.preferences.getDouble(FilingAlertTrigger::kSeenKey), 6.0);
    EXPECT_EQ(w.server.requestCount("/api/v1/filing/F1"), 1);
    EXPECT_EQ(w.store().loadAll().first().status, S::acknowledged);
}

// The pending timers on the clock show whether starts pile up: a second start adds none, a restart
// after a stop gives one again, and the final stop leaves none behind.
TEST(FilingAlertTriggerTest, StartTwiceKeepsOneTimer)
{
    test::FilingWorld w;
    ConvexClientProvider convex(w.server.baseUrl(), w.clock);
    FilingAlertTrigger trigger({w.preferences, convex, [&w] { return w.service(); }, nullptr}, w.clock);
    trigger.start();
    trigger.start();
    EXPECT_EQ(w.clock.pendingTimers(), 1);
    trigger.stop();
    trigger.start();
    EXPECT_EQ(w.clock.pendingTimers(), 1);
    trigger.stop();
    EXPECT_EQ(w.clock.pendingTimers(), 0);
}

// An IFR plan that passes every blocking check (it has no alternate: one warning).
IcaoFlightPlan fileablePlan(const QDateTime& now)
{
    IcaoFlightPlan p;
    p.aircraftIdentification = "N123AB";
    p.flightRules = FlightRules::ifr;
    p.profile.typeDesignator = "C172";
    p.profile.homeBase = "KAUS";
    p.profile.homeBasePhone = "512";
    p.departure = "KAUS";
    p.destination = "KFTW";
    // Taken from the caller's clock, so the departure is three hours ahead whatever date the test
    // clock shows.
    p.departureTime = now.addSecs(3 * 3600);
    p.trueAirspeedKts = 120;
    p.cruiseAltitudeFt = 6000;
    // 5400 seconds are 1 h 30 min, which the filing test expects as "PT1H30M" in the filed fields.
    // The five hours of fuel below comfortably exceed it.
    p.estimatedElapsedSeconds = 5400;
    p.fuelEnduranceSeconds = 5 * 3600;
    p.personsOnBoard = 1;
    p.pilotName = "Jo";
    p.pilotPhone = "512";
    return p;
}

TEST(FilingCubitTest, FilesStoresAndFollowsTheStore)
{
    FlowWorld w;
    w.server.on("POST", "/api/v1/filing/file", Response::json(R"({"flightIdentifier": "FP-1", "versionStamp": "v1"})"));
    FilingCubit cubit(w.service(), w.store(), &w.announcer, w.clock);
    // Has to come before the status change further down: listening is what carries another
    // writer's save into this cubit's state.
    cubit.listenToStore();
    test::runTask(cubit.file(fileablePlan(w.clock.now())));
    EXPECT_EQ(cubit.state().phase, FilingPhase::filed);
    EXPECT_EQ(cubit.state().handle, (FilingHandle{"FP-1", "v1"}));
    // The missing alternate is reported as an issue, but as a warning it does not keep the plan
    // from being sent.
    EXPECT_EQ(cubit.state().issues.size(), 1);
    EXPECT_FALSE(cubit.state().issues.first().blocking);
    const FiledPlan stored = w.store().loadAll().first();
    EXPECT_EQ(stored.rules, "IFR");
    EXPECT_EQ(stored.filedFields->value("flightDuration"), "PT1H30M");

    // A write from any pass reaches the sheet's holder.
    w.store().save(stored.copyWith(w.clock.now(), S::acknowledged));
    // No event loop runs between the save and this check, so the store must notify its listeners
    // within save() itself.
    EXPECT_EQ(cubit.state().status, S::acknowledged);
    cubit.close();
}

TEST(FilingCubitTest, ABlockingFindingSendsNothingAndARefusalReturnsToTheForm)
{
    FlowWorld w;
    w.server.on("POST", "/api/v1/filing/file", Response::json(R"({"detail": "Service down"})", 503));
    FilingCubit cubit(w.service(), w.store(), &w.announcer, w.clock);
    IcaoFlightPlan blocked = fileablePlan(w.clock.now());
    // Without the pilot's phone number the plan has a blocking finding. The empty request list
    // below shows that the check comes before any network traffic.
    blocked.pilotPhone.clear();
    test::runTask(cubit.file(blocked));
    EXPECT_EQ(cubit.state().phase, FilingPhase::editing);
    EXPECT_TRUE(w.server.requests().empty());

    test::runTask(cubit.file(fileablePlan(w.clock.now())));
    EXPECT_EQ(cubit.state().phase, FilingPhase::editing);
    // A 503 is worded as the service being unreachable and its detail text is dropped, unlike the
    // 409 in the status cubit's test, whose detail is shown as it is.
    EXPECT_EQ(cubit.state().error, "Flight Service is unreachable — check your connection and try again");
    EXPECT_TRUE(w.store().loadAll().isEmpty());
    cubit.close();
}

// Once the service has accepted the plan, a failed local save must not return the sheet to
// editing, where the pilot might file the same flight again. The phase is filed regardless, and
// the error names the reference, since the store has no record of it.
TEST(FilingCubitTest, APlanAcceptedButNotSavedStillReachesFiledWithItsReference)
{
    FlowWorld w;
    w.server.on("POST", "/api/v1/filing/file", Response::json(R"({"flightIdentifier": "FP-9", "versionStamp": "v1"})"));
    // The preferences file cannot be written: its folder is a file.
    test::TempDir dir;
    // No file can be created below a path that is itself a regular file, so each write to these
    // preferences fails. The world's own preferences stay usable.
    const QString blocker = dir.write("not-a-folder", "x");
    PreferencesStore broken(blocker + "/preferences.json");
    FilingCubit cubit(w.service(), FiledPlanStore(broken, w.clock), &w.announcer, w.clock);
    test::runTask(cubit.file(fileablePlan(w.clock.now())));
    EXPECT_EQ(cubit.state().phase, FilingPhase::filed);
    EXPECT_EQ(cubit.state().handle->flightIdentifier, "FP-9");
    ASSERT_TRUE(cubit.state().error);
    EXPECT_TRUE(cubit.state().error->contains("FP-9"));
    cubit.close();
}

TEST(FilingCubitTest, PollingEndsOnceTheStatusIsTerminal)
{
    FlowWorld w;
    FilingCubit cubit(w.service(), w.store(), &w.announcer, w.clock);
    cubit.startStatusPolling();
    w.clock.advance(FilingCubit::kPollMs);
    EXPECT_TRUE(cubit.isPolling()); // nothing filed yet: keeps polling
    // The filed state is emitted directly instead of being reached through the server, because
    // only its handle and final status matter to the next poll.
    FilingSheetState s;
    s.phase = FilingPhase::filed;
    s.handle = FilingHandle{"F1", "v"};
    s.status = S::rejected;
    cubit.emit(s);
    // The poll timer is still armed at this point; the next tick is what finds the rejected status
    // and ends the polling.
    w.clock.advance(FilingCubit::kPollMs);
    EXPECT_FALSE(cubit.isPolling());
    EXPECT_EQ(FilingSheetState{}.windowAt(w.clock.now()), FilingWindow::transmitted);
    cubit.close();
}

TEST(FilingStatusCubitTest, ActionsAnnounceAndAFailureKeepsThePlan)
{
    FlowWorld w;
    const FiledPlan plan = w.plan("F1", S::filed, 1, "VFR");
    w.store().save(plan);
    // A refusal with a conflict status: its detail becomes the cubit's error text, and the stored
    // plan stays filed because the store is written only after a success.
    w.server.on("POST", "/api/v1/filing/F1/close", Response::json(R"({"detail": "Version conflict"})", 409));
    w.server.on("POST", "/api/v1/filing/F1/activate", Response::json("{}"));
    w.server.on("POST", "/api/v1/filing/F1/cancel", Response::json("{}"));
    FilingStatusCubit cubit(w.service(), w.store(), nullptr, &w.announcer, w.clock);
    cubit.listenToStore();
    test::runTask(cubit.load());
    ASSERT_EQ(cubit.state().plans.size(), 1);

    test::runTask(cubit.closePlan(plan));
    EXPECT_EQ(cubit.state().error, "Version conflict");
    EXPECT_EQ(w.store().loadAll().first().status, S::filed);

    test::runTask(cubit.activate(plan));
    EXPECT_EQ(cubit.state().plans.first().status, S::active);
    EXPECT_FALSE(cubit.state().error); // a success clears the old failure
    ASSERT_EQ(w.shown.size(), 1u);
    // Activation puts up a critical bar, and the closing that failed before it showed none, so
    // this is the first one recorded.
    EXPECT_EQ(w.shown[0].text, FilingStatusCubit::kActivatedText);
    EXPECT_TRUE(w.shown[0].critical);

    // The plan is read from the store again, since the local copy dates from before the activation
    // and still says filed.
    test::runTask(cubit.cancel(w.store().loadAll().first()));
    EXPECT_EQ(w.store().loadAll().first().status, S::cancelled);
    EXPECT_EQ(w.shown.size(), 1u);
    cubit.close();
}

// The one stored plan is closed, so the first tick finds nothing left to follow and stops the
// timer instead of arming it again.
TEST(FilingStatusCubitTest, PollingStopsWhenNothingIsOpen)
{
    FlowWorld w;
    w.store().save(w.plan("F1", S::closed));
    FilingStatusCubit cubit(w.service(), w.store(), nullptr, &w.announcer, w.clock);
    test::runTask(cubit.load());
    cubit.startPolling();
    w.clock.advance(FilingStatusCubit::kPollMs);
    EXPECT_FALSE(cubit.isPolling());
    cubit.close();
}

} // namespace
} // namespace qm
