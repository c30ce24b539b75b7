/*
 * Runs the preferences repository against a scripted backend on a local HTTP server and checks
 * both sides of the exchange: the arguments that arrive and the results and log lines that come
 * back. Answers are queued under a function name before the repository is called, and
 * test::runTask turns each asynchronous call into a plain result. The clock is manual, so
 * time-dependent defaults can be compared exactly.
 */
#include "data/preferences/preferences_repository.h"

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

class PreferencesRepositoryTest : public ::testing::Test {
protected:
    // The server must be listening before the provider is built, because the provider is given its
    // base URL.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl(), m_clock);
        m_repository = std::make_unique<PreferencesRepository>(*m_convex, m_clock);
    }

    ManualClock m_clock;
    test::FakeHttpServer m_server;
    // Declared after m_server because its initializer uses it. Members are destroyed in reverse
    // order, so the repository goes before the provider, and both go before the server and clock.
    test::FakeConvexBackend m_backend{m_server};
    std::unique_ptr<ConvexClientProvider> m_convex;
    std::unique_ptr<PreferencesRepository> m_repository;
};

TEST_F(PreferencesRepositoryTest, ReadsTheBackendsObjectAndNullAsTheDefaults)
{
    // The two answers are used in order: the first load gets a success without a value, the second
    // gets the object.
    m_backend.script(QStringLiteral("preferences:get"),
                     {Answer::success(), Answer::success(QJsonObject{{"_id", "p1"}, {"altitudeUnits", "m"}, {"updatedAt", 5}})});

    const auto none = test::runTask(m_repository->getPreferences());
    ASSERT_TRUE(none.isSuccess());
    // The manual clock is not moved between the load and this line, so defaults built from nowMs()
    // carry the same time on both sides.
    EXPECT_EQ(none.value(), UserPreferences::defaults(m_clock.nowMs()));

    const auto stored = test::runTask(m_repository->getPreferences());
    ASSERT_TRUE(stored.isSuccess());
    EXPECT_EQ(stored.value().id, QStringLiteral("p1"));
    EXPECT_EQ(stored.value().altitudeUnits, AltitudeUnits::m);
    // Even a call without parameters sends an empty object as its arguments.
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("preferences:get")).front(), QJsonObject());
}

TEST_F(PreferencesRepositoryTest, SendsOnlyTheGivenMembersWithDatesInMilliseconds)
{
    // This millisecond count does not fit in 32 bits, hence the qint64 in the expected JSON below.
    const QDateTime review = QDateTime::fromMSecsSinceEpoch(1'690'000'000'000, Qt::UTC);
    test::LogCapture logs;
    EXPECT_TRUE(test::runTask(m_repository->updatePreferences({.temperatureUnits = TemperatureUnits::f})).isSuccess());
    EXPECT_TRUE(test::runTask(m_repository->updatePreferences(
                                  {.timeDisplay = TimeDisplay::local, .flightReviewDate = review, .medicalValidityMonths = 60}))
                    .isSuccess());

    const auto calls = m_backend.callsTo(QStringLiteral("preferences:update"));
    ASSERT_EQ(calls.size(), 2u);
    // Whole objects are compared, so an unset member sent as null would fail here just as a wrong
    // value would.
    EXPECT_EQ(calls[0], (QJsonObject{{"temperatureUnits", "f"}}));
    EXPECT_EQ(calls[1], (QJsonObject{{"timeDisplay", "local"}, {"flightReviewDate", qint64(1'690'000'000'000)}, {"medicalValidityMonths", 60}}));
    EXPECT_EQ(logs.count(QStringLiteral("PreferencesRepository: Updated preferences")), 2);

    EXPECT_TRUE(test::runTask(m_repository->resetPreferences()).isSuccess());
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("preferences:reset")), std::vector<QJsonObject>{QJsonObject()});
    EXPECT_TRUE(logs.contains(QStringLiteral("PreferencesRepository: Reset preferences")));
}

TEST_F(PreferencesRepositoryTest, EveryFailureIsAServerFailureWithItsOwnTextAndLogLine)
{
    for (const char* function : {"preferences:get", "preferences:update", "preferences:reset"}) {
        m_backend.script(QString::fromLatin1(function), {Answer::failure(QStringLiteral("Not signed in"))});
    }
    struct Case {
        QString function;
        std::function<Result<>()> run;
        QString message;
        QString logLine;
    };
    const std::vector<Case> cases = {
        {"preferences:get",
         [&] {
             // The load returns a Result with a value, unlike the other two calls, so its failure
             // is moved into a plain Result<> to fit the shared signature.
             const auto r = test::runTask(m_repository->getPreferences());
             return r.isFailure() ? Result<>(r.failure()) : Result<>();
         },
         "Failed to load preferences: ", "PreferencesRepository: Error loading preferences: "},
        {"preferences:update", [&] { return test::runTask(m_repository->updatePreferences({.speedUnits = SpeedUnits::mph})); },
         "Failed to update preferences: ", "PreferencesRepository: Error updating preferences: "},
        {"preferences:reset", [&] { return test::runTask(m_repository->resetPreferences()); },
         "Failed to reset preferences: ", "PreferencesRepository: Error resetting preferences: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function.toStdString());
        // A new capture for each case keeps the log lines of earlier cases from satisfying this
        // one.
        test::LogCapture logs;
        const Result<> result = c.run();
        ASSERT_TRUE(result.isFailure());
        // The same error text ends both the failure message and the log line. For the load the
        // message reads "Failed to load preferences: ConvexQueryException(preferences:get): Not
        // signed in".
        const QString error = QStringLiteral("ConvexQueryException(%1): Not signed in").arg(c.function);
        EXPECT_EQ(result.failure(), ServerFailure(c.message + error));
        EXPECT_TRUE(logs.contains(c.logLine + error)) << logs.lines().join('\n').toStdString();
    }
}

TEST_F(PreferencesRepositoryTest, AnAnswerThatIsNotAnObjectFailsTheLoad)
{
    // The backend call itself succeeds here; the load must still fail because an array cannot be
    // read as preferences. The check stops at the prefix and leaves the rest of the text open.
    m_backend.script(QStringLiteral("preferences:get"), {Answer::success(QJsonArray{1, 2})});
    const auto result = test::runTask(m_repository->getPreferences());
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to load preferences: ")));
}

} // namespace
} // namespace qm
