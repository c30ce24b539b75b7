/*
 * Checks how procedure legs stored in SQLite are joined into one flyable list of points, and how
 * points without a usable position get one from other tables. Most tests read the shared fixture
 * database and some add rows to it; the last but one builds small databases with tables or columns
 * left out. Assemblies report their gaps through unresolved fixes, missing transitions and a found
 * flag, so the tests check these beside the points. Fix names show the order of the route, and row
 * ids show which stored row supplied a point.
 */
#include "core/database/database.h"
#include "data/procedures/procedure_assembler.h"
#include "domain/common/geodesy.h"
#include "support/procedure_fixture.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

using test::fixIdsOf;
using test::procedureFixtureSql;
using test::texts;

class ProcedureAssemblerTest : public ::testing::Test {
protected:
    void SetUp() override { m_db = openWith(procedureFixtureSql()); }

    // Writes the script to a new file and opens it. A test that opens a second database passes its
    // own name, because m_db still has the default file open.
    std::unique_ptr<Database> openWith(const QString& sql, const QString& name = QStringLiteral("quillmarsh.db"))
    {
        const QString path = m_dir.filePath(name);
        test::buildSqliteFile(path, sql);
        return Database::open(path);
    }

    // Returns a new assembler for each call, so no result can depend on state left in an assembler
    // by an earlier one. It uses m_db, which must outlive it.
    ProcedureAssembler assembler() { return ProcedureAssembler(*m_db); }

    test::TempDir m_dir;
    // Declared after m_dir so that it is destroyed first and the database is closed before the
    // directory object goes.
    std::unique_ptr<Database> m_db;
};

// Two segments can hold the same fix. The row ids tell which of the two was kept, which the fix
// names cannot.
std::vector<qint64> ids(const std::vector<ProcedureWaypoint>& points)
{
    std::vector<qint64> result;
    for (const auto& p : points) {
        result.push_back(p.id);
    }
    return result;
}

// Every returned point either stands somewhere real or is the fix-less missed-approach point.
void expectNoPlaceholderPositions(const std::vector<ProcedureWaypoint>& points)
{
    for (const auto& p : points) {
        if (p.location) {
            EXPECT_FALSE(p.location->latitude == 0.0 && p.location->longitude == 0.0) << p.id;
            EXPECT_LE(std::abs(p.location->latitude), 90.0) << p.id;
        } else {
            EXPECT_FALSE(p.fixId.has_value()) << p.id;
            EXPECT_TRUE(p.waypointDesc.value_or(QString()).startsWith(QLatin1Char('M'))) << p.id;
        }
    }
}

// Expected positions of three runway ends in the fixture, shared by the assembly tests and the
// direct lookups.
const LatLng kRunway28L{37.6117, -122.3580};
const LatLng kRunway28R{37.6132, -122.3572};
const LatLng kRunway19R{37.6273, -122.3699};

} // namespace

