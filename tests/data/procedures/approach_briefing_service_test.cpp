/*
 * Checks how an approach briefing is put together from airport, runway, frequency and procedure
 * data. The fakes hold the answers and record each request, so the tests can check which airport
 * id was used as well as what came back. A test changes the fakes first and then calls brief(),
 * which runs the service's task to its end. The fixture starts with one towered airport and six
 * legs, and with no runways or frequencies set.
 */
#include "data/aviation/airport_local_data_source.h"
#include "data/procedures/approach_briefing_service.h"
#include "data/procedures/procedure_local_data_source.h"
#include "support/approach_briefing_fakes.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

using test::BriefingFakeAirports;
using test::BriefingFakeProcedures;
using test::runTask;

// All legs share one position, since these tests tell them apart by fix, role and order. The
// description is a four-character code in which blanks count, so the padding in the callers must
// stay.
ProcedureWaypoint briefingWaypoint(const char* fix, const char* desc)
{
    ProcedureWaypoint waypoint;
    waypoint.fixId = QString::fromLatin1(fix);
    waypoint.waypointDesc = QString::fromLatin1(desc);
    waypoint.location = LatLng{37.5, -122.0};
    return waypoint;
}

// Only the reciprocal end gets an ILS and right traffic, and the two ends differ in elevation, so
// a test can tell which end's data was taken. The base heading is derived: 297 + 180 = 477, and
// 477 % 360 = 117.
RunwayModel briefingRunway(const char* base, const char* recip, int length, int recipHeading)
{
    Runway runway;
    runway.id = QString::fromLatin1(base) + QLatin1Char('/') + QString::fromLatin1(recip);
    runway.designation = runway.id;
    runway.length = length;
    runway.baseEndId = QString::fromLatin1(base);
    runway.baseHeading = (recipHeading + 180) % 360;
    runway.baseElevation = 5;
    runway.recipEndId = QString::fromLatin1(recip);
    runway.recipHeading = recipHeading;
    runway.recipElevation = 12;
    runway.recipIlsType = QStringLiteral("ILS");
    runway.recipRightTraffic = true;
    return RunwayModel(runway);
}

FrequencyModel briefingFrequency(FrequencyType type, double mhz)
{
    Frequency frequency;
    frequency.airportId = QStringLiteral("ABC");
    frequency.type = type;
    frequency.frequency = mhz;
    return FrequencyModel(frequency);
}

class ApproachBriefingServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AirportModel airport;
        airport.id = QStringLiteral("ABC");
        airport.elevation = 13;
        airport.hasControlTower = true;
        m_airports.airport = airport;
        // Four legs lead up to and include the missed approach point RW28R at index 3; the last
        // two belong to the missed approach. Tests below rely on these positions.
        m_procedures.legs = {briefingWaypoint("IAFIX", "E  B"), briefingWaypoint("INTER", "E B "), briefingWaypoint("FINAL", "E  A"),
                             briefingWaypoint("RW28R", "G  E"), briefingWaypoint("MISS1", "E   "), briefingWaypoint("HOLDX", "E   ")};
    }

    ApproachBriefing brief(const char* airport, const char* procedureId)
    {
        Procedure procedure;
        procedure.airportId = QString::fromLatin1(airport);
        procedure.procedureId = QString::fromLatin1(procedureId);
        return runTask(m_service.buildBriefing(procedure));
    }

    BriefingFakeAirports m_airports;
    BriefingFakeProcedures m_procedures;
    // Declared last because it is built from the two fakes above.
    ApproachBriefingService m_service{m_procedures, m_airports};
};

} // namespace

TEST_F(ApproachBriefingServiceTest, AKAirportIsAskedByItsLocalIdFirstAndTheLegsByItsFullId)
{
    const ApproachBriefing briefing = brief("KABC", "I28R");
    EXPECT_TRUE(m_airports.asked.contains(QStringLiteral("airport:ABC")));
    EXPECT_FALSE(m_airports.asked.contains(QStringLiteral("airport:KABC"))) << "found under the local id";
    EXPECT_TRUE(m_airports.asked.contains(QStringLiteral("runways:ABC")));
    // The fixture has no runways, so the local id yields an empty list, and that does not lead to
    // a second request with the full id.
    EXPECT_FALSE(m_airports.asked.contains(QStringLiteral("runways:KABC"))) << "an empty answer would be final too";
    // Unlike the airport data, the legs are asked for once, under the id with its K.
    EXPECT_EQ(m_procedures.asked, QStringList{QStringLiteral("KABC:I28R:missed")});
    EXPECT_EQ(briefing.airportId, QStringLiteral("KABC"));
    EXPECT_EQ(briefing.displayName, QStringLiteral("ILS RWY 28R"));
    EXPECT_EQ(briefing.approachType, QStringLiteral("ILS"));
    EXPECT_EQ(briefing.airportElevationFt, 13);
    EXPECT_TRUE(briefing.hasControlTower);

    // The recorded requests pile up over calls, so they are cleared before the second airport.
    // PABC does not start with K and is asked for unshortened.
    m_airports.asked.clear();
    m_procedures.asked.clear();
    brief("PABC", "I28R");
    EXPECT_TRUE(m_airports.asked.contains(QStringLiteral("runways:PABC")));
    EXPECT_EQ(m_procedures.asked, QStringList{QStringLiteral("PABC:I28R:missed")});
}

