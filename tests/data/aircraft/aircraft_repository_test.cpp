#include "data/aircraft/aircraft_repository.h"

#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/sync/user_data_cache.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::runTask;

QJsonObject aircraftJson(const QString& id, const QString& tail)
{
    return QJsonObject{{QStringLiteral("_id"), id},          {QStringLiteral("tailNumber"), tail},     {QStringLiteral("type"), QStringLiteral("C172")},
                       {QStringLiteral("cruiseSpeedKts"), 120}, {QStringLiteral("fuelBurnGph"), 8.5}, {QStringLiteral("usableFuelGal"), 53},
                       {QStringLiteral("emptyWeightLbs"), 1650}, {QStringLiteral("maxGrossWeightLbs"), 2550}};
}

AircraftDraft sampleDraft()
{
    AircraftDraft draft;
    draft.tailNumber = QStringLiteral("N734XY");
    draft.type = QStringLiteral("Cessna 172");
    draft.cruiseSpeedKts = 120;
    draft.fuelBurnGph = 8.5;
    draft.usableFuelGal = 53;
    draft.emptyWeightLbs = 1650;
    draft.maxGrossWeightLbs = 2550;
    draft.hasGps = true;
    draft.equipmentSuffix = QStringLiteral("/G");
    return draft;
}

// A repository over a fake backend on 127.0.0.1 and a user-data cache signed in as one pilot;
// `down` answers every call with HTTP 500.
class AircraftRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(m_down.start());
        m_down.on("POST", QStringLiteral("/api/query"), test::FakeHttpServer::Response::text("internal", 500));
        m_down.on("POST", QStringLiteral("/api/mutation"), test::FakeHttpServer::Response::text("internal", 500));
        m_cache.setCurrentUser(QStringLiteral("pilot"));
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl(), m_clock);
        m_downConvex = std::make_unique<ConvexClientProvider>(m_down.baseUrl(), m_clock);
    }

    AircraftRepository repository() { return AircraftRepository(*m_convex, m_cache, m_clock); }
    AircraftRepository downRepository() { return AircraftRepository(*m_downConvex, m_cache, m_clock); }

    std::vector<Aircraft> cached() { return runTask(m_cache.getCachedAircraft()); }
    void cache(std::vector<QJsonObject> list)
    {
        std::vector<Aircraft> aircraft;
        for (const QJsonObject& json : list) {
            aircraft.push_back(Aircraft::fromJson(json, 0));
        }
        runTask(m_cache.cacheAircraft(aircraft));
    }

    test::TempDir m_dir;
    ManualClock m_clock;
    test::FakeHttpServer m_server;
    test::FakeHttpServer m_down;
    test::FakeConvexBackend m_backend{m_server};
    std::unique_ptr<ConvexClientProvider> m_convex;
    std::unique_ptr<ConvexClientProvider> m_downConvex;
    UserDataCache m_cache{m_dir.path(), m_clock};
};

TEST_F(AircraftRepositoryTest, NullListLoadsEmptyAndClearsTheSyncedCopy)
{
    cache({aircraftJson(QStringLiteral("a1"), QStringLiteral("N1"))});
    m_backend.script(QStringLiteral("aircraft:list"), {Answer::success(QJsonValue())});
    const auto result = runTask(repository().getAircraft());
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value().empty());
    EXPECT_TRUE(cached().empty());
}

TEST_F(AircraftRepositoryTest, LoadWritesTheListToTheCache)
{
    m_backend.script(QStringLiteral("aircraft:list"),
                     {Answer::success(QJsonArray{aircraftJson(QStringLiteral("a1"), QStringLiteral("N1")), aircraftJson(QStringLiteral("a2"), QStringLiteral("N2"))})});
    const auto result = runTask(repository().getAircraft());
    ASSERT_TRUE(result.isSuccess());
    ASSERT_EQ(result.value().size(), 2u);
    EXPECT_EQ(result.value()[1].tailNumber, QStringLiteral("N2"));
    EXPECT_EQ(cached().size(), 2u);
}

TEST_F(AircraftRepositoryTest, ServerErrorServesTheCachedAircraft)
{
    cache({aircraftJson(QStringLiteral("a1"), QStringLiteral("N1")), aircraftJson(QStringLiteral("a2"), QStringLiteral("N2"))});
    test::LogCapture log;
    const auto result = runTask(downRepository().getAircraft());
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value().size(), 2u);
    EXPECT_TRUE(log.contains(QStringLiteral("AircraftRepository: Serving 2 cached aircraft (offline)")));
    EXPECT_TRUE(log.contains(QStringLiteral("AircraftRepository: Error loading aircraft: ")));
}

