/*
 * Covers waypoints from their stored JSON form to the search hits that produce them, along with
 * the role read from a description code. Waypoint::toJson and Waypoint::fromJson have to undo each
 * other, yet reading also accepts loosely typed values and throws only for a position it cannot
 * read. Search hits carry an airport, navaid or fix record, or none, and toWaypoint reduces them
 * to a type, an identifier and a location.
 */
#include "domain/aviation/waypoint.h"
#include "domain/aviation/waypoint_role.h"
#include "domain/aviation/waypoint_search_result.h"
#include "domain/common/lenient_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {

namespace {

// Text that is not a JSON object comes back as an empty object, not as an error. A typing mistake
// in a test literal therefore shows up as default values in the waypoint.
QJsonObject waypointParse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(WaypointTest, JsonRoundTripKeepsEveryField)
{
    // All optional fields are set, so a field forgotten in either direction breaks the equality
    // below. The latitude has twelve decimals to show that writing does not shorten it.
    const Waypoint full{
        .type = WaypointType::fix,
        .identifier = QStringLiteral("CEDES"),
        .location = {37.512345678901, -122.2},
        .altitude = 6500,
        .procedureId = QStringLiteral("I28R"),
        .altitudeRestriction = 4000,
        .altitudeDesc = QStringLiteral("A"),
        .speedRestriction = 210,
    };
    const QJsonObject json = full.toJson();
    // Eight fields make nine keys because the location is written as separate lat and lon.
    EXPECT_EQ(json.keys().size(), 9);
    EXPECT_EQ(Waypoint::fromJson(json), full);
    // Through text too, as the backend and the cache store it.
    EXPECT_EQ(Waypoint::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object()), full);
}

TEST(WaypointTest, BareWaypointWritesFourKeysAndNoNulls)
{
    // Unset optional fields must leave no key behind, not even a null one.
    const Waypoint bare{.type = WaypointType::airport, .identifier = QStringLiteral("KAPA"), .location = {39.57, -104.85}};
    const QJsonObject json = bare.toJson();
    QStringList keys = json.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("identifier"), QStringLiteral("lat"), QStringLiteral("lon"), QStringLiteral("type")}));
    EXPECT_EQ(json.value(QLatin1String("type")).toString(), QStringLiteral("airport"));
    EXPECT_EQ(json.value(QLatin1String("lon")).toDouble(), -104.85);
    EXPECT_EQ(Waypoint::fromJson(json), bare);
}

TEST(WaypointTest, ReadingIsLenientKeyByKey)
{
    const Waypoint noType = Waypoint::fromJson(waypointParse(R"({"identifier": "X", "lat": 1, "lon": 2})"));
    EXPECT_EQ(noType.type, WaypointType::coordinate);
    // The type name is matched without regard to case, and a name that is not a waypoint type
    // falls back to coordinate, as a missing one does.
    EXPECT_EQ(Waypoint::fromJson(waypointParse(R"({"type": "AIRPORT"})")).type, WaypointType::airport);
    EXPECT_EQ(Waypoint::fromJson(waypointParse(R"({"type": "vortac"})")).type, WaypointType::coordinate);

    // Numbers may arrive as text and text as numbers. A fractional restriction is cut, not
    // rounded: 4500.9 gives 4500. Unreadable optional values are dropped without failing the read.
    const Waypoint texts = Waypoint::fromJson(waypointParse(R"({"lat": "39.5", "identifier": 42, "altitude": "4500",
        "altitudeRestriction": 4500.9, "speedRestriction": "2,000", "procedureId": 7})"));
    EXPECT_EQ(texts.location, (LatLng{39.5, 0.0})) << "an absent lon reads as 0";
    EXPECT_EQ(texts.identifier, QStringLiteral("42"));
    EXPECT_EQ(texts.altitude, 4500);
    EXPECT_EQ(texts.altitudeRestriction, 4500);
    EXPECT_EQ(texts.speedRestriction, std::nullopt) << "a thousands separator is no number";
    EXPECT_EQ(texts.procedureId, QStringLiteral("7"));
    EXPECT_EQ(Waypoint::fromJson(QJsonObject()), Waypoint{});

    // A position that cannot be read fails the whole read: a route must never gain a point at
    // a made-up place.
    EXPECT_THROW(Waypoint::fromJson(waypointParse(R"({"type": "fix", "lat": "north", "lon": 2})")), JsonFormatError);
    // An empty lon is not the same as an absent one: absent reads as 0, but a value that is
    // present and cannot be read throws.
    EXPECT_THROW(Waypoint::fromJson(waypointParse(R"({"lat": 1, "lon": ""})")), JsonFormatError);
}

TEST(WaypointTest, DisplayNameAndCopy)
{
    // The identifier and the expected display text differ in their decimals, so the check shows
    // that a coordinate is reformatted to two places.
    Waypoint point{.type = WaypointType::coordinate, .identifier = QStringLiteral("40.0,-105.1234"), .location = {40.0, -105.1234}};
    EXPECT_EQ(point.displayName(), QStringLiteral("40.00, -105.12"));
    // With the type changed and nothing else, the identifier is shown exactly as stored.
    point.type = WaypointType::airport;
    EXPECT_EQ(point.displayName(), QStringLiteral("40.0,-105.1234"));

    const Waypoint withAltitude = point.copyWith(5500);
    EXPECT_EQ(withAltitude.altitude, 5500);
    // Passing nullopt means "leave as it is", so copyWith cannot be used to clear an altitude.
    EXPECT_EQ(withAltitude.copyWith(std::nullopt).altitude, 5500) << "an absent argument keeps the altitude";
    EXPECT_EQ(withAltitude.identifier, point.identifier);

    EXPECT_EQ(enumLabel(WaypointType::navaid), QStringLiteral("Navaid"));
    EXPECT_EQ(enumToString(WaypointType::fix), QStringLiteral("WaypointType.fix"));
}

