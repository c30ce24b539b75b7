/*
 * Checks the two services that ask the backend for a wind grid and for the cloud and visibility
 * values at one point. A fake server records each request, so the tests can read the query that
 * was sent, and it plays back prepared answers. Good answers are compared as parsed values. Bad
 * ones go through a helper that turns the thrown exception into its message, since the exact
 * wording is what tells the causes apart.
 */
#include "data/weather_grids/cloud_vis_grid_service.h"
#include "data/weather_grids/wind_grid_service.h"

#include "data/auth/authenticated_http_client.h"
#include "data/auth/fake_auth_session.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::runTask;
using Response = FakeHttpServer::Response;

// A 2 by 2 grid, so each record holds four values. Only the first header gives the dimensions; the
// second carries nothing but its parameter number.
const QByteArray kWindBody = R"({"success": true, "level": "850mb", "validTime": "2024-03-01T15:00:00Z", "records": [
    {"header": {"parameterNumber": 2, "nx": 2, "ny": 2, "lo1": -110, "la1": 40, "lo2": -109, "la2": 39, "dx": 1, "dy": 1}, "data": [1, 2, 3, 4]},
    {"header": {"parameterNumber": 3}, "data": [0, 0, 0, 0]}]})";

class WeatherGridServicesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    void TearDown() override { m_server.waitUntilQuiet(); }

    // Runs one request against the given answer and returns the message of the WindGridException
    // it ends in, or nothing if there was none. Registering the path again replaces the earlier
    // answer, and each call builds its own service, so cases do not affect one another.
    std::optional<QString> windError(Response answer)
    {
        m_server.on("GET", QStringLiteral("/api/v1/wind-grid"), std::move(answer));
        WindGridService service(m_server.baseUrl(), m_tokens, m_clock);
        const auto error = test::exceptionOf<WindGridException>(service.getWindGrid(0, WindLevel::surface, {}));
        return error ? std::optional<QString>(error->message()) : std::nullopt;
    }

    // Does the same for a point query. The point is fixed because only the answer matters here.
    std::optional<QString> pointError(Response answer)
    {
        m_server.on("GET", QStringLiteral("/api/v1/cloud-vis-grid/point"), std::move(answer));
        CloudVisGridService service(m_server.baseUrl(), m_tokens, m_clock);
        const auto error = test::exceptionOf<CloudVisGridException>(service.getPoint(3, 39.5, -104.25));
        return error ? std::optional<QString>(error->message()) : std::nullopt;
    }

    ManualClock m_clock;
    FakeHttpServer m_server;
    test::FakeAuthSession m_session;
    AuthenticatedHttpClient m_tokens{m_clock};
};

TEST_F(WeatherGridServicesTest, WindGridRequestCarriesTheBoxLevelAndHour)
{
    m_server.on("GET", QStringLiteral("/api/v1/wind-grid"), Response::json(kWindBody));
    WindGridService service(m_server.baseUrl(), m_tokens, m_clock);
    LatLngBounds box;
    box.west = -110;
    box.south = 20.5;
    box.east = -94;
    box.north = 38;
    const WindGrid grid = runTask(service.getWindGrid(12, WindLevel::mb850, box));
    EXPECT_EQ(grid.nx, 2);
    EXPECT_EQ(grid.level, QStringLiteral("850mb"));
    ASSERT_EQ(m_server.requests().size(), 1u);
    const QUrlQuery query(m_server.requests().front().url);
    // The order is west, south, east, north. Whole degrees still carry one decimal, so -110 is
    // sent as -110.0. Decoding fully lets the comparison hold whether or not the commas were
    // percent-encoded.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded), QStringLiteral("-110.0,20.5,-94.0,38.0"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("level")), QStringLiteral("850mb"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("forecastHour")), QStringLiteral("12"));
    EXPECT_TRUE(m_server.requests().front().header("authorization").isEmpty()); // no session attached
}

TEST_F(WeatherGridServicesTest, WindGridFailures)
{
    // The cases follow the checks an answer passes. The status comes first, then the body must be
    // a JSON object, then success must not be false. An answer without a success field goes on to
    // the decoder, whose own message is put behind "wind grid decode failed: ". A 204 counts as
    // success in HTTP but has no grid to give, so it gets its own wording.
    const struct {
        Response answer;
        QString message;
    } cases[] = {
        {Response::text("busy", 503), "wind grid request failed: HTTP 503"},
        {Response::text("[]"), "wind grid: unexpected response body"},
        {Response::json(R"({"success": false, "records": []})"), "wind grid: backend reported failure"},
        {Response::json(R"({"records": "none"})"), "wind grid decode failed: wind grid: missing records array"},
        {Response::json(R"({"records": [{"header": {"parameterNumber": 2, "nx": 2, "ny": 1, "lo1": 0, "la1": 0, "lo2": 1, "la2": 0,
            "dx": 0, "dy": 1}, "data": [1, 2]}, {"header": {"parameterNumber": 3}, "data": [1, 2]}]})"),
            "wind grid decode failed: wind grid: non-positive cell size dx=0 dy=1"},
        {Response::text("", 204), "wind grid unavailable (HTTP 204)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windError(c.answer), c.message);
    }
}

TEST_F(WeatherGridServicesTest, PointQuery)
{
    m_server.on("GET", QStringLiteral("/api/v1/cloud-vis-grid/point"), Response::json(R"({"ceilingFt": 2300.5, "visibilitySm": null})"));
    CloudVisGridService service(m_server.baseUrl(), m_tokens, m_clock);
    const CloudVisPointValues values = runTask(service.getPoint(3, 39.5, -104.25));
    EXPECT_EQ(values.ceilingFt, 2300.5);
    // A JSON null becomes an empty optional and not zero, which would read as no visibility at
    // all.
    EXPECT_FALSE(values.visibilitySm);
    const QUrlQuery query(m_server.requests().front().url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lat")), QStringLiteral("39.5"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lon")), QStringLiteral("-104.25"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("forecastHour")), QStringLiteral("3"));

    // From here the helper puts failing answers on the same path, so the query above had to be
    // taken from the first request beforehand. The body [1] is valid JSON but not an object.
    EXPECT_EQ(pointError(Response::text("", 502)), QStringLiteral("cloud/vis point request failed: HTTP 502"));
    EXPECT_EQ(pointError(Response::text("", 204)), QStringLiteral("cloud/vis point unavailable (HTTP 204)"));
    EXPECT_EQ(pointError(Response::json("[1]")), QStringLiteral("cloud/vis point: unexpected body"));
}

} // namespace
} // namespace qm
