#include "presentation/route_briefing/route_briefing_bloc.h"

#include "support/approach_briefing_fakes.h"
#include "support/filing_world.h"
#include "support/log_capture.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

using Response = test::FakeHttpServer::Response;

QByteArray rbEnvelope(const QByteArray& data) { return R"({"success": true, "data": )" + data + "}"; }

QByteArray rbMetar(const char* station, double lat, double lon)
{
    return QStringLiteral(R"({"stationId": "%1", "rawText": "%1 011453Z 27015KT 10SM FEW080 05/M05 A3012", "observationTime": "2026-03-10T11:53:00Z",
        "latitude": %2, "longitude": %3, "flightCategory": "VFR", "windDirDegrees": 270, "windSpeedKt": 15})")
        .arg(QString::fromLatin1(station))
        .arg(lat)
        .arg(lon)
        .toUtf8();
}

Waypoint rbAirport(const QString& id, double lat, double lon)
{
    Waypoint w;
    w.type = WaypointType::airport;
    w.identifier = id;
    w.location = {lat, lon};
    return w;
}

EditingFlightPlan rbPlan()
{
    EditingFlightPlan plan;
    plan.departure = QStringLiteral("KDEP");
    plan.destination = QStringLiteral("KDST");
    // 92 nm apart: too far for one field's report to stand for the other's wind.
    plan.waypoints = {rbAirport("KDEP", 40.0, -106.0), rbAirport("KDST", 40.0, -104.0)};
    plan.cruiseAltitude = 7500;
    return plan;
}

struct RouteBriefingWorld : test::FilingWorld {
    std::shared_ptr<test::BriefingFakeAirports> airports = std::make_shared<test::BriefingFakeAirports>();
    std::unique_ptr<RouteBriefingBloc> bloc;

    RouteBriefingWorld()
    {
        airports->knownId = QStringLiteral("KDST");
        AirportModel field;
        field.id = QStringLiteral("KDST");
        field.location = {40.0, -104.0};
        airports->airport = field;
        RunwayModel runway;
        runway.designation = QStringLiteral("09/27");
        runway.baseEndId = QStringLiteral("09");
        runway.recipEndId = QStringLiteral("27");
        airports->runways = {runway};
        // Quiet answers for everything; tests replace what they need.
        const QByteArray empty = rbEnvelope("[]");
        for (const char* path : {"/api/v1/metar", "/api/v1/metar/nearest", "/api/v1/taf", "/api/v1/taf/nearest", "/api/v1/winds", "/api/v1/sigmets",
                                 "/api/v1/pireps", "/api/v1/tfrs"}) {
            server.on("GET", QString::fromLatin1(path), Response::json(empty));
        }
        server.on("GET", "/api/v1/notams/briefing", Response::json(rbEnvelope("{}")));
        server.on("GET", "/api/v1/outlook/convective", Response::json(rbEnvelope("null")));
    }
    void makeBloc()
    {
        bloc = std::make_unique<RouteBriefingBloc>(std::make_unique<WeatherService>(server.baseUrl(), tokens, clock), airports, clock);
    }
    // Runs the loop until the fetch has ended, moving the clock for the winds' retry pauses.
    void finish()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                if (clock.pendingTimers() > 0 && !bloc->state().lastUpdated) {
                    clock.advance(RouteBriefingBloc::kWindsRetryMs);
                }
                return bloc->state().lastUpdated.has_value();
            },
            10000));
        server.waitUntilQuiet();
    }
};

TEST(RouteBriefingBlocTest, EachSectionFailsOnItsOwn)
{
    RouteBriefingWorld w;
    w.server.on("GET", "/api/v1/tfrs", Response::json(R"({"success": false, "error": "down"})", 500));
    w.server.on("GET", "/api/v1/sigmets", Response::json(R"({"success": false})"));
    w.server.on("GET", "/api/v1/metar", Response::json(rbEnvelope("[" + rbMetar("KDEP", 40.0, -106.0) + "]")));
    // The destination has no report; the nearby search finds only a station 100 nm off.
    w.server.on("GET", "/api/v1/metar/nearest", Response::json(rbEnvelope("[" + rbMetar("KFAR", 41.67, -104.0) + "]")));
    w.makeBloc();
    w.bloc->add(LoadRouteBriefing{rbPlan()});
    EXPECT_EQ(w.bloc->state().overallStatus(), SectionStatus::loading);
    w.finish();

    const RouteBriefingState& s = w.bloc->state();
    EXPECT_EQ(s.tfrs.status, SectionStatus::error);
    EXPECT_EQ(s.tfrs.errorMessage, "Couldn't load TFRs. Pull down to retry.");
    EXPECT_EQ(s.sigmets.status, SectionStatus::error);
    EXPECT_EQ(s.sigmets.errorMessage, "Couldn't load SIGMETs/AIRMETs. Pull down to retry.");
    EXPECT_EQ(s.metars.status, SectionStatus::loaded);
    ASSERT_EQ(s.metars.data.size(), 2u);
    EXPECT_EQ(s.metars.data[1].stationId, "KFAR");
    EXPECT_EQ(s.pireps.status, SectionStatus::loaded);
    EXPECT_EQ(s.notams.status, SectionStatus::loaded);
    EXPECT_EQ(s.convective.status, SectionStatus::loaded);
    EXPECT_FALSE(s.convective.data);
    EXPECT_EQ(s.overallStatus(), SectionStatus::error);
    // The arrival takes no wind from a station too far to stand for the field.
    ASSERT_EQ(s.arrival.status, SectionStatus::loaded);
    ASSERT_TRUE(s.arrival.data);
    EXPECT_EQ(s.arrival.data->runways.size(), 1);
    EXPECT_FALSE(s.arrival.data->metar);
    // The NOTAM briefing asks for the route's airport waypoints.
    const auto notams = w.server.requestsTo("/api/v1/notams/briefing");
    ASSERT_EQ(notams.size(), 1u);
    EXPECT_EQ(QUrlQuery(notams.front().url).queryItemValue("locations", QUrl::FullyDecoded), "KDEP,KDST");
    // The refresh follows every 600 s; closing stops it.
    EXPECT_GE(w.clock.pendingTimers(), 1);
    w.bloc->close();
    EXPECT_EQ(w.clock.pendingTimers(), 0);
}