TEST(WaypointRoleTest, RoleFromTheWaypointDescriptionCode)
{
    // The position of a letter decides, not just the letter: A in the third place gives iaf, in
    // the fourth faf; B in the third gives ifFix, in the fourth iaf, and in the second nothing.
    // The blanks in these codes therefore carry meaning and must not be trimmed or collapsed.
    // Lower-case letters are not recognised.
    const struct {
        std::optional<QString> code;
        WaypointRole expected;
    } cases[] = {
        {std::nullopt, WaypointRole::normal},
        {QString(), WaypointRole::normal},
        {QStringLiteral("M"), WaypointRole::map},
        {QStringLiteral("EE B"), WaypointRole::iaf},
        {QStringLiteral("E F"), WaypointRole::faf},
        {QStringLiteral("E  A"), WaypointRole::faf},
        {QStringLiteral("E A"), WaypointRole::iaf},
        {QStringLiteral("EB"), WaypointRole::normal},
        {QStringLiteral("E  E"), WaypointRole::map},
        {QStringLiteral("E  D"), WaypointRole::stepDown},
        {QStringLiteral("E BX"), WaypointRole::ifFix},
        {QStringLiteral("E C"), WaypointRole::faf},
        {QStringLiteral("E  "), WaypointRole::normal},
        {QStringLiteral("e f"), WaypointRole::normal},
    };
    for (const auto& c : cases) {
        // The bars make leading and trailing blanks of the code visible in a failure message.
        EXPECT_EQ(waypointRoleFromWaypointDesc(c.code), c.expected) << "|" << c.code.value_or(QStringLiteral("null")).toStdString() << "|";
    }
    EXPECT_EQ(code(WaypointRole::stepDown), QStringLiteral("SD"));
    EXPECT_EQ(code(WaypointRole::normal), QString());
    EXPECT_EQ(enumLabel(WaypointRole::normal), QStringLiteral("Waypoint"));
    EXPECT_EQ(enumToString(WaypointRole::faf), QStringLiteral("WaypointRole.faf"));
}

TEST(WaypointSearchResultTest, HitsBecomeWaypointsWithSubtitles)
{
    // The record's id is APA while the hit is made with KAPA, which shows that toWaypoint uses the
    // identifier handed in and not the record's own.
    Airport airport;
    airport.id = QStringLiteral("APA");
    airport.city = QStringLiteral("Denver");
    airport.state = QStringLiteral("CO");
    airport.location = {39.57, -104.85};
    const auto airportHit = WaypointSearchResult::forAirport(QStringLiteral("KAPA"), QStringLiteral("Centennial"), airport, 4.2);
    EXPECT_EQ(airportHit.subtitle(), QStringLiteral("Denver, CO"));
    EXPECT_EQ(airportHit.location(), airport.location);
    // A hit exposes only the record of its own kind; asking for another kind gives a null pointer,
    // which callers must check.
    ASSERT_NE(airportHit.airport(), nullptr);
    EXPECT_EQ(airportHit.navaid(), nullptr);
    EXPECT_EQ(airportHit.toWaypoint(), (Waypoint{.type = WaypointType::airport, .identifier = QStringLiteral("KAPA"), .location = {39.57, -104.85}}));

    Navaid navaid;
    navaid.type = NavaidType::vortac;
    // The frequency is padded to two decimals in the subtitle, 116.8 becoming 116.80; once it is
    // reset, the type name stands alone.
    navaid.frequency = 116.8;
    EXPECT_EQ(WaypointSearchResult::forNavaid(QStringLiteral("DEN"), QStringLiteral("Denver"), navaid).subtitle(), QStringLiteral("VORTAC 116.80"));
    navaid.type = NavaidType::vorDme;
    navaid.frequency.reset();
    EXPECT_EQ(WaypointSearchResult::forNavaid(QStringLiteral("X"), QString(), navaid).subtitle(), QStringLiteral("VORDME"));

    Fix fix;
    fix.category = FixCategory::rnav;
    EXPECT_EQ(WaypointSearchResult::forFix(QStringLiteral("CEDES"), QStringLiteral("CEDES"), fix).subtitle(), QStringLiteral("RNAV"));

    const auto user = WaypointSearchResult::withoutRecord(QStringLiteral("HOME"), QStringLiteral("Your waypoint"), {40, -105},
                                                          WaypointSearchResultType::user);
    // Waypoints have no type for user points, so a user hit turns into a fix and its origin is
    // lost in the conversion.
    EXPECT_EQ(user.toWaypoint().type, WaypointType::fix);
    EXPECT_EQ(user.subtitle(), QStringLiteral("Your waypoint"));
    EXPECT_EQ(user.distanceNm(), std::nullopt);

    // Without a record there is nothing to describe, so the subtitle falls back to the name of the
    // kind while the waypoint type still follows it.
    const struct {
        WaypointSearchResultType type;
        const char* subtitle;
        WaypointType waypointType;
    } bare[] = {
        {WaypointSearchResultType::airport, "Airport", WaypointType::airport},
        {WaypointSearchResultType::navaid, "Navaid", WaypointType::navaid},
        {WaypointSearchResultType::fix, "Fix", WaypointType::fix},
        {WaypointSearchResultType::coordinate, "Coordinate", WaypointType::coordinate},
    };
    for (const auto& c : bare) {
        const auto hit = WaypointSearchResult::withoutRecord(QStringLiteral("X"), QString(), {}, c.type);
        EXPECT_EQ(hit.subtitle(), QString::fromLatin1(c.subtitle));
        EXPECT_EQ(hit.toWaypoint().type, c.waypointType);
    }
}

} // namespace qm
