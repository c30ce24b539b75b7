#include "domain/aircraft/aircraft_registration.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(AircraftRegistrationTest, DisplayValues)
{
    AircraftRegistration r;
    r.nNumber = QStringLiteral("12345");
    EXPECT_EQ(r.tailNumber(), QStringLiteral("N12345"));
    EXPECT_EQ(AircraftRegistration::icaoText(10), QStringLiteral("00000A"));
    EXPECT_EQ(AircraftRegistration::icaoText(0xA1B2C3), QStringLiteral("A1B2C3"));

    const struct {
        const char* mfr;
        const char* model;
        const char* display;
    } types[] = {
        {"CESSNA", "172S ", "Cessna 172S"},
        {"", "172S", "172S"},
        {"PIPER  AIRCRAFT INC", "", "Piper Aircraft Inc"},
        {" 3XTRIM AIRCRAFT", "3X55", "3XTRIM Aircraft 3X55"},
        {"", "  ", ""},
    };
    for (const auto& t : types) {
        r.mfr = QString::fromLatin1(t.mfr);
        r.model = QString::fromLatin1(t.model);
        EXPECT_EQ(r.displayType(), QString::fromLatin1(t.display)) << t.mfr << "|" << t.model;
    }

    r.registrant = QStringLiteral("   ");
    EXPECT_FALSE(r.hasRegistrant());
    r.registrant = QStringLiteral(" JANE DOE ");
    EXPECT_TRUE(r.hasRegistrant());
}

TEST(AircraftRegistrationTest, TypeLabels)
{
    const struct {
        const char* code;
        std::optional<QString> label;
    } cases[] = {
        {"1", QStringLiteral("Glider")}, {"4", QStringLiteral("Fixed wing single-engine")}, {"9", QStringLiteral("Gyroplane")},
        {" h ", QStringLiteral("Hybrid")}, {"o", QStringLiteral("Other")}, {"0", std::nullopt}, {"", std::nullopt}, {"44", std::nullopt},
    };
    AircraftRegistration r;
    for (const auto& c : cases) {
        r.typeAircraft = QString::fromLatin1(c.code);
        EXPECT_EQ(r.typeAircraftLabel(), c.label) << c.code;
    }
}

} // namespace
} // namespace qm
