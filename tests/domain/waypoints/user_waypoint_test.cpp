/*
 * Checks the name rule, JSON form and copying of a waypoint kept by the user. The id and the
 * update time are handed to fromJson() beside the JSON, so read() supplies fixed ones and whole
 * objects can be compared. Incomplete or invalid records give nullopt, while a coordinate of the
 * wrong JSON type throws.
 */
#include "domain/waypoints/user_waypoint.h"
#include "domain/common/lenient_json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace qm;

namespace {

const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

std::optional<UserWaypoint> read(const char* text, const QString& id = QStringLiteral("local_1"))
{
    // Text that does not parse becomes an empty object here, so a typo in a literal is not
    // reported as a parse error.
    return UserWaypoint::fromJson(QJsonDocument::fromJson(text).object(), id, stamp);
}

} // namespace

TEST(UserWaypointTest, NameRule)
{
    EXPECT_TRUE(UserWaypoint::isValidName(" ab12 "));
    EXPECT_EQ(UserWaypoint::normalizeName(" ab12 "), "AB12");
    // Outer spaces are forgiven but inner ones are not, and letters outside ASCII are refused.
    for (const char* bad : {"A", "ABCDEFGHI", "AB-1", "AB 1", "", "ÄB"}) {
        EXPECT_FALSE(UserWaypoint::isValidName(QString::fromUtf8(bad))) << bad;
    }
}

TEST(UserWaypointTest, JsonReadAndWrite)
{
    const auto waypoint = read(R"({"name":" camp1 ","lat":39.5,"lng":-105,"note":"Ranch strip"})");
    ASSERT_TRUE(waypoint);
    EXPECT_EQ(*waypoint, (UserWaypoint{QStringLiteral("local_1"), QStringLiteral("CAMP1"), 39.5, -105.0,
                                       QStringLiteral("Ranch strip"), stamp}));
    EXPECT_EQ(waypoint->location(), (LatLng{39.5, -105.0}));

    const QJsonObject written = waypoint->toJson();
    // QJsonObject returns its keys sorted, so this order says nothing about how they were
    // inserted.
    EXPECT_EQ(written.keys(), (QStringList{"id", "lat", "lng", "name", "note"}));
    // The update time is not written, so the same stamp must be passed again for the two to be
    // equal.
    EXPECT_EQ(UserWaypoint::fromJson(written, waypoint->id, stamp), waypoint);
    EXPECT_FALSE(waypoint->copyWith(QStringLiteral("CAMP2")).toJson().contains("updatedAt"));

    EXPECT_EQ(read(R"({"name":"AB","lat":1})"), std::nullopt);
    EXPECT_EQ(read(R"({"name":"A","lat":1,"lng":2})"), std::nullopt);
    // An empty id is refused even though the record itself is complete.
    EXPECT_EQ(read(R"({"name":"AB","lat":1,"lng":2})", QString()), std::nullopt);
    EXPECT_FALSE(read(R"({"name":"AB","lat":1,"lng":2})")->note.has_value());
    EXPECT_THROW(read(R"({"name":"AB","lat":"39.5","lng":2})"), JsonFormatError);
}

TEST(UserWaypointTest, CopyWithKeepsWhatIsNotGiven)
{
    const UserWaypoint original{QStringLiteral("w1"), QStringLiteral("AB"), 1.0, 2.0, QStringLiteral("n"), stamp};
    const UserWaypoint renamed = original.copyWith(QStringLiteral("CD"));
    EXPECT_EQ(renamed.name, "CD");
    EXPECT_EQ(renamed.note, QStringLiteral("n"));
    EXPECT_EQ(renamed.updatedAt, stamp);
    // Arguments go by position, name, note, then time, so a new time requires the name and note to
    // be given as well.
    const UserWaypoint later = original.copyWith(QStringLiteral("AB"), QStringLiteral("m"), stamp.addSecs(60));
    EXPECT_EQ(later.note, QStringLiteral("m"));
    EXPECT_EQ(later.updatedAt, stamp.addSecs(60));
    EXPECT_EQ(later.location(), original.location());
}
