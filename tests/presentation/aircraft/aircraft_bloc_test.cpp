#include "presentation/aircraft/aircraft_bloc.h"

#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/sync/user_data_cache.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::waitUntil;

QJsonObject blocAircraftJson(const QString& id, const QString& tail, bool isDefault = false)
{
    return QJsonObject{{QStringLiteral("_id"), id}, {QStringLiteral("tailNumber"), tail}, {QStringLiteral("type"), QStringLiteral("PA-28")},
                       {QStringLiteral("cruiseSpeedKts"), 110}, {QStringLiteral("fuelBurnGph"), 9}, {QStringLiteral("usableFuelGal"), 48},
                       {QStringLiteral("emptyWeightLbs"), 1500}, {QStringLiteral("maxGrossWeightLbs"), 2400}, {QStringLiteral("isDefault"), isDefault},
                       {QStringLiteral("createdAt"), 1000}, {QStringLiteral("updatedAt"), 2000}};
}

// A holder on a fake backend whose list answer the test sets; the live query polls on a manual
// clock, so it only runs again when a test advances it.
class AircraftBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_cache.setCurrentUser(QStringLiteral("pilot"));
        m_backend.handle(QStringLiteral("aircraft:list"), [this](const QJsonObject&) { return m_list; });
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl(), m_clock);
        m_bloc = std::make_unique<AircraftBloc>(*m_convex, m_cache, m_clock);
        QObject::connect(m_bloc.get(), &BlocBase::stateChanged, [this] { m_states.push_back(m_bloc->state()); });
    }
    void TearDown() override
    {
        // Lets the live query's first poll (started by every load) finish before the client goes.
        waitUntil([this] { return m_backend.count(QStringLiteral("aircraft:list")) >= m_expectedLists; }, 5000);
        m_bloc->close();
        // A reply still on its way when the client goes would never resume its request; on a
        // loaded machine the loopback answer can take a moment.
        waitUntil([] { return false; }, 1000);
    }

    void load(AircraftStatus expected = AircraftStatus::loaded)
    {
        const int before = m_backend.count(QStringLiteral("aircraft:list"));
        m_bloc->add(LoadAircraft{});
        ASSERT_TRUE(waitUntil([&] { return m_bloc->state().status == expected; }));
        // The load's own call and the live query's first poll.
        m_expectedLists = before + 2;
        ASSERT_TRUE(waitUntil([&] { return m_backend.count(QStringLiteral("aircraft:list")) >= m_expectedLists; }));
        // The live query's answer lands too: a request still in flight when the client goes
        // would never finish.
        waitUntil([] { return false; }, 300);
    }
    std::vector<AircraftStatus> statuses() const
    {
        std::vector<AircraftStatus> out;
        for (const auto& s : m_states) {
            out.push_back(s.status);
        }
        return out;
    }

    test::TempDir m_dir;
    ManualClock m_clock;
    test::FakeHttpServer m_server;
    test::FakeConvexBackend m_backend{m_server};
    std::unique_ptr<ConvexClientProvider> m_convex;
    UserDataCache m_cache{m_dir.path(), m_clock};
    Answer m_list = Answer::success(QJsonArray{blocAircraftJson(QStringLiteral("a1"), QStringLiteral("N1"), true)});
    std::unique_ptr<AircraftBloc> m_bloc;
    std::vector<AircraftState> m_states;
    int m_expectedLists = 0;
};

TEST_F(AircraftBlocTest, LoadSetsTheListAndTheDefault)
{
    load();
    ASSERT_EQ(m_bloc->state().aircraft.size(), 1u);
    ASSERT_TRUE(m_bloc->state().defaultAircraft);
    EXPECT_EQ(m_bloc->state().defaultAircraft->id, QStringLiteral("a1"));
}

