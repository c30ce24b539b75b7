/*
 * Checks how a flight service answer in JSON turns into a list of suggested routes, and which text
 * a suggestion displays. The recommended route comes first, followed by the usable recent ATC
 * routes in their original order, each carrying the origin and destination passed in.
 */
#include "domain/procedures/suggested_route.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {

namespace {

// Malformed JSON yields an empty object rather than an error, so a typo in a literal shows up as
// missing routes.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(SuggestedRouteTest, FlightServiceAnswerBecomesSuggestions)
{
    // Of the six ATC entries, the bare string, the numeric route and the blank route are dropped.
    // The remaining three plus the recommendation make four.
    const QJsonObject answer = parse(R"({
        "recommendedRoute": "  KAPA DBL J80 KSLC ",
        "atcRecentIFRRoutes": [
            {"route": " DBL J80 ", "minimumFiledAltitude": 50, "maximumFiledAltitude": 90, "count": 1},
            "not an object",
            {"route": 17},
            {"route": "   "},
            {"route": "HBU J28", "minimumFiledAltitude": 120, "maximumFiledAltitude": 120, "count": 3},
            {"route": "EKR", "minimumFiledAltitude": 50, "count": "2"}
        ]
    })");
    const QList<SuggestedRoute> routes = fssSuggestedRoutes(answer, QStringLiteral("KAPA"), QStringLiteral("KSLC"));
    // Must be an ASSERT, since the lines below index up to routes[3].
    ASSERT_EQ(routes.size(), 4);

    EXPECT_EQ(routes[0].type, QStringLiteral("REC"));
    EXPECT_EQ(routes[0].route, QStringLiteral("KAPA DBL J80 KSLC"));
    EXPECT_EQ(routes[0].aircraft, QStringLiteral("System recommended · low altitude"));
    EXPECT_EQ(routes[0].altitude, std::nullopt);
    EXPECT_EQ(routes[0].source, SuggestedRouteSource::flightService);
    EXPECT_EQ(routes[0].origin, QStringLiteral("KAPA"));
    EXPECT_EQ(routes[0].destination, QStringLiteral("KSLC"));

    EXPECT_EQ(routes[1].type, QStringLiteral("ATC"));
    EXPECT_EQ(routes[1].route, QStringLiteral("DBL J80"));
    // Altitudes are padded to three digits, so 50 and 90 become "050-090"; equal bounds, as in the
    // next entry, collapse to a single "120".
    EXPECT_EQ(routes[1].altitude, QStringLiteral("050-090"));
    EXPECT_EQ(routes[1].aircraft, QStringLiteral("1 recent ATC assignment"));

    EXPECT_EQ(routes[2].altitude, QStringLiteral("120"));
    EXPECT_EQ(routes[2].aircraft, QStringLiteral("3 recent ATC assignments"));

    EXPECT_EQ(routes[3].altitude, std::nullopt) << "one filed altitude alone gives no band";
    EXPECT_EQ(routes[3].aircraft, std::nullopt) << "a count that is not an integer gives no note";
}

TEST(SuggestedRouteTest, BlankOrMissingPartsGiveNothing)
{
    // An object where the array belongs counts as no routes.
    EXPECT_TRUE(fssSuggestedRoutes(parse(R"({"recommendedRoute": "  ", "atcRecentIFRRoutes": {}})"), {}, {}).isEmpty());
    EXPECT_TRUE(fssSuggestedRoutes(QJsonObject(), {}, {}).isEmpty());

    // One object is filled step by step: the designator shows only while the route is empty.
    SuggestedRoute route;
    EXPECT_EQ(route.display(), QString());
    route.designator = QStringLiteral("PREF 12");
    EXPECT_EQ(route.display(), QStringLiteral("PREF 12"));
    route.route = QStringLiteral("DBL J80");
    EXPECT_EQ(route.display(), QStringLiteral("DBL J80"));
    EXPECT_EQ(enumLabel(SuggestedRouteSource::cdr), QStringLiteral("Coded departure"));
}

} // namespace qm