TEST(RouteBriefingBlocTest, WindsFailOnlyWhenEveryPointFailsTwice)
{
    const struct {
        const char* name;
        bool failDeparture;
        bool failOthers;
        SectionStatus status;
    } cases[] = {
        {"one point", true, false, SectionStatus::loaded},
        {"all points", true, true, SectionStatus::error},
    };
    for (const auto& c : cases) {
        RouteBriefingWorld w;
        const bool failDeparture = c.failDeparture;
        const bool failOthers = c.failOthers;
        w.server.onRequest("GET", "/api/v1/winds", [failDeparture, failOthers](const test::FakeHttpServer::Request& request) {
            const bool departure = QUrlQuery(request.url).queryItemValue("lon").toDouble() == -106.0;
            if ((departure && failDeparture) || (!departure && failOthers)) {
                return Response::json(R"({"success": false, "error": "no winds"})");
            }
            return Response::json(rbEnvelope("[]"));
        });
        w.makeBloc();
        w.bloc->add(LoadRouteBriefing{rbPlan()});
        w.finish();
        const auto& winds = w.bloc->state().windsAloft;
        EXPECT_EQ(winds.status, c.status) << c.name;
        if (c.status == SectionStatus::loaded) {
            ASSERT_EQ(winds.data.size(), 3) << c.name;
            EXPECT_EQ(winds.data[0].first, "KDEP");
            EXPECT_TRUE(winds.data[0].second.empty());
            EXPECT_EQ(winds.data[1].first, "Enroute");
            EXPECT_EQ(winds.data[2].first, "KDST");
        } else {
            EXPECT_TRUE(winds.errorMessage && !winds.errorMessage->isEmpty()) << c.name;
        }
        // Each failing point was tried twice.
        const int expected = failOthers ? 6 : 4;
        EXPECT_EQ(w.server.requestCount("/api/v1/winds"), expected) << c.name;
        w.bloc->close();
    }
}

TEST(RouteBriefingBlocTest, AnEmptyRouteAsksForNothingItNeedsNoAnswerFor)
{
    RouteBriefingWorld w;
    w.makeBloc();
    EditingFlightPlan plan;
    Waypoint fix;
    fix.type = WaypointType::fix;
    fix.identifier = QStringLiteral("FIXXY");
    fix.location = {40.0, -105.0};
    plan.waypoints = {fix};
    w.bloc->add(LoadRouteBriefing{plan});
    w.finish();
    const RouteBriefingState& s = w.bloc->state();
    EXPECT_EQ(s.metars.status, SectionStatus::loaded);
    EXPECT_EQ(s.notams.status, SectionStatus::loaded);
    EXPECT_FALSE(s.arrival.data);
    EXPECT_EQ(w.server.requestCount("/api/v1/metar"), 0);
    EXPECT_EQ(w.server.requestCount("/api/v1/notams/briefing"), 0);
    w.bloc->close();
}

TEST(RouteBriefingBlocTest, AreasAlongTheRouteAreKeptByTheirShapeNotOnlyTheirCorners)
{
    RouteBriefingWorld w;
    // One SIGMET covers the whole route with every corner far outside the corridor box, one lies
    // far away; one TFR circle's centre is outside the box but its edge reaches into it.
    w.server.on("GET", "/api/v1/sigmets", Response::json(rbEnvelope(R"([
        {"rawText": "COVERING", "validFrom": "2026-03-10T10:00:00Z", "validTo": "2026-03-10T16:00:00Z", "sigmetType": "SIGMET",
         "geometry": {"type": "Polygon", "coordinates": [[[-110, 35], [-100, 35], [-100, 45], [-110, 45], [-110, 35]]]}},
        {"rawText": "AWAY", "validFrom": "2026-03-10T10:00:00Z", "validTo": "2026-03-10T16:00:00Z", "sigmetType": "SIGMET",
         "geometry": {"type": "Polygon", "coordinates": [[[-90, 30], [-89, 30], [-89, 31], [-90, 31], [-90, 30]]]}}])")));
    w.server.on("GET", "/api/v1/tfrs", Response::json(rbEnvelope(R"([
        {"notamNumber": "1/1111", "centerLat": 39.5, "centerLon": -104.5, "radiusNm": 10.0},
        {"notamNumber": "2/2222", "centerLat": 39.5, "centerLon": -104.5, "radiusNm": 3.0}])")));
    w.makeBloc();
    w.bloc->add(LoadRouteBriefing{rbPlan()});
    w.finish();
    const RouteBriefingState& s = w.bloc->state();
    ASSERT_EQ(s.sigmets.status, SectionStatus::loaded);
    ASSERT_EQ(s.sigmets.data.size(), 1u);
    EXPECT_EQ(s.sigmets.data[0].rawText, "COVERING");
    // The box reaches 25 nm (about 0.417°) south of the route at 40°N: 39.5°N lies 5 nm below
    // it, so only the 10 nm circle reaches in.
    ASSERT_EQ(s.tfrs.status, SectionStatus::loaded);
    ASSERT_EQ(s.tfrs.data.size(), 1u);
    EXPECT_EQ(s.tfrs.data[0].notamNumber, "1/1111");
    w.bloc->close();
}

} // namespace
} // namespace qm