TEST(ProcedureAssemblerIdsTest, AirportIdentifiers)
{
    // Normalizing trims the ends and upper-cases, then puts a K before a three-character id that
    // does not start with one: sfo becomes KSFO, but kxy stays KXY. Inner blanks count as
    // characters, so " s f " is trimmed to "S F" and becomes "KS F". The runway key then drops a
    // leading K, which turns KXY into XY and leaves PHNL alone.
    const struct {
        const char* given;
        const char* normalized;
        const char* runwayKey;
    } cases[] = {
        {"sfo", "KSFO", "SFO"},
        {" ksfo\t", "KSFO", "SFO"},
        {"KSFO", "KSFO", "SFO"},
        {"kxy", "KXY", "XY"},
        {"K1O", "K1O", "1O"},
        {"PHNL", "PHNL", "PHNL"},
        {"1o", "1O", "1O"},
        {" s f ", "KS F", "S F"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const QString normalized = ProcedureAssembler::normalizeAirportId(QString::fromLatin1(c.given));
        EXPECT_EQ(normalized, QString::fromLatin1(c.normalized)) << c.given;
        // The key is taken from the normalized id, not from the raw input, so it depends on the
        // step before.
        EXPECT_EQ(ProcedureAssembler::runwayAirportId(normalized), QString::fromLatin1(c.runwayKey)) << c.given;
    }
}

TEST_F(ProcedureAssemblerTest, ListsProceduresByNormalisedAirport)
{
    const std::vector<Procedure> approaches = assembler().proceduresForAirport(QStringLiteral("sfo"), ProcedureType::approach);
    EXPECT_EQ(approaches, assembler().proceduresForAirport(QStringLiteral("KSFO"), ProcedureType::approach));
    ASSERT_EQ(approaches.size(), 9u);
    EXPECT_EQ(approaches.front().procedureId, QStringLiteral("I28L"));
    EXPECT_EQ(approaches.back().procedureId, QStringLiteral("P19"));
    EXPECT_EQ(approaches[4].transitionId, QStringLiteral("CEDES")) << "null and empty transitions sort first";

    const std::vector<Procedure> sids = assembler().proceduresForAirport(QStringLiteral("sfo"), ProcedureType::sid);
    ASSERT_EQ(sids.size(), 3u);
    // A procedure without a transition carries nullopt, and its row comes before the named
    // transitions.
    EXPECT_EQ(sids[0].transitionId, std::nullopt);
    EXPECT_EQ(sids[1].transitionId, QStringLiteral("LOSHN"));
    EXPECT_EQ(sids[2].transitionId, QStringLiteral("RW28L"));
    EXPECT_EQ(assembler().proceduresForAirport(QStringLiteral("sfo"), ProcedureType::star).size(), 4u);

    // Outside text only ever reaches SQL as a bound value.
    EXPECT_TRUE(assembler().proceduresForAirport(QStringLiteral("KSFO' OR '1'='1"), ProcedureType::approach).empty());
    EXPECT_TRUE(assembler().hasProcedureData());
}

TEST_F(ProcedureAssemblerTest, ApproachWithTransitionEndsAtTheRunwayWithoutMissedLegs)
{
    // The last two arguments ask for the missed approach legs and for a procedure turn. The
    // lower-case airport, procedure and transition also show that all three are upper-cased before
    // the query.
    const ProcedureAssembly withTransition =
        assembler().assembleApproach(QStringLiteral("sfo"), QStringLiteral("i28l"), QStringLiteral("cedes"), false, false);
    EXPECT_EQ(fixIdsOf(withTransition.waypoints), texts({"CEDES", "ARCHI", "DUMBA", "AXMUL", "ZILED", "RW28L"}));
    // The ids run 202, 301, 204, so the points are not in row order: ZILED comes from a row with a
    // higher id and still stands before the runway.
    EXPECT_EQ(ids(withTransition.waypoints), (std::vector<qint64>{101, 102, 103, 202, 301, 204}))
        << "the transition's DUMBA wins over the final segment's";
    EXPECT_TRUE(withTransition.isComplete());

    const auto& points = withTransition.waypoints;
    EXPECT_EQ(points[0].location, (LatLng{37.55, -122.0})) << "CEDES from fixes";
    EXPECT_EQ(points[1].location, (LatLng{37.49, -121.87})) << "ARCHI from navaids before fixes";
    EXPECT_EQ(points[2].location, (LatLng{37.5, -122.1})) << "DUMBA from another procedure";
    // The transition's DUMBA has 4000 and the final segment's has 3500, as the run without a
    // transition shows below. The borrowed position must not bring other fields with it.
    EXPECT_EQ(points[2].altitude1, 4000) << "fields other than the position are kept";
    EXPECT_EQ(points[3].location, (LatLng{37.56, -122.22})) << "AXMUL as stored";
    EXPECT_EQ(points[5].location, kRunway28L) << "RW28L from the runway end";

    const ProcedureAssembly finalOnly =
        assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"), std::nullopt, false, false);
    EXPECT_EQ(fixIdsOf(finalOnly.waypoints), texts({"DUMBA", "AXMUL", "ZILED", "RW28L"}));
    // Without the transition there is no earlier DUMBA, so the final segment's own row is used.
    EXPECT_EQ(finalOnly.waypoints.front().altitude1, 3500);
    EXPECT_EQ(fixIdsOf(assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"), QString(), false, false)
                         .waypoints),
        fixIdsOf(finalOnly.waypoints))
        << "an empty transition is no transition";

    // The missed-approach point found in the transition cuts everything after it.
    const ProcedureAssembly earlyCut =
        assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("L28R"), QStringLiteral("EARLY"), false, false);
    EXPECT_EQ(fixIdsOf(earlyCut.waypoints), texts({"CEDES"}));
}

