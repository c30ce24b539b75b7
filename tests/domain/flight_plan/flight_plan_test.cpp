/*
 * Checks the saved flight plan and the plan being edited, two types that hold a similar route but
 * read JSON by different rules. The saved plan forgives most bad fields and takes the current time
 * from the caller, while the edited plan throws on a wrong type. Helpers build routes from leg
 * lengths in nautical miles, a winds forecast and a cruise-only aircraft, so that expected times
 * and fuel can be worked out by hand. Data flows from JSON into a plan, through copyWith or
 * fromFlightPlan into another, and from the edited plan with an aircraft and optional winds into
 * flight figures.
 */
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/flight_plan.h"
#include "domain/common/lenient_json.h"
#include "support/equator_route.h"
#include "support/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace qm {

using namespace std::chrono_literals;
using test::equatorRoute;
using test::parseJsonObject;

namespace {

// The clock is passed to the read as epoch milliseconds, so a plan without readable creation or
// update times gets a value the tests can compare exactly.
constexpr qint64 kFlightPlanNow = 1'700'000'000'000;

// Sorting makes the comparison one of which keys exist, not of the order they were written in. A
// missing key and an extra key both fail it.
QStringList sortedKeys(const QJsonObject& json)
{
    QStringList keys = json.keys();
    keys.sort();
    return keys;
}

// A level is given as altitude in feet, the direction the wind blows from, and its speed in knots,
// with one more figure last. The direction is optional, and a level without one is a case the time
// calculation has to handle.
WindsAloftForecast flightPlanForecastWith(std::vector<WindsAloftLevel> levels)
{
    WindsAloftForecast forecast;
    forecast.stationId = QStringLiteral("DEN");
    forecast.levels = std::move(levels);
    return forecast;
}

// Legs of {10, 20} give three waypoints, one more than there are legs. Name, departure,
// destination and departure time stay empty, so a test that needs an arrival time or a route text
// must set them itself.
EditingFlightPlan editingRoute(std::initializer_list<double> legsNm, std::optional<int> cruiseAltitude = std::nullopt)
{
    EditingFlightPlan plan;
    plan.waypoints = equatorRoute(legsNm);
    plan.cruiseAltitude = cruiseAltitude;
    return plan;
}

// No climb or descent figures are set, so the flight profile worked out for this aircraft is
// cruise over the whole distance.
Aircraft cruiser(double speedKts, double burnGph)
{
    Aircraft a;
    a.tailNumber = QStringLiteral("N123AB");
    a.type = QStringLiteral("C172");
    a.cruiseSpeedKts = speedKts;
    a.fuelBurnGph = burnGph;
    return a;
}

} // namespace

TEST(FlightPlanTest, JsonRoundTripWithMillisecondTimes)
{
    FlightPlan plan;
    plan.id = QStringLiteral("local_6f1c");
    plan.name = QStringLiteral("Aspen");
    plan.aircraftId = QStringLiteral("ac1");
    plan.departure = QStringLiteral("KAPA");
    plan.destination = QStringLiteral("KASE");
    plan.alternate = QStringLiteral("KEGE");
    plan.waypoints = equatorRoute({10, 20});
    // The odd 123 ms would be lost if the time were stored in whole seconds, so the round trip
    // proves that milliseconds survive.
    plan.departureTime = QDateTime::fromMSecsSinceEpoch(1'714'573'800'123, Qt::UTC);
    plan.cruiseAltitude = 14500;
    plan.remarks = QStringLiteral("O2 on board");
    plan.status = FlightPlanStatus::filed;
    plan.createdAt = QDateTime::fromMSecsSinceEpoch(1'714'000'000'000, Qt::UTC);
    plan.updatedAt = QDateTime::fromMSecsSinceEpoch(1'714'100'000'000, Qt::UTC);

    const QJsonObject json = plan.toJson();
    EXPECT_EQ(json.value(QLatin1String("departureTime")).toInteger(), 1'714'573'800'123);
    EXPECT_EQ(json.value(QLatin1String("createdAt")).toInteger(), 1'714'000'000'000);
    EXPECT_EQ(json.value(QLatin1String("status")).toString(), QStringLiteral("filed"));
    EXPECT_EQ(json.value(QLatin1String("waypoints")).toArray().size(), 3);
    EXPECT_EQ(FlightPlan::fromJson(json, kFlightPlanNow), plan);
    // The second trip goes through JSON text, which proves that the 13-digit times also survive
    // being printed and parsed, not just being held in a QJsonObject.
    EXPECT_EQ(FlightPlan::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object(), kFlightPlanNow), plan);
}