TEST_F(AircraftRepositoryTest, ServerErrorWithAnEmptyCacheFails)
{
    const auto result = runTask(downRepository().getAircraft());
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to load aircraft: "))) << result.failure().message().toStdString();
    EXPECT_TRUE(result.failure().message().contains(QStringLiteral("500")));
}

TEST_F(AircraftRepositoryTest, MalformedProfilesTakeTheFailurePath)
{
    QJsonObject bad = aircraftJson(QStringLiteral("a1"), QStringLiteral("N1"));
    bad.insert(QStringLiteral("performanceProfiles"), QStringLiteral("fast"));
    m_backend.script(QStringLiteral("aircraft:list"), {Answer::success(QJsonArray{bad})});
    const auto result = runTask(repository().getAircraft());
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to load aircraft: ")));
}

TEST_F(AircraftRepositoryTest, FailedCacheWriteStillReturnsTheFreshList)
{
    m_backend.script(QStringLiteral("aircraft:list"), {Answer::success(QJsonArray{aircraftJson(QStringLiteral("a1"), QStringLiteral("N1"))})});
    m_cache.setCurrentUser(std::nullopt); // every cache write now fails
    test::LogCapture log;
    const auto result = runTask(repository().getAircraft());
    ASSERT_TRUE(result.isSuccess());
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].id, QStringLiteral("a1"));
    EXPECT_TRUE(log.contains(QStringLiteral("AircraftRepository: cache refresh failed: ")));
}

TEST_F(AircraftRepositoryTest, UpdateWithOnlyTheDefaultFlagSendsTwoKeys)
{
    ASSERT_TRUE(runTask(repository().updateAircraft(QStringLiteral("a1"), true, AircraftChanges{})).isSuccess());
    const auto calls = m_backend.callsTo(QStringLiteral("aircraft:update"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")}, {QStringLiteral("isDefault"), true}}));
}

TEST_F(AircraftRepositoryTest, ProfileListIsSentOnlyWhenGiven)
{
    struct Case {
        std::optional<std::vector<PerformanceProfile>> profiles;
        bool sent;
    };
    const Case cases[] = {{std::vector<PerformanceProfile>{}, true}, {std::nullopt, false}};
    for (const Case& c : cases) {
        AircraftChanges changes;
        changes.performanceProfiles = c.profiles;
        const QJsonObject update = AircraftRepository::updateArguments(QStringLiteral("a1"), false, changes);
        EXPECT_EQ(update.contains(QStringLiteral("performanceProfiles")), c.sent);
        if (c.sent) {
            EXPECT_EQ(update.value(QStringLiteral("performanceProfiles")), QJsonArray());
        }
        AircraftDraft draft = sampleDraft();
        draft.performanceProfiles = c.profiles;
        EXPECT_EQ(AircraftRepository::createArguments(draft).contains(QStringLiteral("performanceProfiles")), c.sent);
    }
}

TEST_F(AircraftRepositoryTest, CreateWithoutYearSendsNoYearAndNoId)
{
    m_backend.script(QStringLiteral("aircraft:create"), {Answer::success(QJsonValue())});
    const auto result = runTask(repository().createAircraft(sampleDraft()));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value(), QString());
    const QJsonObject args = m_backend.callsTo(QStringLiteral("aircraft:create")).at(0);
    EXPECT_FALSE(args.contains(QStringLiteral("year")));
    EXPECT_FALSE(args.contains(QStringLiteral("id")));
    EXPECT_FALSE(args.contains(QStringLiteral("climbRateFpm")));
    EXPECT_EQ(args.value(QStringLiteral("equipmentSuffix")), QStringLiteral("/G"));
    EXPECT_EQ(args.value(QStringLiteral("isDefault")), false);
}

TEST_F(AircraftRepositoryTest, OfflineCreateFailsAndStoresNothing)
{
    const auto result = runTask(downRepository().createAircraft(sampleDraft()));
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to create aircraft: ")));
    EXPECT_TRUE(cached().empty());
    EXPECT_TRUE(runTask(m_cache.getPendingSyncOperations()).empty());
    EXPECT_EQ(m_backend.count(QStringLiteral("aircraft:create")), 0);
}

TEST_F(AircraftRepositoryTest, WriteFailuresCarryTheirMessages)
{
    EXPECT_TRUE(runTask(downRepository().updateAircraft(QStringLiteral("a1"), false, {})).failure().message().startsWith(QStringLiteral("Failed to update aircraft: ")));
    EXPECT_TRUE(runTask(downRepository().deleteAircraft(QStringLiteral("a1"))).failure().message().startsWith(QStringLiteral("Failed to delete aircraft: ")));
    ASSERT_TRUE(runTask(repository().deleteAircraft(QStringLiteral("a1"))).isSuccess());
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("aircraft:remove")).at(0), (QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")}}));
}

} // namespace
} // namespace qm