TEST_F(ProcedureAssemblerTest, MissedApproachFollowsTheFinalInSequenceOrder)
{
    const ProcedureAssembly full =
        assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"), QStringLiteral("CEDES"), true, false);
    // The missed segments ("Z" then "M" rows) merge by sequence: the fix-less climb (50) is
    // dropped, OSI (60) comes before SFO (80), and DUMBA (70) was already flown.
    EXPECT_EQ(fixIdsOf(full.waypoints), texts({"CEDES", "ARCHI", "DUMBA", "AXMUL", "ZILED", "RW28L", "OSI", "SFO"}));
    EXPECT_EQ(full.waypoints[6].location, (LatLng{37.3925, -122.2813}));
    EXPECT_EQ(full.waypoints[7].location, (LatLng{37.6195, -122.3739}));
    // The dropped climb leg has no fix to look up, so it does not count as a gap.
    EXPECT_TRUE(full.isComplete());
    expectNoPlaceholderPositions(full.waypoints);
}

TEST_F(ProcedureAssemblerTest, FixlessMissedApproachPointsCollapseAndStayWithoutPosition)
{
    // Two rows describe the same approach, and both have a fix-less point at sequence 20: one with
    // a null fix, one with an empty fix at 0,0. They count as the same point and 5002 is kept. The
    // leg at sequence 30 has neither a fix nor an M in its description, so it is left out.
    m_db->executeScript(QStringLiteral(R"(
INSERT INTO procedures VALUES (50, 'KSFO', 'R19', 'APPROACH', NULL, '19R', 'R');
INSERT INTO procedures VALUES (51, 'KSFO', 'R19', 'APPROACH', NULL, '19R', 'R');
INSERT INTO procedure_waypoints (id, procedure_id, sequence, fix_id, latitude, longitude, path_term, waypoint_desc)
    VALUES (5001, 50, 10, 'AXMUL', 37.56, -122.22, 'IF', NULL),
           (5002, 50, 20, NULL, NULL, NULL, 'CA', 'M   '),
           (5101, 51, 20, '', 0, 0, 'CA', 'M   '),
           (5102, 51, 30, NULL, NULL, NULL, 'CA', NULL);
)"));
    // Both settings must give the same two points, since the only leg after the missed approach
    // point has no fix and is dropped even when missed legs are wanted.
    for (const bool includeMissed : {false, true}) {
        const ProcedureAssembly r19 =
            assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("R19"), std::nullopt, includeMissed, false);
        ASSERT_EQ(r19.waypoints.size(), 2u) << includeMissed;
        EXPECT_EQ(r19.waypoints[1].id, 5002) << "one point per sequence for fix-less legs";
        EXPECT_FALSE(r19.waypoints[1].location.has_value());
        // A missed approach point without a fix may lack a position and the assembly still counts
        // as complete; a named fix without one would not.
        EXPECT_TRUE(r19.isComplete());
        expectNoPlaceholderPositions(r19.waypoints);
    }
}

TEST_F(ProcedureAssemblerTest, DepartureRunsRunwayCommonEnrouteAndArrivalTheReverse)
{
    // The ids show the three parts in flying order: 1001 and 1002 from the runway transition, 1102
    // from the common part, 1202 from the enroute transition. SEPDY joins the first two parts and
    // TRUKN the last two, and each appears once.
    const ProcedureAssembly sid = assembler().assembleSidStar(QStringLiteral("sfo"), QStringLiteral("TRUKN2"),
        ProcedureType::sid, QStringLiteral("LOSHN"), QStringLiteral("RW28L"));
    EXPECT_EQ(fixIdsOf(sid.waypoints), texts({"RW28L", "SEPDY", "TRUKN", "LOSHN"}));
    EXPECT_EQ(ids(sid.waypoints), (std::vector<qint64>{1001, 1002, 1102, 1202}));
    EXPECT_EQ(sid.waypoints[0].location, kRunway28L);
    EXPECT_EQ(sid.waypoints[1].altitude1, 3000) << "the joining fix keeps its first occurrence";
    EXPECT_TRUE(sid.isComplete());

    // For an arrival the enroute part comes first and the runway last. The runway transition has
    // its own SEPDY, but the common part's row 2103 comes earlier and wins.
    const ProcedureAssembly star = assembler().assembleSidStar(QStringLiteral("KSFO"), QStringLiteral("SERFR3"),
        ProcedureType::star, QStringLiteral("LOSHN"), QStringLiteral("RW28L"));
    EXPECT_EQ(fixIdsOf(star.waypoints), texts({"LOSHN", "TRUKN", "DUMBA", "SEPDY", "RW28L"}));
    EXPECT_EQ(ids(star.waypoints), (std::vector<qint64>{2001, 2002, 2102, 2103, 2202}));
    EXPECT_EQ(star.waypoints.back().location, kRunway28L);

    // With no transitions named, just the common part is returned. SEPDY now comes from there,
    // since no runway part precedes it.
    const ProcedureAssembly commonOnly = assembler().assembleSidStar(QStringLiteral("KSFO"), QStringLiteral("TRUKN2"),
        ProcedureType::sid, std::nullopt, std::nullopt);
    EXPECT_EQ(fixIdsOf(commonOnly.waypoints), texts({"SEPDY", "TRUKN"}));

    // Asking for the runway transition alone brings SEPDY back, because no common part is there to
    // have used it already.
    const ProcedureAssembly legs = assembler().assembleRunwayTransition(QStringLiteral("KSFO"), QStringLiteral("SERFR3"),
        ProcedureType::star, QStringLiteral("RW28L"));
    EXPECT_EQ(fixIdsOf(legs.waypoints), texts({"SEPDY", "RW28L"}));
    EXPECT_EQ(legs.waypoints.back().location, kRunway28L);
    EXPECT_TRUE(assembler()
                    .assembleRunwayTransition(QStringLiteral("KSFO"), QStringLiteral("SERFR3"), ProcedureType::sid,
                        QStringLiteral("RW28L"))
                    .waypoints.empty())
        << "the type is part of the key";
}