TEST(FlightPlanTest, AbsentOptionalKeysAreLeftOut)
{
    FlightPlan plan;
    plan.createdAt = plan.updatedAt = QDateTime::fromMSecsSinceEpoch(kFlightPlanNow, Qt::UTC);
    // Required texts are written even when empty, and so is an empty waypoint list. Optional
    // values that are not set, such as the aircraft, alternate, remarks or cruise altitude, leave
    // no key at all, unlike in the edited plan, which writes null.
    EXPECT_EQ(sortedKeys(plan.toJson()),
              (QStringList{"createdAt", "departure", "destination", "id", "name", "status", "updatedAt", "waypoints"}));
}

TEST(FlightPlanTest, ReadingIsLenient)
{
    // When both ids are present, "_id" wins over "id". A numeric id is not refused but turned into
    // its text, so 42 becomes "42".
    const FlightPlan both = FlightPlan::fromJson(parseJsonObject(R"({"_id": "backend1", "id": "local_1"})"), kFlightPlanNow);
    EXPECT_EQ(both.id, QStringLiteral("backend1"));
    EXPECT_EQ(FlightPlan::fromJson(parseJsonObject(R"({"id": 42})"), kFlightPlanNow).id, QStringLiteral("42"));

    // An empty object still gives a usable draft: no route, no departure time, and both timestamps
    // set to the time passed in.
    const FlightPlan bare = FlightPlan::fromJson(QJsonObject(), kFlightPlanNow);
    EXPECT_EQ(bare.id, QString());
    EXPECT_EQ(bare.status, FlightPlanStatus::draft);
    EXPECT_TRUE(bare.waypoints.empty());
    EXPECT_FALSE(bare.departureTime);
    EXPECT_EQ(bare.createdAt.toMSecsSinceEpoch(), kFlightPlanNow);
    EXPECT_EQ(bare.updatedAt.toMSecsSinceEpoch(), kFlightPlanNow);

    // Status is matched without regard to case, and a status that is not known becomes draft
    // instead of failing the read.
    const struct {
        const char* status;
        FlightPlanStatus expected;
    } statuses[] = {{"FILED", FlightPlanStatus::filed}, {"cancelled", FlightPlanStatus::cancelled}, {"diverted", FlightPlanStatus::draft}};
    for (const auto& c : statuses) {
        const QJsonObject json{{"status", QString::fromLatin1(c.status)}};
        EXPECT_EQ(FlightPlan::fromJson(json, kFlightPlanNow).status, c.expected) << c.status;
    }
    EXPECT_EQ(enumLabel(FlightPlanStatus::cancelled), QStringLiteral("Cancelled"));
    EXPECT_EQ(enumToString(FlightPlanStatus::filed), QStringLiteral("FlightPlanStatus.filed"));

    // Numbers written as text are read, and a fractional altitude is cut, not rounded: 8500.7
    // gives 8500, where rounding would give 8501. An unreadable createdAt falls back to the time
    // passed in, while the same kind of text in departureTime fails the read.
    const FlightPlan texts = FlightPlan::fromJson(
        parseJsonObject(R"({"departureTime": "1714573800000", "cruiseAltitude": 8500.7, "createdAt": "soon", "name": 7})"), kFlightPlanNow);
    EXPECT_EQ(texts.departureTime, QDateTime::fromMSecsSinceEpoch(1'714'573'800'000, Qt::UTC));
    EXPECT_EQ(texts.cruiseAltitude, 8500);
    EXPECT_EQ(texts.createdAt.toMSecsSinceEpoch(), kFlightPlanNow);
    EXPECT_EQ(texts.name, QStringLiteral("7"));
    EXPECT_FALSE(FlightPlan::fromJson(parseJsonObject(R"({"departureTime": null})"), kFlightPlanNow).departureTime);
}

