#include "presentation/preferences/preferences_bloc.h"

#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>
#include <deque>
#include <set>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::waitUntil;

const QString kGet = QStringLiteral("preferences:get");

// A preferences holder talking to a fake backend on 127.0.0.1, its live query on a manual clock.
// Every stored object the backend answers is stamped with the number of its call as "updatedAt",
// so that the test sees when each answer has arrived; a test ends only after the last one has
// (a request still in flight when the client goes would never finish).
class PreferencesBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_backend.handle(kGet, [this](const QJsonObject&) { return answerGet(); });
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl(), m_clock);
        m_bloc = std::make_unique<PreferencesBloc>(*m_convex, m_clock);
        QObject::connect(m_bloc.get(), &BlocBase::stateChanged, [this] {
            m_states.push_back(m_bloc->state());
            m_seenStamps.insert(m_bloc->state().preferences.updatedAt.toMSecsSinceEpoch());
        });
    }
    void TearDown() override
    {
        if (m_lastStamp > 0) {
            EXPECT_TRUE(waitUntil([&] { return m_seenStamps.count(m_lastStamp) > 0; }));
        }
        m_bloc->close();
    }

    // Answers in order, the last one repeating.
    void storeGets(std::vector<Answer> answers) { m_getAnswers.assign(answers.begin(), answers.end()); }
    Answer answerGet()
    {
        ++m_gets;
        Answer answer = m_getAnswers.empty() ? Answer::success() : m_getAnswers.front();
        if (m_getAnswers.size() > 1) {
            m_getAnswers.pop_front();
        }
        if (answer.ok && answer.value.isObject()) {
            QJsonObject stamped = answer.value.toObject();
            stamped.insert(QStringLiteral("updatedAt"), m_gets);
            answer.value = stamped;
            m_lastStamp = m_gets;
        }
        return answer;
    }
    // Waits until the answer to the given call of "preferences:get" is shown.
    void awaitAnswer(int call)
    {
        ASSERT_TRUE(waitUntil([&] { return m_seenStamps.count(call) > 0; })) << call;
    }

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
    static Answer speed(const char* units) { return Answer::success(QJsonObject{{"speedUnits", units}}); }

    ManualClock m_clock;
    test::FakeHttpServer m_server;
    test::FakeConvexBackend m_backend{m_server};
    std::unique_ptr<ConvexClientProvider> m_convex;
    std::unique_ptr<PreferencesBloc> m_bloc;
    std::vector<PreferencesState> m_states;
    std::deque<Answer> m_getAnswers;
    int m_gets = 0;
    int m_lastStamp = 0;
    std::set<qint64> m_seenStamps;
};

TEST_F(PreferencesBlocTest, NothingStoredGivesTheDefaultsLoadedAndCloseEndsTheLiveQuery)
{
    storeGets({Answer::success(), Answer::success(QJsonObject{})});
    EXPECT_EQ(state(), (PreferencesState{PreferencesStatus::initial, UserPreferences::defaults(0), std::nullopt}));
    load();
    // The live query's first answer may land in the same turn of the event loop as the load's,
    // so the load's own state is read from the states shown, not from the latest one.
    const auto loaded = std::find_if(m_states.begin(), m_states.end(), [](const PreferencesState& s) { return s.status == PreferencesStatus::loaded; });
    ASSERT_NE(loaded, m_states.end());
    EXPECT_EQ(*loaded, (PreferencesState{PreferencesStatus::loaded, UserPreferences::defaults(m_clock.nowMs()), std::nullopt}));
    EXPECT_EQ(statuses().front(), PreferencesStatus::loading);
    awaitAnswer(2); // the live query's first poll

    m_bloc->close();
    m_clock.advance(3 * ConvexClientProvider::kPollIntervalMs);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_backend.count(kGet), 2);
}

TEST_F(PreferencesBlocTest, AChangeWhileTheBackendIsDownShowsAtOnceFailsAndTheNextPollBringsTheBackendsValue)
{
    storeGets({speed("kts")});
    load();
    awaitAnswer(2); // the live query's first value is in and its next poll is scheduled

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
    awaitAnswer(3);
    EXPECT_EQ(state().preferences.speedUnits, SpeedUnits::kts);
    EXPECT_EQ(state().status, PreferencesStatus::error);
}

TEST_F(PreferencesBlocTest, PilotDatesSendOnlyTheDateGiven)
{
    storeGets({Answer::success(QJsonObject{})});
    load();
    awaitAnswer(2);
    test::LogCapture logs;
    const QDateTime medical = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    m_bloc->add(UpdatePilotDates{.medicalDate = medical});
    EXPECT_EQ(state().preferences.medicalDate, medical);
    EXPECT_EQ(state().preferences.flightReviewDate, std::nullopt);
    EXPECT_EQ(state().preferences.medicalValidityMonths, 24);
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("PreferencesRepository: Updated preferences")); }));
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/api/mutation")).back().body,
              QByteArray(R"({"path":"preferences:update","args":{"medicalDate":1700000000000}})"));
}

TEST_F(PreferencesBlocTest, AFailedLoadStillStartsTheLiveQueryWhoseValueReplacesThePreferences)
{
    storeGets({Answer::failure(QStringLiteral("Server busy")), speed("kmh")});
    load(PreferencesStatus::error);
    EXPECT_EQ(state().errorMessage, QStringLiteral("Failed to load preferences: ConvexQueryException(preferences:get): Server busy"));

    awaitAnswer(2);
    EXPECT_EQ(state().preferences.speedUnits, SpeedUnits::kmh);
    EXPECT_EQ(state().status, PreferencesStatus::error);
    EXPECT_TRUE(state().errorMessage.has_value());
}

TEST_F(PreferencesBlocTest, AResetGoesThroughSavingToTheDefaults)
{
    storeGets({speed("mph")});
    load();
    awaitAnswer(2);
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
    storeGets({Answer::success(QJsonObject{})});
    load();
    awaitAnswer(2);
    load();
    awaitAnswer(4); // the second load and its live query's first poll
    nextPoll();
    awaitAnswer(5);
    waitUntil([] { return false; }, 300); // room for a second poll, if there were one
    EXPECT_EQ(m_backend.count(kGet), 5);  // one live query polls, not two
}

TEST_F(PreferencesBlocTest, ALiveQueryValueThatIsNotPreferencesIsLoggedAndChangesNothing)
{
    test::LogCapture logs;
    storeGets({speed("mph"), Answer::success(QJsonArray{1, 2})});
    load();
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("PreferencesBloc: Subscription error: ")); }));
    EXPECT_EQ(state().status, PreferencesStatus::loaded);
    EXPECT_EQ(state().preferences.speedUnits, SpeedUnits::mph);
}

} // namespace
} // namespace qm
