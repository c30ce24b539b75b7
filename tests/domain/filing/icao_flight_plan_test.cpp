/*
 * Checks the two things an ICAO flight plan does before filing: validate lists its findings
 * against a given time, and toLmfsFields encodes it as an ordered list of fields for the service.
 * The tests start from cleanPlan and change what they need, so a difference in the result comes
 * from that change. Order, derived values such as altitude and date, single faults and limits that
 * still pass are covered in turn.
 */
#include "domain/filing/icao_flight_plan.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A fixed time handed to validate, so the checks on past and far-off departures do not depend on
// the clock.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A plan that passes every check.
IcaoFlightPlan cleanPlan()
{
    IcaoFlightPlan p;
    p.aircraftIdentification = QStringLiteral("N123AB");
    p.flightRules = FlightRules::vfr;
    p.profile.typeDesignator = QStringLiteral("C172");
    // No R here and no PBN codes in the profile: the two must come together, and setting just one
    // of them produces a finding.
    p.profile.equipment = QStringLiteral("SG");
    p.profile.surveillance = QStringLiteral("C");
    p.profile.homeBase = QStringLiteral("KFTW");
    p.profile.homeBasePhone = QStringLiteral("817-555-0100");
    p.departure = QStringLiteral("KAUS");
    p.destination = QStringLiteral("KFTW");
    p.departureTime = kNow.addSecs(3600);
    p.trueAirspeedKts = 120;
    p.cruiseAltitudeFt = 5500;
    p.route = QStringLiteral("CWK V17 ACT");
    // The 90 minutes enroute stay well below the 4 hours of fuel set next; less fuel than flight
    // time would be a finding.
    p.estimatedElapsedSeconds = 90 * 60;
    p.fuelEnduranceSeconds = 4 * 3600;
    p.personsOnBoard = 2;
    p.pilotName = QStringLiteral("Jo Pilot");
    p.pilotPhone = QStringLiteral("512-555-0199");
    return p;
}

// Keeps the order of the fields and any repeated key, so comparing the result checks both.
QStringList keysOf(const LmfsFields& fields)
{
    QStringList keys;
    for (const auto& [k, v] : fields) {
        keys << k;
    }
    return keys;
}

TEST(IcaoFlightPlanTest, FieldsGoInTheServiceOrderAndOptionalOnesOnlyWhenSet)
{
    IcaoFlightPlan p = cleanPlan();
    EXPECT_EQ(keysOf(p.toLmfsFields()),
              QStringList({"aircraftIdentifier", "flightRules", "typeOfFlight", "aircraftType", "wakeTurbulence", "aircraftEquipment",
                           "surveillanceEquipment", "departure", "departureInstant", "speedKnots", "altitudeTypeA", "route", "destination",
                           "flightDuration", "otherInfo", "fuelOnBoard", "peopleOnBoard", "pilotData"}));
    // DOF is the departure date as year, month and day, here 10 March 2026.
    EXPECT_EQ(lmfsField(p.toLmfsFields(), "otherInfo"), "DOF/260310 REG/N123AB");

    p.firstAlternate = QStringLiteral("KDFW");
    p.profile.colorMarkings = QStringLiteral("white/blue");
    p.supplementalRemarks = QStringLiteral("  2 dogs  ");
    p.profile.emergencyRadios = QStringLiteral("ELT");
    p.profile.survivalEquipment = QStringLiteral("D");
    p.profile.lifeJackets = QStringLiteral("L");
    // Together with equipment SG this would fail validate, yet it is still encoded: toLmfsFields
    // does not repeat that check.
    p.profile.pbn = QStringLiteral("C2");
    p.profile.modeSHex = QStringLiteral("A1B2C3");
    p.profile.selcal = QStringLiteral("ABCD");
    p.remarks = QStringLiteral(" practice ils ");
    const LmfsFields all = p.toLmfsFields();
    // The alternate goes between flightDuration and otherInfo, while colour, remarks, radios,
    // survival gear and jackets follow pilotData.
    EXPECT_EQ(keysOf(all),
              QStringList({"aircraftIdentifier", "flightRules", "typeOfFlight", "aircraftType", "wakeTurbulence", "aircraftEquipment",
                           "surveillanceEquipment", "departure", "departureInstant", "speedKnots", "altitudeTypeA", "route", "destination",
                           "flightDuration", "altDestination1", "otherInfo", "fuelOnBoard", "peopleOnBoard", "pilotData", "aircraftColor",
                           "suppRemarks", "radios", "survival", "jackets"}));
    // The parts of otherInfo have a fixed order too, with the free remarks last, trimmed and in
    // upper case. The supplemental remarks below are trimmed but keep their case.
    EXPECT_EQ(lmfsField(all, "otherInfo"), "PBN/C2 DOF/260310 REG/N123AB CODE/A1B2C3 SEL/ABCD RMK/PRACTICE ILS");
    EXPECT_EQ(lmfsField(all, "aircraftColor"), "WHITE/BLUE");
    EXPECT_EQ(lmfsField(all, "suppRemarks"), "2 dogs");
    EXPECT_EQ(lmfsField(all, "pilotData"), "JO PILOT 512-555-0199");
    EXPECT_EQ(lmfsField(all, "flightRules"), "VFR");
    EXPECT_EQ(lmfsField(all, "typeOfFlight"), "G");
    EXPECT_EQ(lmfsField(all, "departureInstant"), "2026-03-10T13:00:00.000Z");
}

