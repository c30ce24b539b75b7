#include "data/adsb/open_sky_service.h"
#include "data/auth/authenticated_http_client.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {

using namespace test;

namespace {

const QString kTrafficPath = QStringLiteral("/api/v1/traffic");

QByteArray aircraftAnswer(const QStringList& addresses, bool warming = false)
{
    QStringList entries;
    for (const QString& a : addresses) {
        entries << QStringLiteral("{\"icao_address\":\"%1\",\"latitude\":47.5,\"longitude\":-122.3}").arg(a);
    }
    return QStringLiteral("{\"aircraft\":[%1]%2}")
        .arg(entries.join(QLatin1Char(',')), warming ? QStringLiteral(",\"warming\":true") : QString())
        .toUtf8();
}

class OpenSkyServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        service = std::make_unique<OpenSkyService>(server.baseUrl(), tokens, clock);
        QObject::connect(service.get(), &OpenSkyService::trafficStream, [this](const TrafficMap& m) { published.push_back(m); });
        QObject::connect(service.get(), &OpenSkyService::errorStream, [this](const QString& e) { errors.push_back(e); });
    }
    void TearDown() override
    {
        server.waitUntilQuiet();
        service.reset();
    }

    int requests() const { return server.requestCount(kTrafficPath); }
    // Lets the answers of the requests sent so far arrive.
    void settle()
    {
        waitUntil([this] { return service->requestsInFlight() == 0; }, 5'000);
    }
    double lastRadius() const
    {
        const auto sent = server.requestsTo(kTrafficPath);
        return QUrlQuery(sent.back().url).queryItemValue(QStringLiteral("radius_nm")).toDouble();
    }

    ManualClock clock;
    FakeHttpServer server;
    AuthenticatedHttpClient tokens{clock};
    std::unique_ptr<OpenSkyService> service;
    std::vector<TrafficMap> published;
    std::vector<QString> errors;
};

} // namespace

TEST_F(OpenSkyServiceTest, RadiusIsKeptBetweenFiftyAndTwoHundredFifty)
{
    server.on("GET", kTrafficPath, FakeHttpServer::Response::json(aircraftAnswer({"A1"})));
    service->start(LatLng{47.5, -122.3});
    settle();
    ASSERT_EQ(requests(), 1);
    EXPECT_EQ(lastRadius(), 60.0);
    const QUrlQuery first(server.requestsTo(kTrafficPath).front().url);
    EXPECT_EQ(first.queryItemValue(QStringLiteral("lat")).toDouble(), 47.5);
    EXPECT_EQ(first.queryItemValue(QStringLiteral("lon")).toDouble(), -122.3);

    const struct {
        double asked;
        double sent;
    } cases[] = {{30, 50}, {400, 250}, {120, 120}};
    for (const auto& c : cases) {
        service->updateCenter(LatLng{47.5, -122.3}, c.asked); // same centre: no extra request
        clock.advance(OpenSkyService::kPollIntervalMs);
        settle();
        EXPECT_EQ(lastRadius(), c.sent);
    }
    EXPECT_EQ(OpenSkyService::radiusNmForViewport(LatLng{47.5, -122.3}, LatLng{47.51, -122.29}), 50.0);
    EXPECT_EQ(OpenSkyService::radiusNmForViewport(LatLng{40.0, -100.0}, LatLng{55.0, -70.0}), 250.0);
    EXPECT_NEAR(OpenSkyService::radiusNmForViewport(LatLng{47.0, -122.0}, LatLng{48.0, -121.0}), 72.5, 1.0);
}

TEST_F(OpenSkyServiceTest, APanOfAQuarterDegreeAsksAgainAfterFourSeconds)
{
    server.on("GET", kTrafficPath, FakeHttpServer::Response::json(aircraftAnswer({"A1"})));
    service->start(LatLng{47.5, -122.3});
    settle();
    ASSERT_EQ(requests(), 1);
    service->updateCenter(LatLng{47.7, -122.1}, 60); // 0.2 degrees each way
    clock.advance(OpenSkyService::kFastFollowMs);
    settle();
    EXPECT_EQ(requests(), 1);
    service->updateCenter(LatLng{47.75, -122.3}, 60); // 0.25 north of the last request's centre
    clock.advance(OpenSkyService::kFastFollowMs - 1);
    settle();
    EXPECT_EQ(requests(), 1);
    clock.advance(1);
    settle();
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(QUrlQuery(server.requestsTo(kTrafficPath).back().url).queryItemValue(QStringLiteral("lat")).toDouble(), 47.75);
}