TEST(FlightPlanTest, UnreadableRouteOrDepartureTimeFailsTheRead)
{
    // These are the limits of the lenient read. A departure time that is present but unreadable,
    // including the number 1e300, which no millisecond time can hold, throws instead of becoming
    // "no departure time". A route of the wrong shape throws too, so it cannot pass for an empty
    // one.
    for (const char* text : {R"({"departureTime": "tomorrow"})", R"({"departureTime": true})", R"({"departureTime": 1e300})",
                             R"({"waypoints": {}})", R"({"waypoints": [1]})", R"({"waypoints": [{"lat": "north"}]})"}) {
        EXPECT_THROW(FlightPlan::fromJson(parseJsonObject(text), kFlightPlanNow), JsonFormatError) << text;
    }
}

TEST(FlightPlanTest, CopyWithKeepsIdentityAndTimes)
{
    FlightPlan plan = FlightPlan::fromJson(parseJsonObject(R"({"id": "p1", "name": "Old", "departureTime": 1000, "createdAt": 5})"), kFlightPlanNow);
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(kFlightPlanNow + 1, Qt::UTC);
    // Only fields set in the changes replace the plan's own. The update time is one of them:
    // copyWith({}) returns an equal plan, so a caller that edits a plan has to supply the new
    // time.
    FlightPlan::Changes changes;
    changes.name = QStringLiteral("New");
    changes.cruiseAltitude = 9500;
    changes.status = FlightPlanStatus::active;
    changes.updatedAt = later;
    const FlightPlan copy = plan.copyWith(changes);
    EXPECT_EQ(copy.id, QStringLiteral("p1"));
    EXPECT_EQ(copy.name, QStringLiteral("New"));
    EXPECT_EQ(copy.cruiseAltitude, 9500);
    EXPECT_EQ(copy.status, FlightPlanStatus::active);
    EXPECT_EQ(copy.updatedAt, later);
    EXPECT_EQ(copy.departureTime, plan.departureTime);
    EXPECT_EQ(copy.createdAt, plan.createdAt);
    EXPECT_EQ(plan.copyWith({}), plan);
    // With neither end known the saved plan prints just the arrow, whereas the edited plan puts
    // "---" or a title in place of missing ends.
    EXPECT_EQ(copy.shortRouteString(), QStringLiteral(" → "));
}

TEST(FlightPlanTest, TotalDistanceSumsEllipsoidalLegs)
{
    FlightPlan plan;
    EXPECT_EQ(plan.calculateTotalDistanceNm(), 0.0);
    // The legs add up to 12.5 + 30 = 42.5 NM. The tolerance of 0.001 NM leaves room for the
    // geodesic calculation on the ellipsoid.
    plan.waypoints = equatorRoute({12.5, 30});
    EXPECT_NEAR(plan.calculateTotalDistanceNm(), 42.5, 1e-3);
}

