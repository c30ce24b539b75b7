#include "presentation/filing/fss_briefing_cubit.h"

#include "support/filing_world.h"
#include "support/run_task.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Response = test::FakeHttpServer::Response;
const QString kFssRoutePath = QStringLiteral("/api/v1/filing/briefing/route");

IcaoFlightPlan fssPlan(const QString& departure = QStringLiteral("KPAO"), const QString& destination = QStringLiteral("KSQL"))
{
    IcaoFlightPlan plan;
    plan.aircraftIdentification = QStringLiteral("N123AB");
    plan.flightRules = FlightRules::vfr;
    plan.departure = departure;
    plan.destination = destination;
    plan.departureTime = test::FilingWorld::start().addSecs(3600);
    plan.trueAirspeedKts = 110;
    plan.cruiseAltitudeFt = 4500;
    plan.estimatedElapsedSeconds = 0;
    return plan;
}

const QByteArray kFssAnswer = R"({"returnStatus": true, "ngbweatherBriefing": {"ws": {"sigmetList": [{"text": "SIGMET X"}]}}})";

struct FssHolderWorld : test::FilingWorld {
    FssBriefingCache cache{dir.path(), clock};
    std::unique_ptr<FssBriefingCubit> cubit = std::make_unique<FssBriefingCubit>(service(), cache, clock);
    std::vector<FssBriefingState> states;
    FssHolderWorld()
    {
        QObject::connect(cubit.get(), &BlocBase::stateChanged, [this] { states.push_back(cubit->state()); });
    }
};

TEST(FssBriefingCubitTest, BriefingFieldsWidenTheCorridorAndNeverAskForZeroHours)
{
    const LmfsFields fields = FssBriefingCubit::briefingFields(fssPlan());
    EXPECT_EQ(lmfsField(fields, "routeCorridorWidth"), "50");
    EXPECT_EQ(lmfsField(fields, "flightDuration"), "PT1H0M");
    IcaoFlightPlan longer = fssPlan();
    longer.estimatedElapsedSeconds = 5400;
    EXPECT_EQ(lmfsField(FssBriefingCubit::briefingFields(longer), "flightDuration"), "PT1H30M");
}

TEST(FssBriefingCubitTest, OfflineFirstIsAnErrorThenTheSavedBriefingWithItsWarning)
{
    FssHolderWorld w;
    w.server.stop();
    test::runTask(w.cubit->load(fssPlan()));
    ASSERT_EQ(w.states.size(), 2u);
    EXPECT_EQ(w.states[0].phase, FssBriefingPhase::loading);
    EXPECT_EQ(w.states[1].phase, FssBriefingPhase::error);
    EXPECT_EQ(w.states[1].errorMessage, FilingService::kUnreachableText);
    EXPECT_FALSE(w.states[1].fromCache);

    // A briefing saved earlier for the same route (any spelling) is shown at once, then kept
    // with the failure beside it.
    w.cache.save("kpao", "ksql", QJsonDocument::fromJson(kFssAnswer).object());
    w.states.clear();
    test::runTask(w.cubit->load(fssPlan()));
    ASSERT_EQ(w.states.size(), 3u);
    EXPECT_EQ(w.states[1].phase, FssBriefingPhase::loaded);
    EXPECT_TRUE(w.states[1].fromCache);
    EXPECT_FALSE(w.states[1].refreshError);
    EXPECT_EQ(w.states[1].briefing->now, test::FilingWorld::start());
    EXPECT_EQ(w.states[2].phase, FssBriefingPhase::loaded);
    EXPECT_TRUE(w.states[2].fromCache);
    EXPECT_EQ(w.states[2].refreshError, FilingService::kUnreachableText);
}

TEST(FssBriefingCubitTest, AFreshBriefingIsSavedAndReplacesTheSavedOne)
{
    FssHolderWorld w;
    w.cache.save("KPAO", "KSQL", QJsonObject{{"ngbweatherBriefing", QJsonObject{}}});
    w.clock.advance(3'600'000);
    w.server.on("POST", kFssRoutePath, Response::json(kFssAnswer));
    test::runTask(w.cubit->load(fssPlan()));
    ASSERT_EQ(w.states.size(), 3u);
    const FssBriefingState& last = w.states.back();
    EXPECT_EQ(last.phase, FssBriefingPhase::loaded);
    EXPECT_FALSE(last.fromCache);
    EXPECT_EQ(last.briefing->now, w.clock.now().toUTC());
    ASSERT_EQ(w.server.requestCount(kFssRoutePath), 1);
    const QUrlQuery form(QString::fromUtf8(w.server.requestsTo(kFssRoutePath).front().body));
    EXPECT_EQ(form.queryItemValue("flightDuration"), "PT1H0M");
    EXPECT_EQ(form.queryItemValue("routeCorridorWidth"), "50");
    const std::optional<CachedFssBriefing> saved = w.cache.load("KPAO", "KSQL");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->receivedAt, w.clock.now().toUTC());
    EXPECT_TRUE(saved->response.contains("ngbweatherBriefing"));
    EXPECT_EQ(saved->response.value("ngbweatherBriefing").toObject().size(), 1);
}

TEST(FssBriefingCubitTest, ClosingDuringTheRequestSavesAndShowsNothing)
{
    FssHolderWorld w;
    Response held = Response::json(kFssAnswer);
    held.held = true;
    w.server.on("POST", kFssRoutePath, held);
    QCoro::Task<void> loading = w.cubit->load(fssPlan());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.server.requestCount(kFssRoutePath) == 1; }, 5000));
    w.cubit->close();
    w.server.releaseHeld();
    test::runTask(std::move(loading));
    w.server.waitUntilQuiet();
    EXPECT_EQ(w.states.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(QDir(w.dir.path()).filePath("fss_briefings/fss_KPAO_KSQL.json")));
}

} // namespace
} // namespace qm
