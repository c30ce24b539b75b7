/*
 * Covers the small text decisions behind an approach briefing: recognising approach ids, wording
 * altitude restrictions, naming path terminators and picking one end of a runway. The altitude
 * cases run the same leg through the long and the compact wording, so both must agree on when
 * there is nothing to show. Codes and runway ids are matched without regard to case, and an
 * unknown one gives an empty result.
 */
#include "domain/aviation/approach_type_decoder.h"
#include "domain/procedures/briefing_leg.h"
#include "domain/procedures/runway_briefing_info.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// For a between restriction the tests pass the upper altitude first and the lower second.
BriefingLeg restrictedLeg(AltitudeDescriptor descriptor, std::optional<int> first, std::optional<int> second = std::nullopt)
{
    BriefingLeg leg;
    leg.altitudeDesc = descriptor;
    leg.altitude1 = first;
    leg.altitude2 = second;
    return leg;
}

} // namespace

TEST(ApproachTypeDecoderTest, LooksLikeAnApproachIdOnlyWithATypeLetterAndADigit)
{
    struct Case {
        const char* id;
        bool expected;
    };
    // Both conditions are needed: IAF starts with a valid type letter but has no digit, while K1
    // and A12 have digits after letters that are not accepted as types.
    for (const Case& c : {Case{"I16", true}, Case{"i1", true}, Case{"R28L", true}, Case{"IAF", false}, Case{"K1", false},
                          Case{"A12", false}, Case{"I", false}, Case{"", false}, Case{"Z9", true}}) {
        EXPECT_EQ(ApproachTypeDecoder::looksLikeApproachId(QString::fromLatin1(c.id)), c.expected) << c.id;
    }
}

TEST(BriefingLegTest, AltitudeTextsForTheLegTilesAndTheMapMarkers)
{
    struct Case {
        BriefingLeg leg;
        std::optional<QString> verbose;
        std::optional<QString> compact;
    };
    // A between restriction is worded with the lower altitude first, and without its second
    // altitude it reads as a plain "at". Flight levels begin at exactly 18000, where 18000 / 100
    // gives FL180; 17999 is still feet. With no descriptor the stored altitude is ignored.
    const std::vector<Case> cases = {
        {restrictedLeg(AltitudeDescriptor::atOrAbove, 1800), QStringLiteral("At or above 1,800 ft"), QStringLiteral("+1,800")},
        {restrictedLeg(AltitudeDescriptor::atOrAbove, 2500), QStringLiteral("At or above 2,500 ft"), QStringLiteral("+2,500")},
        {restrictedLeg(AltitudeDescriptor::atOrBelow, 2000), QStringLiteral("At or below 2,000 ft"), QStringLiteral("-2,000")},
        {restrictedLeg(AltitudeDescriptor::between, 3000, 2000), QStringLiteral("Between 2,000 ft and 3,000 ft"),
         QStringLiteral("2,000-3,000")},
        {restrictedLeg(AltitudeDescriptor::between, 3000), QStringLiteral("At 3,000 ft"), QStringLiteral("3,000")},
        {restrictedLeg(AltitudeDescriptor::at, 18000), QStringLiteral("At FL180"), QStringLiteral("FL180")},
        {restrictedLeg(AltitudeDescriptor::at, 17999), QStringLiteral("At 17,999 ft"), QStringLiteral("17,999")},
        {restrictedLeg(AltitudeDescriptor::at, 900), QStringLiteral("At 900 ft"), QStringLiteral("900")},
        {restrictedLeg(AltitudeDescriptor::none, 3000), std::nullopt, std::nullopt},
        {restrictedLeg(AltitudeDescriptor::at, std::nullopt), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.leg.verboseAltitudeRestriction(), c.verbose) << c.verbose.value_or(QStringLiteral("-")).toStdString();
        EXPECT_EQ(c.leg.compactAltitudeLabel(), c.compact) << c.compact.value_or(QStringLiteral("-")).toStdString();
    }
    EXPECT_EQ(BriefingLeg::formatAltitudeVerbose(18000), QStringLiteral("FL180"));
    EXPECT_EQ(BriefingLeg::formatAltitudeVerbose(17999), QStringLiteral("17,999 ft"));
}

TEST(BriefingLegTest, PathTerminatorNamesAndSpeed)
{
    BriefingLeg leg;
    leg.pathTerm = QStringLiteral("tf");
    EXPECT_EQ(leg.pathTermDisplayName(), QStringLiteral("Track to Fix"));
    leg.pathTerm = QStringLiteral("HM");
    EXPECT_EQ(leg.pathTermDisplayName(), QStringLiteral("Hold to Manual Termination"));
    leg.pathTerm = QStringLiteral("XX");
    // An unknown code gives no name, so the caller has to choose what to show instead.
    EXPECT_FALSE(leg.pathTermDisplayName());
    EXPECT_FALSE(leg.speedDisplay());
    leg.speedLimit = 210;
    EXPECT_EQ(leg.speedDisplay(), QStringLiteral("210 kt"));
}

TEST(RunwayBriefingInfoTest, TakesTheNamedEndsOwnFigures)
{
    // The two ends differ in heading, elevation, ILS type and traffic side, so a value taken from
    // the wrong end shows up.
    Runway runway;
    runway.length = 11870;
    runway.width = 200;
    runway.surface = QStringLiteral("ASPH-G");
    runway.baseEndId = QStringLiteral("10L");
    runway.baseHeading = 117;
    runway.baseElevation = 10;
    runway.baseIlsType = QStringLiteral("LOC");
    // Spaces and lower case in the stored id must not prevent the match, and the result carries
    // the tidy 28R.
    runway.recipEndId = QStringLiteral(" 28r ");
    runway.recipHeading = 297;
    runway.recipElevation = 13.4;
    runway.recipIlsType = QStringLiteral("ILS/DME");
    runway.recipRightTraffic = true;
    const std::optional<RunwayBriefingInfo> info = RunwayBriefingInfo::fromRunway(runway, QStringLiteral("28R"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->endId, QStringLiteral("28R"));
    EXPECT_EQ(info->trueHeading, 297);
    EXPECT_EQ(info->elevationFt, 13.4);
    EXPECT_EQ(info->ilsType, QStringLiteral("ILS/DME"));
    EXPECT_TRUE(info->rightTraffic);
    // Length belongs to the runway as a whole, so either end reports the same figure.
    EXPECT_EQ(info->lengthFt, 11870);
    EXPECT_EQ(RunwayBriefingInfo::fromRunway(runway, QStringLiteral("10l"))->trueHeading, 117);
    // The letter counts: 28L does not fall back to 28R, although the number is the same.
    EXPECT_FALSE(RunwayBriefingInfo::fromRunway(runway, QStringLiteral("28L")));
}

} // namespace qm