TEST(EditingFlightPlanTest, JsonHasElevenKeysWithNullsAndIsoDepartureTime)
{
    const QJsonObject empty = EditingFlightPlan().toJson();
    // The set of keys is fixed: values that are not set are written as null, so the keys do not
    // depend on how much of the plan has been filled in. Name and waypoints are the empty text and
    // the empty array, not null.
    EXPECT_EQ(sortedKeys(empty), (QStringList{"aircraftId", "alternate", "cruiseAltitude", "departure", "departureTime", "destination",
                                              "existingId", "name", "remarks", "selectedProfileName", "waypoints"}));
    for (const char* key : {"existingId", "aircraftId", "alternate", "departureTime", "cruiseAltitude", "remarks", "selectedProfileName"}) {
        EXPECT_TRUE(empty.value(QLatin1String(key)).isNull()) << key;
    }
    EXPECT_EQ(empty.value(QLatin1String("name")).toString(), QString());
    EXPECT_TRUE(empty.value(QLatin1String("waypoints")).isArray());
    EXPECT_EQ(EditingFlightPlan::fromJson(empty), EditingFlightPlan());

    EditingFlightPlan plan = editingRoute({10}, 8500);
    plan.existingId = QStringLiteral("p1");
    plan.name = QStringLiteral("Aspen");
    plan.aircraftId = QStringLiteral("ac1");
    plan.departure = QStringLiteral("KAPA");
    plan.destination = QStringLiteral("KASE");
    plan.alternate = QStringLiteral("KEGE");
    plan.remarks = QStringLiteral("none");
    plan.selectedProfileName = QStringLiteral("Economy");
    plan.departureTime = QDateTime(QDate(2024, 5, 1), QTime(14, 30), Qt::UTC);
    const QJsonObject json = plan.toJson();
    // The edited plan stores its departure as ISO text with milliseconds, where the saved plan
    // stores a number. The trailing Z marks UTC and is what tells it apart from a local time on
    // reading.
    EXPECT_EQ(json.value(QLatin1String("departureTime")).toString(), QStringLiteral("2024-05-01T14:30:00.000Z"));
    EXPECT_EQ(EditingFlightPlan::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object()), plan);

    // A local time is written without an offset and read back as the same local time.
    plan.departureTime = QDateTime(QDate(2024, 5, 1), QTime(8, 15), Qt::LocalTime);
    const QJsonObject local = plan.toJson();
    EXPECT_EQ(local.value(QLatin1String("departureTime")).toString(), QStringLiteral("2024-05-01T08:15:00.000"));
    EXPECT_EQ(EditingFlightPlan::fromJson(local).departureTime, plan.departureTime);
}

TEST(EditingFlightPlanTest, ReadingIsStrict)
{
    // Null counts as not set, even for the name and the waypoints, which are never written as null
    // themselves. Strictness applies to values of the wrong type.
    const EditingFlightPlan nulls = EditingFlightPlan::fromJson(
        parseJsonObject(R"({"name": null, "waypoints": null, "cruiseAltitude": null, "departureTime": null, "existingId": "p9"})"));
    EXPECT_EQ(nulls.name, QString());
    EXPECT_TRUE(nulls.waypoints.empty());
    EXPECT_FALSE(nulls.cruiseAltitude);
    EXPECT_FALSE(nulls.departureTime);
    EXPECT_EQ(nulls.existingId, QStringLiteral("p9"));
    EXPECT_EQ(EditingFlightPlan::fromJson(parseJsonObject(R"({"cruiseAltitude": 8500})")).cruiseAltitude, 8500);

    // Qt's JSON keeps no difference between 8500 and 8500.0; a fraction is what marks a real.
    for (const char* text : {R"({"cruiseAltitude": 8500.5})", R"({"cruiseAltitude": "8500"})", R"({"cruiseAltitude": 1e12})",
                             R"({"name": 5})", R"({"aircraftId": true})", R"({"waypoints": "KAPA KASE"})", R"({"waypoints": [null]})",
                             R"({"departureTime": 1714573800000})", R"({"departureTime": "next Tuesday"})"}) {
        // The altitude must be a whole number that fits an int, so 1e12 is refused although it has
        // no fraction. Values are not converted between types: the text "8500", the name 5 and an
        // epoch number as departure time all throw, though the saved plan accepts such forms.
        EXPECT_THROW(EditingFlightPlan::fromJson(parseJsonObject(text)), JsonFormatError) << text;
    }
}