TEST_F(ApproachBriefingServiceTest, TheRunwayEndIsMatchedExactlyThenByPrefix)
{
    // The 28L runway is both first and longer, so finding 28R for I28R shows that an exact match
    // comes before length.
    m_airports.runways = {briefingRunway("10R", "28L", 11000, 298), briefingRunway("10L", "28R", 10000, 297)};
    const ApproachBriefing ils = brief("KABC", "I28R");
    ASSERT_TRUE(ils.runway);
    EXPECT_EQ(ils.runway->endId, QStringLiteral("28R"));
    EXPECT_EQ(ils.runway->trueHeading, 297);
    EXPECT_EQ(ils.runway->elevationFt, 12);
    EXPECT_EQ(ils.runway->ilsType, QStringLiteral("ILS"));
    EXPECT_TRUE(ils.runway->rightTraffic);

    // R28 leaves the designator 28, which equals no runway end. Both 28L and 28R begin with it,
    // and the 11000 ft runway is chosen over the 10000 ft one.
    const ApproachBriefing rnav = brief("KABC", "R28");
    ASSERT_TRUE(rnav.runway) << "the prefix pass takes the longest runway with an end beginning 28";
    EXPECT_EQ(rnav.runway->endId, QStringLiteral("28L"));
    EXPECT_EQ(rnav.runway->lengthFt, 11000);

    // With no runway number in the procedure id there is nothing to match, so the briefing has no
    // runway even though two are on file.
    EXPECT_FALSE(brief("KABC", "I").runway);
}

TEST_F(ApproachBriefingServiceTest, FrequenciesAreFilteredAndRankedAndALocalErrorIsRetriedWithTheFullId)
{
    // Listed out of the expected order, so the result shows a ranking and not the input order. The
    // multicom entry must vanish.
    m_airports.frequencies = {briefingFrequency(FrequencyType::ground, 121.8), briefingFrequency(FrequencyType::atis, 118.85),
                              briefingFrequency(FrequencyType::unicom, 122.95), briefingFrequency(FrequencyType::tower, 120.5),
                              briefingFrequency(FrequencyType::multicom, 122.9)};
    // A failing request under ABC is followed by one under KABC. This differs from an empty
    // answer, which is accepted as it is.
    m_airports.failLocal = true;
    const ApproachBriefing briefing = brief("KABC", "I28R");
    EXPECT_TRUE(m_airports.asked.contains(QStringLiteral("frequencies:KABC")));
    std::vector<FrequencyType> types;
    for (const Frequency& f : briefing.frequencies) {
        types.push_back(f.type);
    }
    EXPECT_EQ(types, (std::vector<FrequencyType>{FrequencyType::atis, FrequencyType::ground, FrequencyType::tower, FrequencyType::unicom}));
}

TEST_F(ApproachBriefingServiceTest, LegsSplitAfterTheMissedApproachPoint)
{
    const ApproachBriefing briefing = brief("KABC", "I28R");
    ASSERT_EQ(briefing.approachLegs.size(), 4u);
    ASSERT_EQ(briefing.missedLegs.size(), 2u);
    EXPECT_EQ(briefing.approachLegs[0].role, WaypointRole::iaf);
    EXPECT_EQ(briefing.approachLegs[3].role, WaypointRole::map);
    // The missed approach point itself still counts as part of the approach; the split comes right
    // after it.
    EXPECT_FALSE(briefing.approachLegs[3].isMissed);
    EXPECT_TRUE(briefing.missedLegs[0].isMissed);
    EXPECT_TRUE(briefing.missedLegs[1].isMissed);

    // Takes out RW28R, the missed approach point. With nothing to split at, the remaining five
    // legs all stay in the approach, including MISS1 and HOLDX.
    m_procedures.legs.erase(m_procedures.legs.begin() + 3);
    const ApproachBriefing noMap = brief("KABC", "I28R");
    EXPECT_EQ(noMap.approachLegs.size(), 5u);
    EXPECT_TRUE(noMap.missedLegs.empty());
}

TEST_F(ApproachBriefingServiceTest, NoLegsIsAnErrorInPlainWordsAndAMissingAirportStillBriefs)
{
    // Without an airport record the elevation falls back to 0 and the tower to false, while the
    // legs are enough to build the briefing.
    m_airports.airport.reset();
    const ApproachBriefing briefing = brief("KXYZ", "I28R");
    EXPECT_EQ(briefing.airportElevationFt, 0);
    EXPECT_FALSE(briefing.hasControlTower);

    // Missing legs, unlike a missing airport, end the task with an exception. The procedure is
    // built by hand because brief() would let that exception escape before it could be examined.
    m_procedures.legs.clear();
    Procedure procedure;
    procedure.airportId = QStringLiteral("KABC");
    procedure.procedureId = QStringLiteral("I28R");
    const std::optional<ApproachBriefingException> error = test::exceptionOf<ApproachBriefingException>(m_service.buildBriefing(procedure));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->displayText(), QStringLiteral("Exception: No waypoints found for I28R at KABC"));
}

} // namespace qm