TEST_F(OpenSkyServiceTest, OneEmptyAnswerAfterAPictureIsHeldBack)
{
    server.on("GET", kTrafficPath,
              std::vector<FakeHttpServer::Response>{FakeHttpServer::Response::json(aircraftAnswer({"a1b2c3", "C0FFEE"})),
                                                    FakeHttpServer::Response::json(aircraftAnswer({})),
                                                    FakeHttpServer::Response::json(aircraftAnswer({}))});
    service->start(LatLng{47.5, -122.3});
    settle();
    clock.advance(OpenSkyService::kPollIntervalMs);
    settle();
    // The empty answer asks again 4 s later.
    clock.advance(OpenSkyService::kFastFollowMs);
    settle();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[0].size(), 2);
    EXPECT_TRUE(published[0].contains(QStringLiteral("A1B2C3"))); // upper-cased
    EXPECT_EQ(published[1], published[0]);
    EXPECT_TRUE(published[2].isEmpty());
}

TEST_F(OpenSkyServiceTest, FailuresAreReportedFromTheSecondInARow)
{
    const struct {
        int status;
        QString text;
    } cases[] = {
        {429, QStringLiteral("Rate limited - too many requests")},
        {401, QStringLiteral("Authentication required - sign in to view traffic")},
        {502, QStringLiteral("Traffic service unavailable")},
        {500, QStringLiteral("Network error: HTTP status 500")},
    };
    for (const auto& c : cases) {
        server.clearRoutes();
        server.on("GET", kTrafficPath, FakeHttpServer::Response::json("{}", c.status));
        errors.clear();
        service->start(LatLng{47.5, -122.3});
        settle();
        EXPECT_TRUE(errors.empty()) << c.status;
        clock.advance(OpenSkyService::kPollIntervalMs);
        settle();
        EXPECT_EQ(errors, std::vector<QString>{c.text}) << c.status;
        EXPECT_TRUE(published.empty());
        service->stop(); // the count starts over
    }
}

TEST_F(OpenSkyServiceTest, AnswerEntriesAreReadOneByOne)
{
    const QDateTime now = clock.now();
    bool warming = false;
    const TrafficMap map = OpenSkyService::parseResponse(
        R"({"warming":true,"aircraft":[
            {"icao_address":"abc123","latitude":"47.5","longitude":-122.25,"altitude_ft":"4500","ground_speed_kts":110,
             "track_degrees":270,"vertical_speed_fpm":-500,"on_ground":false,"callsign":"  SWA12 "},
            {"icao_address":"DEF456","latitude":"north","longitude":-122.0},
            {"icao_address":"","latitude":47.0,"longitude":-122.0},
            "not an object",
            {"icao_address":11259375,"latitude":46.0,"longitude":-121.0,"on_ground":"true","callsign":""},
            {"icao_address":"abc123","latitude":48.0,"longitude":-122.0,"altitude_ft":[1]}
        ]})",
        now, &warming);
    EXPECT_TRUE(warming);
    ASSERT_EQ(map.size(), 2);
    const Traffic& first = map.values()[0];
    EXPECT_EQ(first.icaoAddress, QStringLiteral("ABC123"));
    EXPECT_EQ(first.position, (LatLng{48.0, -122.0})); // a later entry replaces, keeping its place
    EXPECT_EQ(first.altitude, 0.0);                     // a list is no number
    const Traffic& numeric = map.values()[1];
    EXPECT_EQ(numeric.icaoAddress, QStringLiteral("11259375"));
    EXPECT_FALSE(numeric.onGround);
    EXPECT_FALSE(numeric.callsign);
    EXPECT_EQ(numeric.lastUpdate, now);
    EXPECT_THROW(OpenSkyService::parseResponse("<html>", now), std::runtime_error);
}

} // namespace qm