TEST(EditingFlightPlanTest, CopyWithClearFlagsAndFromFlightPlan)
{
    EditingFlightPlan plan = editingRoute({10}, 8500);
    plan.aircraftId = QStringLiteral("ac1");
    plan.remarks = QStringLiteral("kept");
    plan.selectedProfileName = QStringLiteral("Economy");
    plan.departureTime = QDateTime::fromMSecsSinceEpoch(kFlightPlanNow, Qt::UTC);

    // An unset field in the changes means "keep", so it cannot also mean "remove". The clear flags
    // exist for that: here the aircraft and altitude go, and the other optional fields stay.
    EditingFlightPlan::Changes clear;
    clear.cruiseAltitude = 9500;
    clear.clearAircraftId = true;
    clear.clearCruiseAltitude = true;
    const EditingFlightPlan cleared = plan.copyWith(clear);
    EXPECT_FALSE(cleared.cruiseAltitude);  // the clear flag wins over the value beside it
    EXPECT_FALSE(cleared.aircraftId);
    EXPECT_EQ(cleared.selectedProfileName, plan.selectedProfileName);
    EXPECT_EQ(cleared.remarks, plan.remarks);
    EXPECT_EQ(cleared.departureTime, plan.departureTime);

    EditingFlightPlan::Changes rename;
    rename.name = QStringLiteral("X");
    rename.alternate = QStringLiteral("KEGE");
    // An empty list that is set differs from a list that is not set: the first removes the route,
    // the second would keep it.
    rename.waypoints = std::vector<Waypoint>{};
    const EditingFlightPlan renamed = plan.copyWith(rename);
    EXPECT_EQ(renamed.name, QStringLiteral("X"));
    EXPECT_EQ(renamed.alternate, QStringLiteral("KEGE"));
    EXPECT_TRUE(renamed.waypoints.empty());
    EXPECT_EQ(renamed.cruiseAltitude, 8500);

    // The saved id becomes existingId, which ties the edited plan to its saved one. A saved plan
    // carries no performance profile name, so that field starts unset.
    FlightPlan saved = FlightPlan::fromJson(parseJsonObject(R"({"_id": "b7", "name": "Trip", "departure": "KAPA", "destination": "KASE",
        "cruiseAltitude": 12500, "remarks": "r", "departureTime": 1000, "waypoints": [{"type": "airport", "identifier": "KAPA"}]})"), kFlightPlanNow);
    const EditingFlightPlan editing = EditingFlightPlan::fromFlightPlan(saved);
    EXPECT_EQ(editing.existingId, QStringLiteral("b7"));
    EXPECT_EQ(editing.waypoints, saved.waypoints);
    EXPECT_EQ(editing.departureTime, saved.departureTime);
    EXPECT_EQ(editing.cruiseAltitude, 12500);
    EXPECT_FALSE(editing.selectedProfileName);
}

TEST(EditingFlightPlanTest, RouteTexts)
{
    EditingFlightPlan plan;
    EXPECT_EQ(plan.shortRouteString(), QStringLiteral("New Flight Plan"));
    EXPECT_EQ(plan.routeString(), QStringLiteral(" "));
    plan.departure = QStringLiteral("KAPA");
    EXPECT_EQ(plan.shortRouteString(), QStringLiteral("KAPA → ---"));
    EXPECT_EQ(plan.routeString(), QStringLiteral("KAPA "));
    plan.destination = QStringLiteral("KASE");
    EXPECT_EQ(plan.shortRouteString(), QStringLiteral("KAPA → KASE"));
    const auto point = [](WaypointType type, const char* id, LatLng at) {
        Waypoint w;
        w.type = type;
        w.identifier = QString::fromLatin1(id);
        w.location = at;
        return w;
    };
    plan.waypoints = {point(WaypointType::airport, "KAPA", {39.57, -104.85}), point(WaypointType::coordinate, "39.40,-105.50", {39.4, -105.5}),
                      point(WaypointType::fix, "DBL", {39.44, -106.89})};
    // Departure and destination are printed around the waypoint identifiers without removing
    // repeats, hence KAPA twice. A coordinate waypoint appears as DCT instead of its latitude and
    // longitude.
    EXPECT_EQ(plan.routeString(), QStringLiteral("KAPA KAPA DCT DBL KASE"));
    // The route is already complete here; what blocks saving is the empty name.
    EXPECT_FALSE(plan.canSave());
    plan.name = QStringLiteral("Aspen");
    EXPECT_TRUE(plan.canSave());
    EXPECT_TRUE(plan.hasValidRoute());
    plan.departure.clear();
    EXPECT_EQ(plan.shortRouteString(), QStringLiteral("--- → KASE"));
}