TEST_F(AircraftBlocTest, SaveEmitsSavingLoadedLoadingLoaded)
{
    load();
    m_states.clear();
    m_list = Answer::success(QJsonArray{blocAircraftJson(QStringLiteral("a1"), QStringLiteral("N1")), blocAircraftJson(QStringLiteral("a2"), QStringLiteral("N2"))});
    m_bloc->add(SetDefaultAircraft{QStringLiteral("a2")});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().aircraft.size() == 2 && m_bloc->state().status == AircraftStatus::loaded; }));
    m_expectedLists = m_backend.count(QStringLiteral("aircraft:list")) + 1;
    EXPECT_EQ(statuses(), (std::vector<AircraftStatus>{AircraftStatus::saving, AircraftStatus::loaded, AircraftStatus::loading, AircraftStatus::loaded}));
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("aircraft:update")).at(0),
              (QJsonObject{{QStringLiteral("id"), QStringLiteral("a2")}, {QStringLiteral("isDefault"), true}}));
    EXPECT_FALSE(m_bloc->state().defaultAircraft);
}

TEST_F(AircraftBlocTest, FailedWriteEndsInErrorWithTheMessage)
{
    load();
    m_backend.script(QStringLiteral("aircraft:remove"), {Answer::failure(QStringLiteral("not yours"))});
    m_bloc->add(DeleteAircraft{QStringLiteral("a1")});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().status == AircraftStatus::error; }));
    EXPECT_TRUE(m_bloc->state().errorMessage->startsWith(QStringLiteral("Failed to delete aircraft: ")));
    EXPECT_EQ(m_bloc->state().aircraft.size(), 1u);
}

TEST_F(AircraftBlocTest, LiveListDuringErrorKeepsTheError)
{
    m_list = Answer::failure(QStringLiteral("down"));
    load(AircraftStatus::error);
    m_bloc->add(AircraftUpdated{{Aircraft::fromJson(blocAircraftJson(QStringLiteral("a9"), QStringLiteral("N9")), 0)}});
    EXPECT_EQ(m_bloc->state().status, AircraftStatus::error);
    EXPECT_TRUE(m_bloc->state().errorMessage->startsWith(QStringLiteral("Failed to load aircraft: ")));
    ASSERT_EQ(m_bloc->state().aircraft.size(), 1u);
    EXPECT_EQ(m_bloc->state().aircraft[0].id, QStringLiteral("a9"));
}

TEST_F(AircraftBlocTest, EqualLiveListEmitsNothing)
{
    load();
    const std::size_t before = m_states.size();
    m_bloc->add(AircraftUpdated{m_bloc->state().aircraft});
    // The next poll is scheduled once the first answer is in; keep the clock moving until it runs.
    m_expectedLists = m_backend.count(QStringLiteral("aircraft:list")) + 1;
    ASSERT_TRUE(waitUntil([&] {
        m_clock.advance(ConvexClientProvider::kPollIntervalMs);
        return m_backend.count(QStringLiteral("aircraft:list")) >= m_expectedLists;
    }));
    // Its answer (the same list) is delivered before the check.
    QCoreApplication::processEvents();
    waitUntil([] { return false; }, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_states.size(), before);
}

TEST_F(AircraftBlocTest, ListsAfterCloseAreDropped)
{
    load();
    m_bloc->close();
    const std::size_t before = m_states.size();
    m_bloc->add(AircraftUpdated{});
    EXPECT_EQ(m_states.size(), before);
}

TEST(AircraftStateTest, SortsTailNumbersByCharacterCode)
{
    AircraftState state;
    for (const char* tail : {"N734XY", "C-GABC", "abc123"}) {
        Aircraft a;
        a.tailNumber = QString::fromLatin1(tail);
        state.aircraft.push_back(a);
    }
    QStringList order;
    for (const Aircraft& a : state.sortedAircraft()) {
        order << a.tailNumber;
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("C-GABC"), QStringLiteral("N734XY"), QStringLiteral("abc123")}));
}

} // namespace
} // namespace qm
