/*
 * Runs a NotamBloc and its WeatherService against a fake HTTP server, under a clock moved by hand,
 * and checks the state the bloc shows after loads, timed refreshes, a clear and a refused answer.
 * Events go in through add(), the route handler builds the JSON from m_features, and the answer
 * comes back as bloc state. That happens some time after add() returns, so the tests poll with
 * waitUntil() for a state, a request count or a log line before going on. A request can be parked
 * through m_held, which is how late answers are staged.
 */
#include "presentation/notam/notam_bloc.h"

#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_service.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::waitUntil;
using Response = FakeHttpServer::Response;

const QString kNotamPath = QStringLiteral("/api/v1/notams");

// NOTAMs of one location with the given features ("rwy", "twy", ...).
QByteArray notamAnswer(const QString& location, const QStringList& features)
{
    // The index makes the numbers unique and tells their origin: KDEN with {"twy", "rwy"} gives
    // KDEN/0 and KDEN/1. No features give an empty data array, which is still a successful answer.
    QByteArray items;
    for (int i = 0; i < features.size(); ++i) {
        items += (i ? "," : "") + QStringLiteral(R"({"notamNumber": "%1/%2", "location": "%1", "feature": "%3", "text": "CLSD"})")
                                      .arg(location)
                                      .arg(i)
                                      .arg(features[i])
                                      .toUtf8();
    }
    return R"({"success": true, "data": [)" + items + "]}";
}

class NotamBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        // Each location answers what the test set for it; a held one waits for releaseHeld().
        m_server.onRequest("GET", kNotamPath, [this](const FakeHttpServer::Request& request) {
            // Both maps are read when a request arrives, so a test may change them between
            // requests. A location without an entry gets an empty list. Taking a location out of
            // m_held later does not free a request that was already parked; that needs
            // releaseHeld().
            const QString location = QUrlQuery(request.url).queryItemValue(QStringLiteral("location"));
            Response response = Response::json(notamAnswer(location, m_features.value(location)));
            response.held = m_held.contains(location);
            return response;
        });
        m_bloc = std::make_unique<NotamBloc>(std::make_unique<WeatherService>(m_server.baseUrl(), m_tokens, m_clock), m_clock);
    }
    void TearDown() override
    {
        // The order matters: with m_held emptied first, a request that arrives during the wait is
        // answered at once instead of being parked after the release. The bloc is closed only when
        // its load has ended or five seconds have passed.
        m_held.clear();
        m_server.releaseHeld();
        waitUntil([this] { return m_bloc->state().status != NotamStatus::loading; }, 5000);
        m_bloc->close();
    }

    QStringList numbers() const
    {
        QStringList out;
        for (const Notam& notam : m_bloc->state().notams) {
            out << notam.notamNumber;
        }
        return out;
    }

    // Needs both conditions. The status may still be loaded from an earlier load, and the request
    // count rises before the answer has reached the bloc.
    bool loadedAfter(int requests)
    {
        return waitUntil([&] { return m_server.requestCount(kNotamPath) >= requests && m_bloc->state().status == NotamStatus::loaded; });
    }

    ManualClock m_clock;
    FakeHttpServer m_server;
    AuthenticatedHttpClient m_tokens{m_clock};
    QHash<QString, QStringList> m_features;
    QSet<QString> m_held;
    // Declared last and so destroyed first, before the clock, server and client it was built with.
    std::unique_ptr<NotamBloc> m_bloc;
};

TEST_F(NotamBlocTest, RefreshRunsOnlyOnceNotamsAreHeld)
{
    m_features[QStringLiteral("KAPA")] = {};
    m_features[QStringLiteral("KDEN")] = {QStringLiteral("twy"), QStringLiteral("rwy"), QStringLiteral("twy")};
    m_features[QStringLiteral("KBJC")] = {QStringLiteral("ad")};

    m_bloc->add(LoadNotams{QStringLiteral("KAPA")});
    ASSERT_TRUE(loadedAfter(1));
    EXPECT_EQ(m_bloc->state().count(), 0);
    EXPECT_FALSE(m_bloc->isRefreshRunning()); // an empty load starts no timer

    m_bloc->add(LoadNotams{QStringLiteral("KDEN")});
    // The empty KAPA load left a count of 0, so 3 can only come from the KDEN answer.
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().count() == 3; }));
    EXPECT_TRUE(m_bloc->isRefreshRunning());
    EXPECT_EQ(m_bloc->state().location, QStringLiteral("KDEN"));
    // The manual clock stands still between advances, so the time can be compared exactly.
    EXPECT_EQ(m_bloc->state().lastUpdated, m_clock.now().toLocalTime());
    const auto groups = m_bloc->state().notamsByFeature();
    // The twy entries at places 0 and 2 end up in one group of two, ahead of the single rwy entry
    // between them.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, NotamFeature::twy);
    EXPECT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[1].first, NotamFeature::rwy);

    // Another airport keeps the running timer, which refreshes whatever location is held.
    m_bloc->add(LoadNotams{QStringLiteral("KBJC")});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().count() == 1; }));
    EXPECT_TRUE(m_bloc->isRefreshRunning());
    const int before = m_server.requestCount(kNotamPath);
    m_clock.advance(NotamBloc::kRefreshIntervalMs);
    // The count is 1 before and after this refresh, so the new timestamp is what shows that it
    // came in.
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().lastUpdated == m_clock.now().toLocalTime(); }));
    EXPECT_EQ(m_server.requestCount(kNotamPath), before + 1);
    EXPECT_TRUE(m_server.requestsTo(kNotamPath).back().url.query().contains(QStringLiteral("location=KBJC")));

    // A refresh that brings nothing leaves later ticks idle.
    m_features[QStringLiteral("KBJC")] = {};
    m_clock.advance(NotamBloc::kRefreshIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().count() == 0; }));
    const int idle = m_server.requestCount(kNotamPath);
    m_clock.advance(2 * NotamBloc::kRefreshIntervalMs);
    // Gives a tick that did send something the chance to reach the server before the counts are
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(kNotamPath), idle);

    m_bloc->add(ClearNotams{});
    EXPECT_EQ(m_bloc->state(), NotamState{});
    EXPECT_FALSE(m_bloc->isRefreshRunning());
}

