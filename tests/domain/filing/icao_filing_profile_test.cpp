/*
 * Checks that a filing profile fills absent or unknown values with defaults and that a copy can
 * change its home base alone.
 */
#include "domain/filing/icao_filing_profile.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(IcaoFilingProfileTest, AbsentFieldsTakeTheirDefaults)
{
    // The unknown wake code X is treated like an absent one, so the result equals a default
    // profile.
    const IcaoFilingProfile profile = IcaoFilingProfile::fromMap(QJsonObject{{QStringLiteral("wake"), QStringLiteral("X")}});
    EXPECT_EQ(profile, IcaoFilingProfile{});
    EXPECT_EQ(profile.equipment, QStringLiteral("S"));
    EXPECT_EQ(profile.surveillance, QStringLiteral("N"));
    EXPECT_EQ(IcaoFilingProfile::fromMap(QJsonObject{{QStringLiteral("wake"), QStringLiteral("H")}}).wake, WakeCategory::heavy);
}

TEST(IcaoFilingProfileTest, CopyWithReplacesOnlyTheHomeBase)
{
    IcaoFilingProfile profile;
    profile.typeDesignator = QStringLiteral("PA28");
    profile.equipment = QStringLiteral("SG");
    // Takes the home base and its phone in that order; the aircraft data must carry over
    // untouched.
    const IcaoFilingProfile copy = profile.copyWith(QStringLiteral("KAFW"), QStringLiteral("555-0100"));
    EXPECT_EQ(copy.typeDesignator, QStringLiteral("PA28"));
    EXPECT_EQ(copy.equipment, QStringLiteral("SG"));
    EXPECT_EQ(copy.homeBase, QStringLiteral("KAFW"));
    EXPECT_EQ(copy.homeBasePhone, QStringLiteral("555-0100"));
}

} // namespace
} // namespace qm
