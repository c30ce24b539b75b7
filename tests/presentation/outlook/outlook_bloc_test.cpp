/*
 * Runs the outlook bloc against a fake HTTP server and a manual clock, and checks separately, with
 * a table of offsets, what the state derives on its own. A bloc test scripts the server's answers
 * by path, adds events, waits for the expected number of requests and for the loading status to
 * pass, and then reads the state. Time moves when a test advances the clock, so a refresh comes
 * exactly when it is asked for.
 */
#include "presentation/outlook/outlook_bloc.h"

#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_service.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::waitUntil;
using Response = FakeHttpServer::Response;

const QString kAllPath = QStringLiteral("/api/v1/outlook/convective/all");
const QString kDayPath = QStringLiteral("/api/v1/outlook/convective");

// One day's outlook with a single risk polygon. The two arg calls fill the markers in number
// order: (1, "SLGT") gives "day": 1 and "risk": "SLGT".
QByteArray outlookJson(int day, const char* risk)
{
    return QStringLiteral(R"({"day": %1, "issueTime": "2025-06-01T06:00:00Z", "validFrom": "2025-06-01T12:00:00Z",
        "validTo": "2025-06-02T12:00:00Z", "riskAreas": [{"risk": "%2", "geometry": {"type": "Polygon",
        "coordinates": [[[-100, 35], [-99, 35], [-99, 36], [-100, 35]]]}}]})")
        .arg(day)
        .arg(QString::fromLatin1(risk))
        .toUtf8();
}

TEST(OutlookState, DayAndRadarFrameOfAnOffset)
{
    // The radar frame is the latest ladder step not after the offset: 1079 still gives 720,
    // because the next step is 1080. Past 1080 there is no frame, yet the layer name stays at
    // refd_1080. The day label changes after whole spans of 1440 minutes, and -60 counts as now.
    const struct {
        int offset;
        const char* day;
        std::optional<int> frame;
        const char* label;
        const char* layer;
    } cases[] = {
        {-60, "Today", 0, "NOW", "refd_0000"},
        {0, "Today", 0, "NOW", "refd_0000"},
        {29, "Today", 0, "NOW", "refd_0000"},
        {30, "Today", 30, "+0.5h", "refd_0030"},
        {90, "Today", 90, "+1.5h", "refd_0090"},
        {1079, "Today", 720, "+12h", "refd_0720"},
        {1080, "Today", 1080, "+18h", "refd_1080"},
        {1081, "Today", std::nullopt, "unavailable >18h", "refd_1080"},
        {1439, "Today", std::nullopt, "unavailable >18h", "refd_1080"},
        {1440, "Tomorrow", std::nullopt, "unavailable >18h", "refd_1080"},
        {2879, "Tomorrow", std::nullopt, "unavailable >18h", "refd_1080"},
        {2880, "Day 3", std::nullopt, "unavailable >18h", "refd_1080"},
        {4320, "Day 3", std::nullopt, "unavailable >18h", "refd_1080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        OutlookState state;
        state.selectedForecastOffsetMinutes = c.offset;
        EXPECT_EQ(state.convectiveDayLabel(), QString::fromUtf8(c.day));
        EXPECT_EQ(state.radarFrameMinutes(), c.frame);
        EXPECT_EQ(state.forecastRadarAvailable(), c.frame.has_value());
        EXPECT_EQ(state.forecastRadarLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(state.forecastRadarLayer(), QString::fromUtf8(c.layer));
    }
}

class OutlookBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_bloc = std::make_unique<OutlookBloc>(std::make_unique<WeatherService>(m_server.baseUrl(), m_tokens, m_clock), m_clock);
    }
    void TearDown() override
    {
        // The server falling quiet does not mean the bloc has taken in the last answer, hence the
        // second wait before closing.
        m_server.waitUntilQuiet();
        waitUntil([this] { return m_bloc->state().status != OutlookStatus::loading; });
        m_bloc->close();
    }
    // Both conditions are needed: the request is counted before the bloc has handled its answer,
    // and the status may not be loading yet when the event has just been added. More requests than
    // asked for also pass, so tests that need an exact number compare the count afterwards.
    bool settled(const QString& path, int requests)
    {
        return waitUntil([&] { return m_server.requestCount(path) >= requests && m_bloc->state().status != OutlookStatus::loading; });
    }

    // Members are destroyed in reverse order, so the bloc goes before the tokens, server and clock
    // it was built with.
    ManualClock m_clock;
    FakeHttpServer m_server;
    AuthenticatedHttpClient m_tokens{m_clock};
    std::unique_ptr<OutlookBloc> m_bloc;
};

TEST_F(OutlookBlocTest, SwitchingTheLayerOnLoadsAllDaysOnceAndRefreshesEveryFiveMinutes)
{
    m_server.on("GET", kAllPath,
        Response::json("{\"success\": true, \"data\": {\"day1\": " + outlookJson(1, "SLGT") + ", \"day2\": " + outlookJson(2, "MRGL") + "}}"));
    m_bloc->add(ToggleConvectiveLayer{true});
    ASSERT_TRUE(settled(kAllPath, 1));
    EXPECT_EQ(m_bloc->state().status, OutlookStatus::loaded);
    EXPECT_EQ(m_bloc->state().convectiveByDay.size(), 2u);
    // The offset is still 0, so day 1 is the selected one and its SLGT area counts, not day 2's
    // MRGL.
    ASSERT_TRUE(m_bloc->state().selectedConvective());
    EXPECT_EQ(m_bloc->state().selectedConvective()->maxRisk(), ConvectiveRisk::slight);
    EXPECT_TRUE(m_bloc->isRefreshRunning());

    // On again with outlooks held: nothing more is asked.
    m_bloc->add(ToggleConvectiveLayer{false});
    m_bloc->add(ToggleConvectiveLayer{true});
    // A request that must not come cannot be waited for, so the events are run and the server left
    // to go quiet before the count is compared.
    QCoreApplication::processEvents();
    m_server.waitUntilQuiet();
    EXPECT_EQ(m_server.requestCount(kAllPath), 1);

    // One timer: each 300 s brings one more load, however many loads ran.
    m_clock.advance(OutlookBloc::kRefreshIntervalMs);
    ASSERT_TRUE(settled(kAllPath, 2));
    m_clock.advance(OutlookBloc::kRefreshIntervalMs);
    ASSERT_TRUE(settled(kAllPath, 3));
    // settled() accepts three or more requests; the exact count after the quiet is what rules out
    // a second timer.
    m_server.waitUntilQuiet();
    EXPECT_EQ(m_server.requestCount(kAllPath), 3);
}

