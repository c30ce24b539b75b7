#include "presentation/preferences/preferences_bloc.h"

#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::waitUntil;

const QString kGet = QStringLiteral("preferences:get");

// A preferences holder talking to a fake backend on 127.0.0.1, its live query on a manual clock.
class PreferencesBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl(), m_clock);
        m_bloc = std::make_unique<PreferencesBloc>(*m_convex, m_clock);
        QObject::connect(m_bloc.get(), &BlocBase::stateChanged, [this] { m_states.push_back(m_bloc->state()); });
    }
    void TearDown() override { m_bloc->close(); }

    const PreferencesState& state() const { return m_bloc->state(); }
    std::vector<PreferencesStatus> statuses() const
    {
        std::vector<PreferencesStatus> out;
        for (const auto& s : m_states) {
            out.push_back(s.status);
        }
        return out;
    }
    void load(PreferencesStatus expected = PreferencesStatus::loaded)
    {
        m_bloc->add(LoadPreferences{});
        ASSERT_TRUE(waitUntil([&] { return state().status == expected; }));
    }
    // Lets the live query poll once more and waits until the backend has been asked.
    void nextPoll()
    {
        const int before = m_backend.count(kGet);
        m_clock.advance(ConvexClientProvider::kPollIntervalMs);
        ASSERT_TRUE(waitUntil([&] { return m_backend.count(kGet) > before; }));
    }
    static QJsonObject stored(const char* speed, qint64 updatedAt)
    {
        return QJsonObject{{"speedUnits", speed}, {"updatedAt", updatedAt}};
    }

    ManualClock m_clock;
    test::FakeHttpServer m_server;
    test::FakeConvexBackend m_backend{m_server};
    std::unique_ptr<ConvexClientProvider> m_convex;
    std::unique_ptr<PreferencesBloc> m_bloc;
    std::vector<PreferencesState> m_states;
};

TEST_F(PreferencesBlocTest, NothingStoredGivesTheDefaultsLoadedAndCloseEndsTheLiveQuery)
{
    EXPECT_EQ(state(), (PreferencesState{PreferencesStatus::initial, UserPreferences::defaults(0), std::nullopt}));
    load();
    EXPECT_EQ(state(), (PreferencesState{PreferencesStatus::loaded, UserPreferences::defaults(m_clock.nowMs()), std::nullopt}));
    EXPECT_EQ(statuses().front(), PreferencesStatus::loading);
    ASSERT_TRUE(waitUntil([&] { return m_backend.count(kGet) == 2; })); // the live query's first poll

    m_bloc->close();
    m_clock.advance(3 * ConvexClientProvider::kPollIntervalMs);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_backend.count(kGet), 2);
}

TEST_F(PreferencesBlocTest, AChangeWhileTheBackendIsDownShowsAtOnceFailsAndTheNextPollBringsTheBackendsValue)
{
    m_backend.script(kGet, {Answer::success(stored("kts", 1)), Answer::success(stored("kts", 2))});
    load();
    // The live query's first value (updated at 2) has arrived and its next poll is scheduled.
    ASSERT_TRUE(waitUntil([&] { return state().preferences.updatedAt.toMSecsSinceEpoch() == 2; }));

    const quint16 port = m_server.port();
    m_server.stop();
    m_bloc->add(UpdateSpeedUnits{SpeedUnits::mph});
    EXPECT_EQ(state().preferences.speedUnits, SpeedUnits::mph);
    EXPECT_EQ(state().status, PreferencesStatus::loaded);
    ASSERT_TRUE(waitUntil([&] { return state().status == PreferencesStatus::error; }));
    EXPECT_TRUE(state().errorMessage->startsWith(QStringLiteral("Failed to update preferences: "))) << state().errorMessage->toStdString();
    EXPECT_EQ(state().preferences.speedUnits, SpeedUnits::mph); // kept until the live query says otherwise

    ASSERT_TRUE(m_server.start(port));
    nextPoll();
    ASSERT_TRUE(waitUntil([&] { return state().preferences.speedUnits == SpeedUnits::kts; }));
    EXPECT_EQ(state().status, PreferencesStatus::error);
}

TEST_F(PreferencesBlocTest, PilotDatesSendOnlyTheDateGiven)
{
    load();
    const QDateTime medical = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    m_bloc->add(UpdatePilotDates{.medicalDate = medical});
    EXPECT_EQ(state().preferences.medicalDate, medical);
    EXPECT_EQ(state().preferences.flightReviewDate, std::nullopt);
    EXPECT_EQ(state().preferences.medicalValidityMonths, 24);
    ASSERT_TRUE(waitUntil([&] { return m_backend.count(QStringLiteral("preferences:update")) == 1; }));
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/api/mutation")).back().body,
              QByteArray(R"({"path":"preferences:update","args":{"medicalDate":1700000000000}})"));
}

TEST_F(PreferencesBlocTest, AFailedLoadStillStartsTheLiveQueryWhoseValueReplacesThePreferences)
{
    m_backend.script(kGet, {Answer::failure(QStringLiteral("Server busy")), Answer::success(stored("kmh", 7))});
    load(PreferencesStatus::error);
    EXPECT_EQ(state().errorMessage, QStringLiteral("Failed to load preferences: ConvexQueryException(preferences:get): Server busy"));

    ASSERT_TRUE(waitUntil([&] { return state().preferences.speedUnits == SpeedUnits::kmh; }));
    EXPECT_EQ(state().status, PreferencesStatus::error);
    EXPECT_TRUE(state().errorMessage.has_value());
}

TEST_F(PreferencesBlocTest, AResetGoesThroughSavingToTheDefaults)
{
    m_backend.script(kGet, {Answer::success(stored("mph", 3))});
    load();
    ASSERT_EQ(state().preferences.speedUnits, SpeedUnits::mph);
    m_states.clear();
    m_clock.advance(1000); // the defaults carry the time of the reset

    m_bloc->add(ResetPreferences{});
    ASSERT_TRUE(waitUntil([&] { return state().status == PreferencesStatus::loaded; }));
    EXPECT_EQ(statuses(), (std::vector{PreferencesStatus::saving, PreferencesStatus::loaded}));
    EXPECT_EQ(state().preferences, UserPreferences::defaults(m_clock.nowMs()));
    EXPECT_EQ(state().errorMessage, std::nullopt);
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("preferences:reset")), std::vector<QJsonObject>{QJsonObject()});
}

TEST_F(PreferencesBlocTest, EachLoadRestartsTheLiveQuery)
{
    load();
    load();
    ASSERT_TRUE(waitUntil([&] { return m_backend.count(kGet) == 4; })); // two loads, each with its first poll
    nextPoll();
    waitUntil([] { return false; }, 300); // room for a second poll, if there were one
    EXPECT_EQ(m_backend.count(kGet), 5); // one live query polls, not two
}

TEST_F(PreferencesBlocTest, ALiveQueryValueThatIsNotPreferencesIsLoggedAndChangesNothing)
{
    test::LogCapture logs;
    m_backend.script(kGet, {Answer::success(stored("mph", 3)), Answer::success(QJsonArray{1, 2})});
    load();
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("PreferencesBloc: Subscription error: ")); }));
    EXPECT_EQ(state().status, PreferencesStatus::loaded);
    EXPECT_EQ(state().preferences.speedUnits, SpeedUnits::mph);
}

} // namespace
} // namespace qm