TEST_F(ProcedureAssemblerTest, MissingFixesAndTransitionsAreNamedAndLeftOut)
{
    // The unknown transition is given in lower case and reported as NOPE. The common part is still
    // assembled, so a wrong transition costs its own legs and not the whole procedure.
    const ProcedureAssembly ghost = assembler().assembleSidStar(QStringLiteral("KSFO"), QStringLiteral("GHOST1"),
        ProcedureType::star, QStringLiteral("nope"), std::nullopt);
    // ZERO's stored 0,0 is a placeholder, so fixes place it; OSI's latitude 95 likewise, so the
    // navaid does; TXTNAV's navaid row holds text, so fixes answer.
    EXPECT_EQ(fixIdsOf(ghost.waypoints), texts({"ARCHI", "ZERO", "TXTNAV", "OSI"}));
    EXPECT_EQ(ghost.waypoints[1].location, (LatLng{37.7, -122.5}));
    EXPECT_EQ(ghost.waypoints[2].location, (LatLng{37.1, -122.1}));
    EXPECT_EQ(ghost.waypoints[3].location, (LatLng{37.3925, -122.2813}));
    // Fixes that no table can place are left out of the points and listed here by name, so a
    // caller can tell a gap from a shorter route.
    EXPECT_EQ(ghost.unresolvedFixIds, texts({"GHOST", "NULLI"}));
    EXPECT_EQ(ghost.missingTransitions, texts({"NOPE"}));
    // Found means that the procedure exists. It stays true while isComplete() is false because of
    // the gaps.
    EXPECT_TRUE(ghost.procedureFound);
    EXPECT_FALSE(ghost.isComplete());
    expectNoPlaceholderPositions(ghost.waypoints);

    // The same rule for approaches: the unknown transition is named, and the final segment is
    // returned as if none had been asked for.
    const ProcedureAssembly approach = assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"),
        QStringLiteral("WAGES"), false, false);
    EXPECT_EQ(fixIdsOf(approach.waypoints), texts({"DUMBA", "AXMUL", "ZILED", "RW28L"}));
    EXPECT_EQ(approach.missingTransitions, texts({"WAGES"}));
    EXPECT_TRUE(approach.procedureFound);

    // One case has a known airport with an unknown procedure, the other the reverse. Both give an
    // empty assembly with the found flag off, not an exception.
    for (const ProcedureAssembly& unknown :
        {assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("X99"), std::nullopt, true, true),
            assembler().assembleSidStar(
                QStringLiteral("KXYZ"), QStringLiteral("TRUKN2"), ProcedureType::sid, std::nullopt, std::nullopt)}) {
        EXPECT_TRUE(unknown.waypoints.empty());
        EXPECT_FALSE(unknown.procedureFound);
        EXPECT_FALSE(unknown.isComplete());
    }
}