TEST_F(NotamBlocTest, AnAnswerForAnAirportNoLongerHeldIsDropped)
{
    m_features[QStringLiteral("KDEN")] = {QStringLiteral("rwy")};
    m_features[QStringLiteral("KAPA")] = {QStringLiteral("twy"), QStringLiteral("ad")};
    test::LogCapture logs;

    // The first airport answers late, after the pilot chose the second.
    m_held.insert(QStringLiteral("KDEN"));
    m_bloc->add(LoadNotams{QStringLiteral("KDEN")});
    // The request must have reached the handler before m_held is cleared, or KDEN would be
    // answered at once and nothing would be late.
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount(kNotamPath) == 1; }));
    m_held.clear();
    m_bloc->add(LoadNotams{QStringLiteral("KAPA")});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().count() == 2; }));
    EXPECT_EQ(m_server.releaseHeld(), 1);
    // A dropped answer leaves the state as it was, so the log line is the sign that it has been
    // handled. Checking the list sooner would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("NotamBloc: Dropped NOTAMs for KDEN")); }));
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("KAPA/0"), QStringLiteral("KAPA/1")}));
    EXPECT_EQ(m_bloc->state().location, QStringLiteral("KAPA"));

    // A refresh under way when another airport is chosen is dropped the same way.
    m_held.insert(QStringLiteral("KAPA"));
    m_clock.advance(NotamBloc::kRefreshIntervalMs);
    // Request 1 was KDEN, 2 KAPA, and this third one is the timed refresh of KAPA.
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount(kNotamPath) == 3; }));
    m_held.clear();
    m_bloc->add(LoadNotams{QStringLiteral("KDEN")});
    // KAPA's list has two entries and KDEN's one, so the count tells which airport is shown.
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().count() == 1 && m_bloc->state().status == NotamStatus::loaded; }));
    m_server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("NotamBloc: Dropped refreshed NOTAMs for KAPA")); }));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("KDEN/0")});

    // Clearing while a load waits: its answer shows nothing.
    m_held.insert(QStringLiteral("KAPA"));
    m_bloc->add(LoadNotams{QStringLiteral("KAPA")});
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount(kNotamPath) == 5; }));
    m_bloc->add(ClearNotams{});
    m_held.clear();
    m_server.releaseHeld();
    // The refresh dropped earlier logged "Dropped refreshed NOTAMs", which this text does not
    // match, so one hit is the cleared load alone.
    ASSERT_TRUE(waitUntil([&] { return logs.count(QStringLiteral("NotamBloc: Dropped NOTAMs for KAPA")) == 1; }));
    EXPECT_EQ(m_bloc->state(), NotamState{});
}

TEST_F(NotamBlocTest, AnUnusableAnswerIsAnErrorThatKeepsTheList)
{
    m_features[QStringLiteral("KDEN")] = {QStringLiteral("rwy")};
    m_bloc->add(LoadNotams{QStringLiteral("KDEN")});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().count() == 1; }));
    // The fixture's handler has to go first, so that the refusal answers the second load of the
    // same airport.
    m_server.clearRoutes();
    m_server.on("GET", kNotamPath, Response::json(R"({"success": false, "error": "no NOTAM service"})"));
    m_bloc->add(LoadNotams{QStringLiteral("KDEN")});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().status == NotamStatus::error; }));
    // The error state still carries the entry and the location from the first load.
    EXPECT_EQ(m_bloc->state().count(), 1);
    ASSERT_TRUE(m_bloc->state().errorMessage);
    EXPECT_EQ(m_bloc->state().location, QStringLiteral("KDEN"));
}

} // namespace
} // namespace qm
