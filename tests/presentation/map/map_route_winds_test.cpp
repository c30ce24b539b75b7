#include "presentation/map/map_route_winds.h"

#include "presentation/weather/weather_bloc.h"
#include "support/fake_weather_repository.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A two-point route whose middle (the second point) is at `latitude`, on one meridian.
std::vector<Waypoint> routeWithMiddleAt(double latitude)
{
    Waypoint from;
    from.identifier = QStringLiteral("KAAA");
    from.location = {latitude - 0.5, -100.0};
    Waypoint to;
    to.identifier = QStringLiteral("KBBB");
    to.location = {latitude, -100.0};
    return {from, to};
}

class MapRouteWindsTest : public ::testing::Test {
protected:
    std::unique_ptr<MapRouteWinds> makeWinds()
    {
        return std::make_unique<MapRouteWinds>(m_clock, std::make_unique<test::FakeWeatherRepository>(m_script));
    }
    void TearDown() override
    {
        m_script->hold = false;
        m_script->gate.open();
    }

    ManualClock m_clock;
    std::shared_ptr<test::FakeWeatherRepository::Script> m_script = std::make_shared<test::FakeWeatherRepository::Script>();
};

TEST_F(MapRouteWindsTest, OneRequestAtATimeUntilTheAnswerOrTheTimeout)
{
    m_script->hold = true;
    auto winds = makeWinds();
    winds->ensureFor(routeWithMiddleAt(40.0));
    ASSERT_EQ(winds->requests(), 1);
    ASSERT_EQ(m_script->windCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(m_script->windCalls[0].latitude, 40.0);

    // A far route waits while the first answer is out.
    winds->ensureFor(routeWithMiddleAt(45.0));
    EXPECT_EQ(winds->requests(), 1);
    // A lost answer does not stop the next route for good.
    m_clock.advance(MapRouteWinds::kRequestTimeoutMs);
    winds->ensureFor(routeWithMiddleAt(45.0));
    EXPECT_EQ(winds->requests(), 2);
    // A route of one point has no middle to ask for.
    m_clock.advance(MapRouteWinds::kRequestTimeoutMs);
    winds->ensureFor({routeWithMiddleAt(50.0).front()});
    EXPECT_EQ(winds->requests(), 2);
}

TEST_F(MapRouteWindsTest, HeldWindsNearTheMiddleServeAndAnAreaAskedInVainIsNotAskedAgain)
{
    WindsAloftForecast station;
    station.stationId = QStringLiteral("MID");
    station.location = {40.0, -100.0};
    m_script->winds = [&](LatLng at) {
        // Only the first request finds a station; the others find nothing near.
        std::vector<WindsAloftForecast> found;
        if (at.latitude == 40.0) {
            found.push_back(station);
        }
        return Result<std::vector<WindsAloftForecast>>(found);
    };
    auto winds = makeWinds();
    QSignalSpy changed(winds.get(), &MapRouteWinds::changed);
    winds->ensureFor(routeWithMiddleAt(40.0));
    ASSERT_EQ(changed.count(), 1) << "the answer reached the holder";
    ASSERT_EQ(winds->requests(), 1);

    const struct {
        double middle;
        int requests;
        const char* why;
    } steps[] = {
        {40.0, 1, "the station's winds serve the same route"},
        {41.0, 1, "60 nm from the station: still within 100 nm"},
        {43.0, 2, "180 nm away: asked"},
        {43.2, 2, "12 nm from an area asked in vain: not asked again"},
        {44.5, 3, "90 nm from it: asked"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        winds->ensureFor(routeWithMiddleAt(step.middle));
        EXPECT_EQ(winds->requests(), step.requests);
        // An answer with nothing near keeps the request out until the timeout.
        m_clock.advance(MapRouteWinds::kRequestTimeoutMs);
    }
    EXPECT_TRUE(winds->forTime({40.0, -100.0}, m_clock.now()).has_value());
}

} // namespace
} // namespace qm