TEST_F(ProcedureAssemblerTest, PositionLookupOrder)
{
    // The lookup takes its arguments as they are: it neither upper-cases the fix nor strips the K
    // from the airport key, so callers must do both first. That is why rw28l and the key KSFO find
    // nothing here, although assembleApproach accepts lower-case input. A 0,0 position in one
    // source counts as no answer, and the search goes on to the next.
    const struct {
        const char* fixId;
        const char* runwayKey;
        std::optional<LatLng> expected;
        const char* why;
    } cases[] = {
        {"RW28", "SFO", kRunway28L, "a designator without side matches the first row's end that extends it"},
        {"RW28R", "SFO", kRunway28R, "the reciprocal end of a later row"},
        {"RW19", "SFO", kRunway19R, "a reciprocal end when the base end does not match"},
        {"RW01L", "SFO", std::nullopt, "a runway end at 0,0 is no position"},
        {"RW1", "SFO", std::nullopt, "1 is not 10R or 19R"},
        {"RW", "SFO", std::nullopt, "no designator"},
        {"RW28L", "OAK", LatLng{37.69, -122.20}, "runways are keyed by the airport without its K"},
        {"RW28L", "KSFO", std::nullopt, "nor with it"},
        {"rw28l", "SFO", std::nullopt, "runway identifiers are upper case"},
        {"ARCHI", "SFO", LatLng{37.49, -121.87}, "navaid before fix"},
        {"CEDES", "SFO", LatLng{37.55, -122.0}, "fix"},
        {"DUMBA", "SFO", LatLng{37.5, -122.1}, "another procedure's stored position"},
        {"ZERO", "SFO", LatLng{37.7, -122.5}, "fix behind a placeholder procedure position"},
        {"NULLI", "SFO", std::nullopt, "0,0 everywhere"},
        {"GHOST", "SFO", std::nullopt, "nowhere"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(assembler().lookupWaypointCoordinates(QString::fromLatin1(c.fixId), QString::fromLatin1(c.runwayKey)),
            c.expected)
            << c.fixId << ": " << c.why;
    }
}

TEST_F(ProcedureAssemblerTest, ProcedureTurnAtTheFirstFix)
{
    // Fifteen points are the three stored fixes plus twelve generated ones, placed between the
    // first fix and the second.
    const ProcedureAssembly n19 =
        assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("N19"), std::nullopt, false, true);
    ASSERT_EQ(n19.waypoints.size(), 15u);
    QStringList expected{QStringLiteral("PIFIX")};
    for (int n = 1; n <= 12; ++n) {
        // Pads the number to two digits, giving PT01 to PT12.
        expected.append(QStringLiteral("PT%1").arg(n, 2, 10, QLatin1Char('0')));
    }
    expected += texts({"FAFIX", "RW19R"});
    EXPECT_EQ(fixIdsOf(n19.waypoints), expected);
    EXPECT_EQ(n19.waypoints[1].id, 801001);
    // PIFIX is at index 0, so index 12 is PT12. Generated points are numbered from 1000 upwards,
    // which makes its sequence 1012, and they carry the id of the procedure they were made for.
    EXPECT_EQ(n19.waypoints[12].sequence, 1012);
    EXPECT_EQ(n19.waypoints[12].procedureDbId, 8);

    // PT12 lies 3 NM out on the outbound course, the reciprocal of the course to FAFIX.
    const LatLng fix{37.8, -122.5};
    const double inbound = Geodesy::initialBearing(fix, LatLng{37.7, -122.45});
    const LatLng pt12 = *n19.waypoints[12].location;
    // 3 NM are 3 × 1852 = 5556 m.
    EXPECT_NEAR(Geodesy::distanceMeters(fix, pt12), 5556, 1);
    // The remainder wraps the difference into -180 to 180 degrees, so bearings of 359.9 and 0.1
    // count as 0.2 apart and not as 359.8.
    EXPECT_NEAR(std::remainder(Geodesy::initialBearing(fix, pt12) - (inbound + 180.0), 360.0), 0.0, 0.2);
    EXPECT_EQ(n19.waypoints.back().location, kRunway19R);

    // The same approach without the turn flag has the three stored fixes alone.
    EXPECT_EQ(fixIdsOf(assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("N19"), std::nullopt, false, false)
                         .waypoints),
        texts({"PIFIX", "FAFIX", "RW19R"}));
    // The outbound course is derived from the course to the next fix, and a lone point has none,
    // so the flag has no effect.
    const ProcedureAssembly single =
        assembler().assembleApproach(QStringLiteral("KSFO"), QStringLiteral("P19"), std::nullopt, false, true);
    EXPECT_EQ(fixIdsOf(single.waypoints), texts({"PIFIX"})) << "a single point gets no course reversal";
}