TEST(IcaoFlightPlanTest, DerivedValues)
{
    struct AltitudeCase {
        int feet;
        const char* key;
        const char* value;
    };
    // Altitude is sent in hundreds of feet, cut down and padded to three digits: 17999 gives 179
    // and 4500 gives 045. From 18000 ft the key itself changes to altitudeTypeF. 120000 ft would
    // need four digits and is held at 999.
    for (const AltitudeCase& c : {AltitudeCase{17999, "altitudeTypeA", "179"}, AltitudeCase{18000, "altitudeTypeF", "180"},
                                  AltitudeCase{4500, "altitudeTypeA", "045"}, AltitudeCase{12500, "altitudeTypeA", "125"},
                                  AltitudeCase{120000, "altitudeTypeF", "999"}}) {
        IcaoFlightPlan p = cleanPlan();
        p.cruiseAltitudeFt = c.feet;
        EXPECT_EQ(lmfsField(p.toLmfsFields(), c.key), c.value) << c.feet;
    }
    // A blank route is filed as direct, whether empty or made of spaces.
    for (const char* route : {"", "   "}) {
        IcaoFlightPlan p = cleanPlan();
        p.route = QString::fromUtf8(route);
        EXPECT_EQ(lmfsField(p.toLmfsFields(), "route"), "DCT");
    }
    EXPECT_EQ(IcaoFlightPlan::isoDuration(2 * 3600), "PT2H0M");
    // Hours are capped at 99. In the next case the 40 seconds are dropped rather than rounded, and
    // hours are written even when zero.
    EXPECT_EQ(IcaoFlightPlan::isoDuration(150 * 3600), "PT99H0M");
    EXPECT_EQ(IcaoFlightPlan::isoDuration(3600 + 5 * 60 + 40), "PT1H5M");
    EXPECT_EQ(IcaoFlightPlan::isoDuration(45 * 60), "PT0H45M");
}

TEST(IcaoFlightPlanTest, LateEveningWestOfUtcFilesTheUtcDate)
{
    IcaoFlightPlan p = cleanPlan();
    // Daylight time applies in Chicago on this date, so 22:30 is 03:30 UTC on the 11th. Both the
    // instant and the DOF date must move to that day.
    p.departureTime = QDateTime(QDate(2026, 3, 10), QTime(22, 30), QTimeZone("America/Chicago"));
    const LmfsFields f = p.toLmfsFields();
    EXPECT_EQ(lmfsField(f, "departureInstant"), "2026-03-11T03:30:00.000Z");
    EXPECT_TRUE(lmfsField(f, "otherInfo").startsWith("DOF/260311 "));
}

