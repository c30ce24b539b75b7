#include "data/aircraft/weight_balance_repository.h"

#include "data/sync/local_id.h"
#include "data/sync/sync_test_fixture.h"
#include "support/log_capture.h"

#include <QJsonArray>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;

WeightBalanceProfile wbProfile(const QString& id, const QString& aircraftId, double empty = 1500)
{
    WeightBalanceProfile profile;
    profile.id = id;
    profile.aircraftId = aircraftId;
    profile.name = QStringLiteral("Normal");
    profile.emptyWeightLbs = empty;
    profile.emptyWeightArm = 38;
    profile.maxGrossWeightLbs = 2550;
    profile.stations = {WBStation{QStringLiteral("Front Seats"), 37, 0, false}};
    profile.envelope = {CGEnvelopePoint{1500, 35}, CGEnvelopePoint{2550, 35}, CGEnvelopePoint{2550, 47}};
    return profile;
}

QJsonObject wbDocument(const QString& id, const QString& aircraftId, double empty)
{
    QJsonObject json = wbProfile(id, aircraftId, empty).toJson();
    json.remove(QStringLiteral("id"));
    json.insert(QStringLiteral("_id"), id);
    return json;
}

// The repository over the sync fixture: a cache signed in as "user_a", a backend client with a
// session on a fake backend, online unless a test goes offline.
class WeightBalanceRepositoryTest : public test::SyncTestFixture {
protected:
    WeightBalanceRepository repository() { return WeightBalanceRepository(*m_convex, *m_cache, *m_connectivity, m_clock); }
    void goOffline()
    {
        m_monitor->interfaces = {};
        EXPECT_FALSE(run(m_connectivity->checkConnectivity()));
    }
    std::optional<WeightBalanceProfile> cachedFor(const QString& aircraftId)
    {
        return run(m_cache->getCachedWeightBalanceByAircraftId(aircraftId));
    }
};

TEST_F(WeightBalanceRepositoryTest, NullFromTheBackendMeansNoProfileDespiteACachedCopy)
{
    run(m_cache->cacheWeightBalance({wbProfile(QStringLiteral("wb1"), QStringLiteral("a1"))}));
    m_backend.script(QStringLiteral("weightBalance:get"), {Answer::success(QJsonValue())});
    const auto result = run(repository().getByAircraftId(QStringLiteral("a1")));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_FALSE(result.value().has_value());
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("weightBalance:get")).at(0), (QJsonObject{{QStringLiteral("aircraftId"), QStringLiteral("a1")}}));
}

TEST_F(WeightBalanceRepositoryTest, ServerCopyIsCachedWithoutDroppingOtherAircraftsProfiles)
{
    run(m_cache->cacheWeightBalance({wbProfile(QStringLiteral("wb2"), QStringLiteral("a2"))}));
    m_backend.script(QStringLiteral("weightBalance:get"), {Answer::success(wbDocument(QStringLiteral("wb1"), QStringLiteral("a1"), 1600))});
    const auto result = run(repository().getByAircraftId(QStringLiteral("a1")));
    ASSERT_TRUE(result.isSuccess() && result.value());
    EXPECT_EQ(result.value()->emptyWeightLbs, 1600);
    EXPECT_TRUE(cachedFor(QStringLiteral("a1")));
    EXPECT_TRUE(cachedFor(QStringLiteral("a2")));
}

TEST_F(WeightBalanceRepositoryTest, BackendErrorOrNoSessionReadsTheCache)
{
    run(m_cache->cacheWeightBalance({wbProfile(QStringLiteral("wb1"), QStringLiteral("a1"))}));
    m_backend.script(QStringLiteral("weightBalance:get"), {Answer::failure(QStringLiteral("boom"))});
    test::LogCapture log;
    auto result = run(repository().getByAircraftId(QStringLiteral("a1")));
    ASSERT_TRUE(result.isSuccess() && result.value());
    EXPECT_EQ(result.value()->id, QStringLiteral("wb1"));
    EXPECT_TRUE(log.contains(QStringLiteral("WeightBalanceRepository: Server error, falling back to cache: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("WeightBalanceRepository: Loaded profile from cache for a1: true")));

    // Without the pilot's session the backend is not asked.
    ConvexClientProvider noSession(m_server.baseUrl(), m_clock);
    WeightBalanceRepository signedOut(noSession, *m_cache, *m_connectivity, m_clock);
    const int before = m_backend.count(QStringLiteral("weightBalance:get"));
    result = run(signedOut.getByAircraftId(QStringLiteral("a1")));
    ASSERT_TRUE(result.isSuccess() && result.value());
    EXPECT_EQ(m_backend.count(QStringLiteral("weightBalance:get")), before);
}

TEST_F(WeightBalanceRepositoryTest, UnreadableCacheIsACacheFailure)
{
    goOffline();
    m_cache->setCurrentUser(std::nullopt);
    const auto result = run(repository().getByAircraftId(QStringLiteral("a1")));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().kind(), FailureKind::cache);
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to load cached W&B profile: ")));
}

TEST_F(WeightBalanceRepositoryTest, OfflineFirstSaveQueuesOneCreateWithoutId)
{
    goOffline();
    const auto result = run(repository().save(wbProfile(QString(), QStringLiteral("a1"))));
    ASSERT_TRUE(result.isSuccess());
    const QString id = result.value();
    EXPECT_TRUE(id.startsWith(QStringLiteral("local_")));
    auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].entityType, QStringLiteral("weight_balance"));
    EXPECT_EQ(ops[0].operation, QStringLiteral("create"));
    EXPECT_EQ(ops[0].entityId, id);
    EXPECT_FALSE(ops[0].data().contains(QStringLiteral("id")));
    EXPECT_EQ(ops[0].data().value(QStringLiteral("stations")).toArray().size(), 1);
    EXPECT_EQ(cachedFor(QStringLiteral("a1"))->id, id);

    // A second save of the same profile replaces the queued create; still no local id goes out.
    WeightBalanceProfile again = wbProfile(id, QStringLiteral("a1"), 1510);
    ASSERT_EQ(run(repository().save(again)).value(), id);
    ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("create"));
    EXPECT_FALSE(ops[0].data().contains(QStringLiteral("id")));
    EXPECT_EQ(ops[0].data().value(QStringLiteral("emptyWeightLbs")).toDouble(), 1510);
}

