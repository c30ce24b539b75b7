#include "presentation/weight_balance/weight_balance_bloc.h"

#include "data/sync/sync_test_fixture.h"

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::waitUntil;

WeightBalanceProfile blocWbProfile()
{
    WeightBalanceProfile profile;
    profile.aircraftId = QStringLiteral("a1");
    profile.name = QStringLiteral("Normal");
    profile.emptyWeightLbs = 1500;
    profile.emptyWeightArm = 38;
    profile.maxGrossWeightLbs = 2550;
    profile.stations = {WBStation{QStringLiteral("Front Seats"), 37, 0, false}, WBStation{QStringLiteral("Fuel"), 48, 0, true}};
    return profile;
}

class WeightBalanceBlocTest : public test::SyncTestFixture {
protected:
    WeightBalanceBlocTest()
    {
        m_bloc = std::make_unique<WeightBalanceBloc>(*m_convex, *m_cache, *m_connectivity, m_clock);
        QObject::connect(m_bloc.get(), &BlocBase::stateChanged, [this] { m_states.push_back(m_bloc->state()); });
    }
    ~WeightBalanceBlocTest() override { m_bloc->close(); }

    void goOffline()
    {
        m_monitor->interfaces = {};
        EXPECT_FALSE(run(m_connectivity->checkConnectivity()));
    }
    const WeightBalanceState& state() const { return m_bloc->state(); }

    std::unique_ptr<WeightBalanceBloc> m_bloc;
    std::vector<WeightBalanceState> m_states;
};

TEST_F(WeightBalanceBlocTest, BackendNullLoadsNoProfileDespiteACachedCopy)
{
    WeightBalanceProfile cached = blocWbProfile();
    cached.id = QStringLiteral("wb1");
    run(m_cache->cacheWeightBalance({cached}));
    m_backend.script(QStringLiteral("weightBalance:get"), {Answer::success(QJsonValue())});
    m_bloc->add(LoadWBProfile{QStringLiteral("a1")});
    ASSERT_TRUE(waitUntil([&] { return state().status == WBStatus::loaded; }));
    EXPECT_FALSE(state().profile);
}

TEST_F(WeightBalanceBlocTest, OfflineSaveCarriesTheLocalId)
{
    goOffline();
    m_bloc->add(SaveWBProfile{blocWbProfile()});
    ASSERT_TRUE(waitUntil([&] { return state().status == WBStatus::loaded; }));
    ASSERT_TRUE(state().profile);
    EXPECT_TRUE(state().profile->id.startsWith(QStringLiteral("local_")));
    EXPECT_EQ(m_states.front().status, WBStatus::saving);
}

TEST_F(WeightBalanceBlocTest, FailedLocalSaveEndsInError)
{
    goOffline();
    m_cache->setCurrentUser(std::nullopt);
    m_bloc->add(SaveWBProfile{blocWbProfile()});
    ASSERT_TRUE(waitUntil([&] { return state().status == WBStatus::error; }));
    EXPECT_TRUE(state().errorMessage->startsWith(QStringLiteral("Failed to save W&B profile: ")));
}

TEST_F(WeightBalanceBlocTest, WeightsTypedBeforeTheLoadCountAfterIt)
{
    m_bloc->add(CalculateWB{});
    EXPECT_TRUE(m_states.empty());
    m_bloc->add(UpdateStationWeight{1, 240});
    ASSERT_EQ(m_states.size(), 1u);
    EXPECT_FALSE(state().result);

    WeightBalanceProfile stored = blocWbProfile();
    stored.id = QStringLiteral("wb1");
    QJsonObject doc = stored.toJson();
    m_backend.script(QStringLiteral("weightBalance:get"), {Answer::success(doc)});
    m_bloc->add(LoadWBProfile{QStringLiteral("a1")});
    ASSERT_TRUE(waitUntil([&] { return state().status == WBStatus::loaded; }));
    m_bloc->add(CalculateWB{});
    ASSERT_EQ(state().status, WBStatus::calculated);
    EXPECT_DOUBLE_EQ(state().result->totalWeightLbs, 1740);
    const std::size_t before = m_states.size();
    m_bloc->add(CalculateWB{});
    EXPECT_EQ(m_states.size(), before);
}

TEST(WeightBalanceStateTest, ClearFlagsWinOverGivenValues)
{
    WeightBalanceState state;
    state.errorMessage = QStringLiteral("old");
    const WeightBalanceState next = state.copyWith({.profile = blocWbProfile(), .errorMessage = QStringLiteral("new"), .clearProfile = true, .clearError = true});
    EXPECT_FALSE(next.profile);
    EXPECT_FALSE(next.errorMessage);
    EXPECT_EQ(state.copyWith({.status = WBStatus::loading}).errorMessage, QStringLiteral("old"));
}

} // namespace
} // namespace qm
