/*
 * Checks the rows the IFR hub offers and the flight plan it prepares for a briefing. entries()
 * turns the optional primary plan into four rows, with the plan's route and state in the last one.
 * briefingPlan() combines route, aircraft, filing profile and pilot with a time and a flight
 * duration passed in by the caller, so its result does not depend on the wall clock. Both are
 * static, so no hub object is built.
 */
#include "presentation/map/map_ifr_hub.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

FiledPlan hubFiledPlan(FilingStatus status)
{
    FiledPlan plan;
    plan.flightIdentifier = QStringLiteral("f1");
    plan.departure = QStringLiteral("KSFO");
    plan.destination = QStringLiteral("KLAX");
    plan.status = status;
    return plan;
}

EditingFlightPlan hubRoute(const QStringList& ids)
{
    EditingFlightPlan route;
    double lon = -122.0;
    for (const QString& id : ids) {
        Waypoint w;
        w.identifier = id;
        // The longitude is raised before it is stored, so the first waypoint lies at -121.5 and
        // each next one half a degree further east.
        w.location = {37.0, lon += 0.5};
        route.waypoints.push_back(w);
    }
    route.cruiseAltitude = 9500;
    return route;
}

TEST(MapIfrHubTest, TheFlightPlansEntryTellsThePrimaryPlanAndItsState)
{
    struct Case {
        std::optional<FiledPlan> primary;
        QString subtitle;
        QRgb colour;
    };
    // Active and acknowledged share one colour; cancelled and rejected plans share the other with
    // having no plan at all, so only the subtitle tells those apart.
    const std::vector<Case> cases = {
        {std::nullopt, QStringLiteral("Status, cancel, and ATC route changes"), 0xFF94A3B8},
        {hubFiledPlan(FilingStatus::active), QStringLiteral("KSFO → KLAX · ACTIVE"), 0xFF4ADE80},
        {hubFiledPlan(FilingStatus::acknowledged), QStringLiteral("KSFO → KLAX · ATC HAS YOUR PLAN"), 0xFF4ADE80},
        {hubFiledPlan(FilingStatus::cancelled), QStringLiteral("KSFO → KLAX · CANCELLED"), 0xFF94A3B8},
        {hubFiledPlan(FilingStatus::rejected), QStringLiteral("KSFO → KLAX · REJECTED BY ATC"), 0xFF94A3B8},
    };
    for (const Case& c : cases) {
        const std::vector<MapIfrHub::Entry> entries = MapIfrHub::entries(c.primary);
        // Stops here on a wrong size, since the checks below index up to entries[3].
        ASSERT_EQ(entries.size(), 4U);
        EXPECT_EQ(entries[0].title, QStringLiteral("Suggested routes"));
        EXPECT_EQ(entries[1].title, QStringLiteral("Flight Service Briefing"));
        EXPECT_EQ(entries[2].title, QStringLiteral("File flight plan"));
        EXPECT_EQ(entries[3].key, QStringLiteral("key_hub_flight_plans"));
        EXPECT_EQ(entries[3].subtitle, c.subtitle);
        EXPECT_EQ(entries[3].colour, c.colour) << c.subtitle.toStdString();
    }
}

TEST(MapIfrHubTest, TheBriefingRequestCarriesTheRouteAircraftAndTwoHoursOfReserve)
{
    Aircraft aircraft;
    aircraft.tailNumber = QStringLiteral("n-123ab");
    aircraft.cruiseSpeedKts = 121.6;
    PilotProfile pilot;
    pilot.name = QStringLiteral("Ann Pilot");
    pilot.phone = QStringLiteral("555-0100");
    const QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC);
    const IcaoFlightPlan plan = MapIfrHub::briefingPlan(hubRoute({QStringLiteral("KSFO"), QStringLiteral("SNS"), QStringLiteral("KLAX")}), aircraft,
                                                        std::nullopt, pilot, now, std::chrono::minutes(95));
    // The identifier is upper-cased and loses its hyphen: n-123ab becomes N123AB.
    EXPECT_EQ(plan.aircraftIdentification, QStringLiteral("N123AB"));
    EXPECT_EQ(plan.flightRules, FlightRules::vfr);
    EXPECT_EQ(plan.departure, QStringLiteral("KSFO"));
    EXPECT_EQ(plan.destination, QStringLiteral("KLAX"));
    // The first and last waypoints become departure and destination, so only the points between
    // them are left for the route text.
    EXPECT_EQ(plan.route, QStringLiteral("SNS"));
    EXPECT_EQ(plan.departureTime, now.addSecs(3600));
    // 121.6 kt is rounded to the nearest whole knot, not cut to 121.
    EXPECT_EQ(plan.trueAirspeedKts, 122);
    EXPECT_EQ(plan.cruiseAltitudeFt, 9500);
    EXPECT_EQ(plan.estimatedElapsedSeconds, 95 * 60);
    // Endurance is the flight time plus the reserve: 5700 s + 7200 s = 12900 s.
    EXPECT_EQ(plan.fuelEnduranceSeconds, 95 * 60 + 2 * 3600);
    EXPECT_EQ(plan.personsOnBoard, 1);
    EXPECT_EQ(plan.pilotName, QStringLiteral("Ann Pilot"));
    EXPECT_EQ(plan.pilotPhone, QStringLiteral("555-0100"));
    // The default filing profile when none is stored.
    EXPECT_EQ(plan.profile.equipment, QStringLiteral("S"));
    EXPECT_EQ(plan.profile.surveillance, QStringLiteral("N"));
    EXPECT_EQ(plan.profile.wake, WakeCategory::light);

    // No aircraft: empty identifier, speed 0, two hours of fuel; a two-point route has no route text.
    const IcaoFlightPlan bare = MapIfrHub::briefingPlan(hubRoute({QStringLiteral("KSFO"), QStringLiteral("KLAX")}), std::nullopt, std::nullopt,
                                                        std::nullopt, now, std::chrono::minutes(0));
    // Qt compares null and empty strings as equal, so this accepts either.
    EXPECT_EQ(bare.aircraftIdentification, QString());
    EXPECT_EQ(bare.trueAirspeedKts, 0);
    EXPECT_EQ(bare.route, QString());
    // With a flight time of zero only the reserve is left, 7200 s.
    EXPECT_EQ(bare.fuelEnduranceSeconds, 2 * 3600);
}

} // namespace
} // namespace qm