TEST(IcaoFlightPlanTest, FindingsOfSingleFaults)
{
    struct Case {
        const char* what;
        std::function<void(IcaoFlightPlan&)> change;
        FplIssue expected;
    };
    // Each row makes one change and names the one finding it must cause. The remarks row adds a
    // space at each end, yet the message says 81, so length is counted after trimming. The
    // endurance row leaves 60 minutes of fuel for a 90-minute flight. The missing alternate is the
    // single row whose last member is false.
    const std::vector<Case> cases = {
        {"PBN without R", [](IcaoFlightPlan& p) { p.profile.pbn = "C2"; },
         {"PBN", "PBN/ codes require R in the Item 10a equipment string", true}},
        {"R without PBN", [](IcaoFlightPlan& p) { p.profile.equipment = "SGR"; },
         {"PBN", "R in equipment declares PBN capability — add PBN/ codes", true}},
        {"lower-case Mode S", [](IcaoFlightPlan& p) { p.profile.modeSHex = "a1b2c3"; },
         {"Mode S code", "Must be 6 hex characters (e.g. A1B2C3)", true}},
        {"81-character remarks", [](IcaoFlightPlan& p) { p.supplementalRemarks = " " + QString(81, 'x') + " "; },
         {"Supplemental remarks", "Limited to 80 characters (currently 81). These are kept for search and rescue and are not sent to ATC.", true}},
        {"combined rules", [](IcaoFlightPlan& p) { p.flightRules = FlightRules::vfrThenIfr; },
         {"Flight rules", "Flight Service accepts IFR or VFR only. vfrThenIfr cannot be filed through this interface — file the flight under its initial rules and amend enroute.", true}},
        {"colour with a space", [](IcaoFlightPlan& p) { p.profile.colorMarkings = "white blue"; },
         {"Color / markings", "Letters and \"/\" only, max 15, no spaces — e.g. WHITE/BLUE", true}},
        {"ETD in the past", [](IcaoFlightPlan& p) { p.departureTime = kNow.addSecs(-60); }, {"Departure time", "ETD is in the past", true}},
        {"28 days ahead", [](IcaoFlightPlan& p) { p.departureTime = kNow.addDays(28); },
         {"Departure time", "Flight Service accepts plans up to 27 days ahead", true}},
        {"endurance below EET", [](IcaoFlightPlan& p) { p.fuelEnduranceSeconds = 3600; },
         {"Fuel endurance", "Endurance is less than time enroute", true}},
        {"IFR without alternate", [](IcaoFlightPlan& p) { p.flightRules = FlightRules::ifr; },
         {"Alternate", "No alternate filed — required unless destination weather meets the 1-2-3 rule", false}},
    };
    // The base plan must have no findings, otherwise they would turn up in the rows below as well.
    EXPECT_TRUE(cleanPlan().validate(kNow).isEmpty());
    for (const Case& c : cases) {
        // A fresh plan for each row keeps the faults from adding up.
        IcaoFlightPlan p = cleanPlan();
        c.change(p);
        // Compares the whole list, so an extra finding fails the row just as a missing one does.
        EXPECT_EQ(p.validate(kNow), QList<FplIssue>{c.expected}) << c.what;
    }
}

TEST(IcaoFlightPlanTest, EdgesThatStillPass)
{
    IcaoFlightPlan p = cleanPlan();
    p.supplementalRemarks = QString(80, 'x');
    // 2,332,800 seconds is exactly 27 days, the last moment accepted; the 28-day row above is
    // refused.
    p.departureTime = kNow.addSecs(2'332'800);
    p.estimatedElapsedSeconds = 24 * 3600;
    // Fuel equal to the time enroute passes, since only less is a finding.
    p.fuelEnduranceSeconds = 24 * 3600;
    EXPECT_TRUE(p.validate(kNow).isEmpty());
}

TEST(IcaoFlightPlanTest, CombinedRulesCannotBeEncoded)
{
    IcaoFlightPlan p = cleanPlan();
    p.flightRules = FlightRules::ifrThenVfr;
    // Encoding throws here, whereas validate reports combined rules as a finding; validating first
    // lets a caller show the reason.
    EXPECT_THROW(p.toLmfsFields(), FplPreconditionError);
}

} // namespace
} // namespace qm