TEST_F(ProcedureAssemblerTest, MissingTablesAndColumnsGiveEmptyAnswers)
{
    {
        SCOPED_TRACE("no procedure tables at all");
        // A database that lacks the procedure tables must give empty answers and not SQL errors,
        // for the listing and for all three ways of assembling.
        auto db = openWith(QStringLiteral("CREATE TABLE airports (id TEXT);"), QStringLiteral("empty.db"));
        ProcedureAssembler a(*db);
        EXPECT_FALSE(a.hasProcedureData());
        EXPECT_TRUE(a.proceduresForAirport(QStringLiteral("KSFO"), ProcedureType::approach).empty());
        EXPECT_TRUE(a.assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"), std::nullopt, true, true).waypoints.empty());
        EXPECT_TRUE(a.assembleSidStar(QStringLiteral("KSFO"), QStringLiteral("TRUKN2"), ProcedureType::sid, std::nullopt,
                         std::nullopt)
                        .waypoints.empty());
        EXPECT_TRUE(a.assembleRunwayTransition(QStringLiteral("KSFO"), QStringLiteral("TRUKN2"), ProcedureType::sid,
                         QStringLiteral("RW28L"))
                        .waypoints.empty());
    }
    {
        SCOPED_TRACE("procedures without their points, runways without end positions, no navaids or fixes");
        // The procedures table alone is enough for hasProcedureData() and for the listing.
        // Assembly also needs the points table and returns no points while that is absent.
        auto db = openWith(QStringLiteral(R"(
CREATE TABLE procedures (id INTEGER PRIMARY KEY, airport_id TEXT, procedure_id TEXT, procedure_type TEXT,
    transition_id TEXT, runway TEXT, route_type TEXT);
CREATE TABLE runways (id INTEGER PRIMARY KEY, airport_id TEXT, designation TEXT, latitude REAL, longitude REAL);
INSERT INTO procedures VALUES (1, 'KSFO', 'I28L', 'APPROACH', NULL, '28L', 'I');
INSERT INTO runways VALUES (1, 'SFO', '10R/28L', 37.6, -122.4);
)"),
            QStringLiteral("partial.db"));
        ProcedureAssembler a(*db);
        EXPECT_TRUE(a.hasProcedureData());
        EXPECT_EQ(a.proceduresForAirport(QStringLiteral("sfo"), ProcedureType::approach).size(), 1u);
        EXPECT_TRUE(a.assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"), std::nullopt, true, false).waypoints.empty());

        db->executeScript(QStringLiteral(R"(
CREATE TABLE procedure_waypoints (id INTEGER PRIMARY KEY, procedure_id INTEGER, sequence INTEGER, fix_id TEXT);
INSERT INTO procedure_waypoints VALUES (1, 1, 10, 'RW28L');
)"));
        // The assembler is built anew because the one above was created before the points table
        // existed.
        const ProcedureAssembly assembly =
            ProcedureAssembler(*db).assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"), std::nullopt, true, false);
        EXPECT_TRUE(assembly.waypoints.empty());
        // The points table has no position columns, and the runway row holds one position of its
        // own but none for its ends. That position, 37.6, -122.4, is not taken for RW28L, so the
        // fix is reported as unresolved.
        EXPECT_EQ(assembly.unresolvedFixIds, texts({"RW28L"}));
    }
}

TEST_F(ProcedureAssemblerTest, MalformedPointRowFailsTheAssembly)
{
    // SQLite keeps text that it cannot convert to a number as text, so the latitude really is
    // stored as 'north'.
    m_db->executeScript(QStringLiteral(R"(
INSERT INTO procedures VALUES (60, 'KSFO', 'BAD1', 'STAR', NULL, NULL, '2');
INSERT INTO procedure_waypoints (id, procedure_id, sequence, fix_id, latitude, longitude) VALUES
    (6001, 60, 10, 'AXMUL', 'north', -122.0);
)"));
    // Text in a procedure's own point row is an error that reaches the caller as RowTypeError.
    // Text in a navaid row, like that of TXTNAV above, just makes the lookup go on to the next
    // source.
    EXPECT_THROW(assembler().assembleSidStar(
                     QStringLiteral("KSFO"), QStringLiteral("BAD1"), ProcedureType::star, std::nullopt, std::nullopt),
        RowTypeError);
}

} // namespace qm