TEST_F(WeightBalanceRepositoryTest, OfflineSaveOfABackendProfileQueuesAnUpdate)
{
    goOffline();
    ASSERT_EQ(run(repository().save(wbProfile(QStringLiteral("wb9"), QStringLiteral("a1")))).value(), QStringLiteral("wb9"));
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("update"));
    EXPECT_EQ(ops[0].entityId, QStringLiteral("wb9"));
    EXPECT_EQ(ops[0].data().value(QStringLiteral("id")), QStringLiteral("wb9"));
}

TEST_F(WeightBalanceRepositoryTest, OnlineSaveStoresASyncedRowUnderTheBackendId)
{
    m_backend.script(QStringLiteral("weightBalance:save"), {Answer::success(QStringLiteral("srv1"))});
    ASSERT_EQ(run(repository().save(wbProfile(QString(), QStringLiteral("a1")))).value(), QStringLiteral("srv1"));
    EXPECT_FALSE(m_backend.callsTo(QStringLiteral("weightBalance:save")).at(0).contains(QStringLiteral("id")));
    const auto stored = rows(QStringLiteral("weight_balance_cache"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text(QStringLiteral("id")), QStringLiteral("srv1"));
    EXPECT_EQ(stored[0].text(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_TRUE(queue().empty());
}

TEST_F(WeightBalanceRepositoryTest, OnlineSaveOfALocalProfileRekeysItAndDropsItsStaleCreate)
{
    goOffline();
    const QString localId = run(repository().save(wbProfile(QString(), QStringLiteral("a1")))).value();
    m_monitor->interfaces = {NetworkInterfaceKind::wifi};
    ASSERT_TRUE(run(m_connectivity->checkConnectivity()));
    m_backend.script(QStringLiteral("weightBalance:save"), {Answer::success(QStringLiteral("srv7"))});

    ASSERT_EQ(run(repository().save(wbProfile(localId, QStringLiteral("a1"), 1520))).value(), QStringLiteral("srv7"));
    const QJsonObject sent = m_backend.callsTo(QStringLiteral("weightBalance:save")).at(0);
    EXPECT_FALSE(sent.contains(QStringLiteral("id")));
    const auto stored = rows(QStringLiteral("weight_balance_cache"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text(QStringLiteral("id")), QStringLiteral("srv7"));
    EXPECT_EQ(stored[0].text(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_EQ(cachedFor(QStringLiteral("a1"))->emptyWeightLbs, 1520);
    // The queued create carried older figures and would have made a second profile.
    EXPECT_TRUE(queue().empty());
}

TEST_F(WeightBalanceRepositoryTest, FailedLocalSaveIsAFailure)
{
    goOffline();
    m_cache->setCurrentUser(std::nullopt);
    const auto result = run(repository().save(wbProfile(QString(), QStringLiteral("a1"))));
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to save W&B profile: ")));
}

// The queue's answer to a local profile's create: a later queued save of it names the backend's
// profile, so it updates it instead of creating a second one.
TEST_F(WeightBalanceRepositoryTest, RetargetedQueuedSaveNamesTheBackendProfile)
{
    goOffline();
    const QString localId = run(repository().save(wbProfile(QString(), QStringLiteral("a1")))).value();
    run(m_cache->rekeyEntity(QStringLiteral("weight_balance"), localId, QStringLiteral("srv3"), 0));
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].entityId, QStringLiteral("srv3"));
    EXPECT_EQ(ops[0].data().value(QStringLiteral("id")), QStringLiteral("srv3"));
}

} // namespace
} // namespace qm