TEST(EditingFlightPlanTest, StillAirTimeEnroute)
{
    const EditingFlightPlan route = editingRoute({50, 70});
    EXPECT_NEAR(route.calculateTotalDistanceNm(), 120.0, 1e-3);
    // 120 NM at 100 kt is 1.2 h, or 72 minutes. A speed that is zero, negative or not a number
    // gives 0 minutes, because dividing by it would give no usable time.
    EXPECT_EQ(route.calculateEte(100), 72min);
    EXPECT_EQ(route.calculateEte(0), 0min);
    EXPECT_EQ(route.calculateEte(-80), 0min);
    EXPECT_EQ(route.calculateEte(std::nan("")), 0min);
    EXPECT_EQ(editingRoute({1}).calculateEte(100), 1min);  // 0.6 rounds up
    EXPECT_EQ(editingRoute({}).calculateEte(100), 0min);
    EXPECT_EQ(EditingFlightPlan().calculateTotalDistanceNm(), 0.0);
    // Two identical waypoints make a leg of 0 NM.
    EXPECT_EQ(editingRoute({0, 0}).calculateTotalDistanceNm(), 0.0);
    EXPECT_EQ(editingRoute({0, 0}).calculateEte(100), 0min);
}

TEST(EditingFlightPlanTest, TimeEnrouteWithWind)
{
    // Every leg flies 090.
    const WindsAloftForecast tailwind = flightPlanForecastWith({{6000, 270, 20, -5}, {9000, 270, 20, -11}});
    EXPECT_EQ(editingRoute({50, 50}, 8000).calculateEteWithWind(tailwind, 100), 50min);  // 120 kt, 25 min a leg
    // A wind that stops the aircraft on a leg.
    const WindsAloftForecast stopping = flightPlanForecastWith({{6000, 90, 100, -5}});
    // 100 kt of headwind against 100 kt of airspeed leaves a ground speed of 0. The answer is then
    // one fixed value for the whole route, not a sum over the legs: two stopped legs still give
    // 999 h.
    EXPECT_EQ(editingRoute({50, 50}, 6000).calculateEteWithWind(stopping, 100), std::chrono::minutes(999h));
    EXPECT_EQ(EditingFlightPlan::noProgressEte, 999h);

    // Still air: no cruise altitude, a light and variable wind, or a wind whose direction is not
    // known (never taken as a wind from the north).
    const struct {
        WindsAloftForecast forecast;
        std::optional<int> altitude;
    } stillAir[] = {
        {tailwind, std::nullopt},
        {flightPlanForecastWith({{6000, std::nullopt, 4, std::nullopt}}), 6000},
        {flightPlanForecastWith({{6000, std::nullopt, 40, std::nullopt}}), 6000},
        {flightPlanForecastWith({}), 6000},
    };
    for (const auto& c : stillAir) {
        const EditingFlightPlan route = editingRoute({50, 70}, c.altitude);
        EXPECT_EQ(route.calculateEteWithWind(c.forecast, 100), 72min);
    }
    // Without airspeed the result is 0 as in still air, not the no-progress value, even though a
    // wind is present.
    EXPECT_EQ(editingRoute({50}, 8000).calculateEteWithWind(tailwind, 0), 0min);
    EXPECT_EQ(editingRoute({}, 8000).calculateEteWithWind(tailwind, 100), 0min);
}

