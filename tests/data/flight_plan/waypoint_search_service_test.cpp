/*
 * Runs WaypointSearchService against the real SQLite tables of the fixture, through identifier
 * lookup, ranked text search and the nearby list, and checks its static coordinate parser without
 * a database. A database test first adds user waypoints or drops a table, takes a service from the
 * fixture and drives each returned task to its end with run(). The expected orders and distances
 * come from the rows in the fixture's schema, so a row added or moved there can change the answers
 * here.
 */
#include "data/flight_plan/waypoint_search_service.h"

#include "data/flight_plan/waypoint_search_fixture.h"
#include "domain/common/geodesy.h"
#include "support/log_capture.h"

#include <algorithm>

namespace qm {
namespace {

// Keeps the order and any duplicates of the results, so comparing one list checks membership,
// ranking and repeats together.
QStringList identifiersOf(const QList<WaypointSearchResult>& results)
{
    QStringList ids;
    for (const WaypointSearchResult& r : results) {
        ids.append(r.identifier());
    }
    return ids;
}

TEST(WaypointCoordinateParseTest, ReadsTheTwoFormsAndNothingElse)
{
    struct Case {
        const char* text;
        std::optional<LatLng> expected;
    };
    // An expected value of nullopt marks text that must be refused.
    const Case cases[] = {
        {"n37.30w122.15", LatLng{37.5, -122.25}},
        {"S33W151", LatLng{-33, -151}},
        {"N37W122", LatLng{37, -122}},
        {"N37.5W122", LatLng{37 + 5.0 / 60, -122}},
        {"N0045W00120", LatLng{45, -120}},
        {"S90E180", LatLng{-90, 180}},
        {"37.5/-122.3", LatLng{37.5, -122.3}},
        {"37.5,-122.3", LatLng{37.5, -122.3}},
        {"-90/180", LatLng{-90, 180}},
        // A packed degrees-and-minutes run reads as degrees: out of range.
        {"N3730W12215", std::nullopt},
        {"37.5, -122.3", std::nullopt},
        {"95/10", std::nullopt},
        {"10/181", std::nullopt},
        // Minutes of 60 or more are no coordinate (37.75 would read 38.25 degrees).
        {"N37.75W122", std::nullopt},
        {"N37W122.60", std::nullopt},
        {"N37.30", std::nullopt},
        {"KSFO", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<LatLng> parsed = WaypointSearchService::parseCoordinate(QString::fromLatin1(c.text));
        // Presence is compared first and stops the test on a mismatch, so the block below can read
        // c.expected whenever parsed holds a value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            // Minutes divided by 60 are rarely exact in binary, so the comparison leaves room for
            // rounding.
            EXPECT_NEAR(parsed->latitude, c.expected->latitude, 1e-12) << c.text;
            EXPECT_NEAR(parsed->longitude, c.expected->longitude, 1e-12) << c.text;
        }
    }
}

class WaypointSearchServiceTest : public test::WaypointSearchFixture {};

TEST_F(WaypointSearchServiceTest, ResolvesInOrderCoordinateUserAirportNavaidFix)
{
    // This identifier equals the ICAO identifier of an airport in the schema, which sets up the
    // shadowing checked by the first row of the table. The note is what comes back as the name of
    // the result.
    addUserWaypoint(QStringLiteral("KSFO"), QStringLiteral("Ramp"), 37.0, -122.0);
    auto search = service();

    // The spaces around the text and its lower-case letters are part of the test: the result
    // carries the trimmed, upper-cased text as both identifier and name.
    const auto coordinate = run(search->resolveIdentifier(QStringLiteral(" n37.30w122.15 ")));
    ASSERT_TRUE(coordinate);
    EXPECT_EQ(coordinate->type(), WaypointSearchResultType::coordinate);
    EXPECT_EQ(coordinate->identifier(), QStringLiteral("N37.30W122.15"));
    EXPECT_EQ(coordinate->name(), QStringLiteral("N37.30W122.15"));
    EXPECT_NEAR(coordinate->location().latitude, 37.5, 1e-12);
    EXPECT_NEAR(coordinate->location().longitude, -122.25, 1e-12);

    struct Case {
        const char* text;
        WaypointSearchResultType type;
        const char* identifier;
        const char* name;
    };
    // A null identifier marks text that must resolve to nothing; the type in such a row only fills
    // the field and is not compared.
    const Case cases[] = {
        {"ksfo", WaypointSearchResultType::user, "KSFO", "Ramp"},           // the pilot's waypoint shadows the airport
        {"SFO", WaypointSearchResultType::airport, "KSFO", "San Francisco Intl"}, // the airport shadows the VOR
        {"O27", WaypointSearchResultType::airport, "O27", "Oakdale"},       // no ICAO identifier: its own
        {"SAU", WaypointSearchResultType::navaid, "SAU", "Sausalito"},      // the navaid shadows the fix
        {"boaks", WaypointSearchResultType::fix, "BOAKS", "BOAKS"},         // a fix without a name is named after itself
        // Minutes past 59 are not a position: the text goes on to the records and names nothing.
        {"N37.75W122", WaypointSearchResultType::coordinate, nullptr, nullptr},
        {"XYZZY", WaypointSearchResultType::coordinate, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto hit = run(search->resolveIdentifier(QString::fromLatin1(c.text)));
        if (!c.identifier) {
            EXPECT_FALSE(hit) << c.text;
            continue;
        }
        ASSERT_TRUE(hit) << c.text;
        EXPECT_EQ(hit->type(), c.type) << c.text;
        EXPECT_EQ(hit->identifier(), QString::fromLatin1(c.identifier)) << c.text;
        EXPECT_EQ(hit->name(), QString::fromLatin1(c.name)) << c.text;
        // resolveIdentifier is given no position to measure from, so its hits carry no distance.
        EXPECT_FALSE(hit->distanceNm()) << c.text;
    }
    EXPECT_FALSE(run(search->resolveIdentifier(QString())));
}

TEST_F(WaypointSearchServiceTest, RanksExactThenPrefixThenTheRestNearestFirstOrByIdentifier)
{
    // HOME can match "oak" only through its note. CAMP stands at the same place without a note and
    // must stay out of both lists.
    addUserWaypoint(QStringLiteral("HOME"), QStringLiteral("Oak grove strip"), 37.90, -122.60);
    addUserWaypoint(QStringLiteral("CAMP"), std::nullopt, 37.90, -122.60);
    auto search = service();

    // The Oakland airport also has the id OAK, but it is shown as KOAK and ranks by that, so it
    // comes among the rest while the navaid alone is the exact match.
    const QList<WaypointSearchResult> near = run(search->searchWaypoints(QStringLiteral(" oak "), kNearSfo));
    // Exact OAK; prefixes OAKLE (about 5 NM) before OAKEY (about 95 NM); then BOAKS (2 NM), KOAK
    // (9), HOME (by its note, 19) and Oakdale (by name and city, 75).
    EXPECT_EQ(identifiersOf(near), (QStringList{"OAK", "OAKLE", "OAKEY", "BOAKS", "KOAK", "HOME", "O27"}));
    for (const WaypointSearchResult& r : near) {
        ASSERT_TRUE(r.distanceNm()) << r.identifier().toStdString();
        EXPECT_DOUBLE_EQ(*r.distanceNm(), Geodesy::distanceNm(kNearSfo, r.location()));
    }
    EXPECT_EQ(near[0].type(), WaypointSearchResultType::navaid);
    EXPECT_EQ(near[5].name(), QStringLiteral("Oak grove strip"));

    // Without a position the three ranks stay the same, but inside each one the identifier
    // decides: OAKEY now precedes OAKLE, and HOME precedes KOAK although it is farther from San
    // Francisco.
    const QList<WaypointSearchResult> anywhere = run(search->searchWaypoints(QStringLiteral("OAK")));
    EXPECT_EQ(identifiersOf(anywhere), (QStringList{"OAK", "OAKEY", "OAKLE", "BOAKS", "HOME", "KOAK", "O27"}));
    EXPECT_TRUE(std::none_of(anywhere.begin(), anywhere.end(), [](const auto& r) { return r.distanceNm().has_value(); }));

    // Text searches do not read coordinates.
    EXPECT_TRUE(run(search->searchWaypoints(QStringLiteral("N37.30W122.15"))).isEmpty());
}

TEST_F(WaypointSearchServiceTest, CutsAtFiftyAndSearchesABlankQueryAsTheEmptyText)
{
    addUserWaypoint(QStringLiteral("CAMP"), std::nullopt, 1, 1);
    auto search = service();
    // Sixty fixes match by prefix and no position is given, so they come in identifier order.
    // Their numbers are padded to three digits, which makes text order equal number order and puts
    // the cut after ZZ050.
    const QList<WaypointSearchResult> many = run(search->searchWaypoints(QStringLiteral("ZZ")));
    ASSERT_EQ(many.size(), WaypointSearchService::kMaxSearchResults);
    EXPECT_EQ(many.first().identifier(), QStringLiteral("ZZ001"));
    EXPECT_EQ(many.last().identifier(), QStringLiteral("ZZ050"));

    // The capture begins before both queries, and the order of the checks matters: an empty query
    // returns without logging, while the blank one below is trimmed and does log its search.
    test::LogCapture log;
    EXPECT_TRUE(run(search->searchWaypoints(QString())).isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("Searching for")));

    const QList<WaypointSearchResult> blank = run(search->searchWaypoints(QStringLiteral("   ")));
    EXPECT_TRUE(log.contains(QStringLiteral("WaypointSearchService: Searching for \"\"")));
    EXPECT_EQ(blank.size(), WaypointSearchService::kMaxSearchResults);
    // Everything matches the empty text; nothing is exact, so identifiers decide.
    QStringList sorted = identifiersOf(blank);
    // CAMP sorts 18th among all the records, after A01 to A15, ARCHI and BOAKS, so the cut at
    // fifty leaves it in.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(identifiersOf(blank), sorted);
    EXPECT_TRUE(identifiersOf(blank).contains(QStringLiteral("CAMP")));
}

TEST_F(WaypointSearchServiceTest, NearbyKeepsTheNearestWithinTwentyFiveMiles)
{
    auto search = service();
    const QList<WaypointSearchResult> nearby = run(search->getWaypointsNearby(kCrowdedCentre, 15));
    ASSERT_EQ(nearby.size(), 15);
    // The 15 nearest of the 45 candidates, nearest first.
    std::vector<double> all;
    // Repeats the offsets of the fixture's SQL, so the two must change together. The steps are
    // about 1.20, 1.26 and 1.32 NM, which makes the kinds take turns: the fifteen nearest are the
    // first five of each, and all three kinds must appear.
    for (int i = 1; i <= 15; ++i) {
        all.push_back(Geodesy::distanceNm(kCrowdedCentre, {45 + i * 0.020, -100}));
        all.push_back(Geodesy::distanceNm(kCrowdedCentre, {45 - i * 0.021, -100}));
        all.push_back(Geodesy::distanceNm(kCrowdedCentre, {45, -100 + i * 0.031}));
    }
    std::sort(all.begin(), all.end());
    QSet<WaypointSearchResultType> kinds;
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(nearby[i].distanceNm());
        EXPECT_DOUBLE_EQ(*nearby[i].distanceNm(), all[static_cast<std::size_t>(i)]);
        kinds.insert(nearby[i].type());
    }
    EXPECT_EQ(kinds.size(), 3);