TEST_F(OutlookBlocTest, AnEmptyAnswerStartsNoRefreshAndAFailureKeepsTheOutlooks)
{
    // The answers are used in order, one per load: empty, ENH, failure, HIGH.
    m_server.on("GET", kAllPath,
        std::vector<Response>{Response::json(R"({"success": true, "data": {}})"),
            Response::json("{\"success\": true, \"data\": {\"day1\": " + outlookJson(1, "ENH") + "}}"),
            Response::json(R"({"success": false, "error": "upstream down"})"),
            Response::json("{\"success\": true, \"data\": {\"day1\": " + outlookJson(1, "HIGH") + "}}")});
    m_bloc->add(ToggleConvectiveLayer{true});
    ASSERT_TRUE(settled(kAllPath, 1));
    // An empty answer is still a success, so the status is loaded, but with nothing held there is
    // nothing to refresh.
    EXPECT_EQ(m_bloc->state().status, OutlookStatus::loaded);
    EXPECT_FALSE(m_bloc->state().hasData());
    EXPECT_FALSE(m_bloc->isRefreshRunning());

    m_bloc->add(LoadAllConvectiveOutlooks{});
    ASSERT_TRUE(settled(kAllPath, 2));
    EXPECT_TRUE(m_bloc->isRefreshRunning());

    m_bloc->add(LoadAllConvectiveOutlooks{});
    ASSERT_TRUE(settled(kAllPath, 3));
    EXPECT_EQ(m_bloc->state().status, OutlookStatus::error);
    ASSERT_TRUE(m_bloc->state().errorMessage);
    EXPECT_TRUE(m_bloc->state().errorMessage->contains(QStringLiteral("upstream down"))) << m_bloc->state().errorMessage->toStdString();
    // The failure set the status and the message without touching the map: the ENH outlook from
    // the second load is still there.
    ASSERT_EQ(m_bloc->state().convectiveByDay.size(), 1u);
    EXPECT_EQ(m_bloc->state().convectiveByDay.at(1).maxRisk(), ConvectiveRisk::enhanced);

    m_bloc->add(LoadAllConvectiveOutlooks{});
    ASSERT_TRUE(settled(kAllPath, 4));
    // The next success clears the message and replaces day 1, from enhanced to high.
    EXPECT_EQ(m_bloc->state().errorMessage, std::nullopt);
    EXPECT_EQ(m_bloc->state().convectiveByDay.at(1).maxRisk(), ConvectiveRisk::high);
}

TEST_F(OutlookBlocTest, ChoosingAnOffsetInADayNotHeldLoadsThatDayOnlyWhileTheLayerIsOn)
{
    m_server.on("GET", kAllPath, Response::json("{\"success\": true, \"data\": {\"day1\": " + outlookJson(1, "TSTM") + "}}"));
    m_server.on("GET", kDayPath, Response::json("{\"success\": true, \"data\": " + outlookJson(2, "MDT") + "}"));
    // 1500 lies in the second day (1440 to 2879), which is not held. With the layer off the offset
    // is stored and no request goes out.
    m_bloc->add(SelectForecastOffset{1500});
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(kDayPath), 0);
    EXPECT_EQ(m_bloc->state().selectedForecastOffsetMinutes, 1500);

    // Back to day 1 first, so that after the layer's load, which brings day 1 alone, 1440 is a
    // move into a day not held.
    m_bloc->add(SelectForecastOffset{0});
    m_bloc->add(ToggleConvectiveLayer{true});
    ASSERT_TRUE(settled(kAllPath, 1));
    m_bloc->add(SelectForecastOffset{1440});
    ASSERT_TRUE(settled(kDayPath, 1));
    // 1440 minutes is one whole day on, so day 2 is asked for. Its outlook joins day 1 in the map,
    // making two.
    EXPECT_EQ(m_server.requestsTo(kDayPath).at(0).url.query(), QStringLiteral("day=2"));
    EXPECT_EQ(m_bloc->state().convectiveByDay.size(), 2u);
    EXPECT_EQ(m_bloc->state().convectiveDayLabel(), QStringLiteral("Tomorrow"));
    ASSERT_TRUE(m_bloc->state().selectedConvective());
    EXPECT_EQ(m_bloc->state().selectedConvective()->maxRisk(), ConvectiveRisk::moderate);

    // Cleared: back to the start, and the refresh stops.
    m_bloc->add(ClearOutlooks{});
    // Equality with a fresh state covers the offset too, which was 1440 a moment ago.
    EXPECT_EQ(m_bloc->state(), OutlookState{});
    EXPECT_FALSE(m_bloc->isRefreshRunning());
}

} // namespace
} // namespace qm