TEST(EditingFlightPlanTest, StatsFuelReserveArrivalAndProfile)
{
    EditingFlightPlan plan = editingRoute({75, 75}, 6500);
    plan.departureTime = QDateTime(QDate(2024, 5, 1), QTime(13, 0), Qt::UTC);
    const Aircraft aircraft = cruiser(100, 10);

    // 150 NM at 100 kt is 90 minutes, burning 1.5 h × 10 gph = 15 gal. The reserve is 45 minutes
    // at the same burn, 7.5 gal, which makes 22.5, and 13:00 plus 90 minutes arrives at 14:30.
    const FlightStats stats = plan.calculateStats(&aircraft, nullptr);
    EXPECT_EQ(stats.ete, 90min);
    EXPECT_DOUBLE_EQ(stats.fuelGal, 15.0);
    EXPECT_DOUBLE_EQ(stats.fuelWithReserveGal, 22.5);
    EXPECT_EQ(stats.eta, QDateTime(QDate(2024, 5, 1), QTime(14, 30), Qt::UTC));
    EXPECT_FALSE(stats.windsApplied);
    ASSERT_TRUE(stats.profile);
    EXPECT_NEAR(stats.profile->cruiseDistanceNm, 150.0, 1e-3);

    // The selected profile's speed and burn are used.
    Aircraft withProfiles = aircraft;
    withProfiles.performanceProfiles = {{QStringLiteral("Fast"), 150, 14, false}};
    plan.selectedProfileName = QStringLiteral("Fast");
    const FlightStats fast = plan.calculateStats(&withProfiles, nullptr);
    EXPECT_EQ(fast.ete, 60min);
    EXPECT_DOUBLE_EQ(fast.fuelGal, 14.0);
    // A name that matches no profile falls back to the aircraft's own 100 kt, so the time returns
    // to 90 minutes.
    plan.selectedProfileName = QStringLiteral("fast");  // names match exactly
    EXPECT_EQ(plan.calculateStats(&withProfiles, nullptr).ete, 90min);

    // Winds are reported as applied only where a wind went into the time: a level without a
    // direction leaves the figures in still air.
    struct WindCase {
        const char* name;
        WindsAloftForecast forecast;
        bool applied;
    };
    const std::vector<WindCase> winds = {
        {"light and variable", flightPlanForecastWith({{6000, std::nullopt, 3, std::nullopt}}), false},
        {"no direction, strong", flightPlanForecastWith({{6000, std::nullopt, 25, std::nullopt}}), false},
        {"a direction", flightPlanForecastWith({{6000, 270, 25, std::nullopt}}), true},
    };
    for (const WindCase& c : winds) {
        SCOPED_TRACE(c.name);
        const FlightStats withWind = plan.calculateStats(&aircraft, &c.forecast);
        EXPECT_EQ(withWind.windsApplied, c.applied);
        if (!c.applied) {
            EXPECT_EQ(withWind.ete, stats.ete); // still air
        }
    }
    // A wind is looked up at the cruise altitude, so without one even the forecast that was
    // applied above has no effect.
    plan.cruiseAltitude.reset();
    EXPECT_FALSE(plan.calculateStats(&aircraft, &winds[2].forecast).windsApplied);
}

TEST(EditingFlightPlanTest, StatsWithoutAircraftOrRouteStayDefined)
{
    const EditingFlightPlan plan = editingRoute({40}, 6500);
    // Distance needs only the route, so it is still given. Time, fuel, arrival and profile need an
    // aircraft and stay at zero or unset.
    const FlightStats noAircraft = plan.calculateStats(nullptr, nullptr);
    EXPECT_NEAR(noAircraft.totalDistanceNm, 40.0, 1e-3);
    EXPECT_EQ(noAircraft.ete, 0min);
    EXPECT_FALSE(noAircraft.eta);
    EXPECT_EQ(noAircraft.fuelGal, 0.0);
    EXPECT_EQ(noAircraft.fuelWithReserveGal, 0.0);
    EXPECT_FALSE(noAircraft.profile);

    const Aircraft parked = cruiser(0, 9);
    const FlightStats noSpeed = EditingFlightPlan().calculateStats(&parked, nullptr);
    EXPECT_EQ(noSpeed.ete, 0min);
    EXPECT_EQ(noSpeed.fuelGal, 0.0);
    // The reserve depends on the burn alone: 0.75 h × 9 gph = 6.75 gal is added even when the trip
    // itself takes no time or fuel.
    EXPECT_DOUBLE_EQ(noSpeed.fuelWithReserveGal, 6.75);
    EXPECT_FALSE(noSpeed.profile);  // no distance, no profile

    // A speed that is not a number and an infinite burn must not spread into the fuel figures,
    // where they would reach sums and displayed texts.
    const Aircraft broken = cruiser(std::nan(""), std::numeric_limits<double>::infinity());
    const FlightStats nonFinite = plan.calculateStats(&broken, nullptr);
    EXPECT_TRUE(std::isfinite(nonFinite.fuelGal));
    EXPECT_TRUE(std::isfinite(nonFinite.fuelWithReserveGal));
}

} // namespace qm