    // The closest records to this point are the ZZ fixes, hundreds of miles away, so the list is
    // empty rather than filled with distant hits.
    EXPECT_TRUE(run(search->getWaypointsNearby({0, 0}, 30)).isEmpty());
    // User waypoints are never nearby hits.
    addUserWaypoint(QStringLiteral("BAY"), std::nullopt, 37.62, -122.38);
    // BAY lies exactly on the centre of this search and would lead the list at distance zero if
    // user waypoints counted.
    const QList<WaypointSearchResult> bay = run(search->getWaypointsNearby(kNearSfo, 30));
    EXPECT_FALSE(identifiersOf(bay).contains(QStringLiteral("BAY")));
    EXPECT_EQ(bay.first().identifier(), QStringLiteral("KSFO")); // the airport, a quarter mile away
}

TEST_F(WaypointSearchServiceTest, AFailingUserWaypointStoreLeavesTheAviationRecords)
{
    // Added while its table still exists. If the store could be read, this waypoint would win over
    // the airport, so an airport in the answer shows that the lookup went on past the failed read.
    addUserWaypoint(QStringLiteral("KSFO"), std::nullopt, 37.0, -122.0);
    breakUserWaypointStore();
    auto search = service();
    const auto resolved = run(search->resolveIdentifier(QStringLiteral("KSFO")));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->type(), WaypointSearchResultType::airport);
    const QList<WaypointSearchResult> found = run(search->searchWaypoints(QStringLiteral("KSFO")));
    EXPECT_EQ(identifiersOf(found), QStringList{QStringLiteral("KSFO")});
    EXPECT_EQ(found.first().type(), WaypointSearchResultType::airport);
}

TEST_F(WaypointSearchServiceTest, AnAviationDatabaseFailureReachesTheCaller)
{
    auto search = service();
    // The table is dropped through the same helper that the service was built over. Unlike a
    // failed read of user waypoints, this error is not swallowed.
    Database* db = run(m_helper->database());
    db->execute(QStringLiteral("DROP TABLE navaids"));
    EXPECT_ANY_THROW(run(search->searchWaypoints(QStringLiteral("OAK"))));
    EXPECT_ANY_THROW(run(search->getWaypointsNearby(kNearSfo, 15)));
    // Lookups that stop before the navaids still answer.
    EXPECT_EQ(run(search->resolveIdentifier(QStringLiteral("KOAK")))->type(), WaypointSearchResultType::airport);
}

} // namespace
} // namespace qm
