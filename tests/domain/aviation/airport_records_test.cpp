#include "domain/aviation/airport.h"
#include "domain/aviation/fix.h"
#include "domain/aviation/frequency.h"
#include "domain/aviation/nearby_atc_frequency.h"
#include "domain/aviation/runway.h"
#include "domain/common/geodesy.h"

#include <gtest/gtest.h>

namespace qm {

TEST(RecordDistanceTest, EllipsoidalDistanceAndBearingToTheRecord)
{
    Airport airport;
    airport.location = {39.5701, -104.8493};
    Fix fix;
    fix.location = airport.location;

    // Ten nautical miles due east of the field: the pilot there looks back west at it.
    const LatLng east = Geodesy::destinationPoint(airport.location, 10 * 1852.0, 90.0);
    EXPECT_EQ(airport.distanceFrom(east), 10.0);
    EXPECT_EQ(fix.distanceFrom(east), 10.0);
    EXPECT_NEAR(airport.bearingFrom(east), -90.0, 0.2) << "bearings are not normalised to 0..360";

    const LatLng south = Geodesy::destinationPoint(airport.location, 5 * 1852.0, 180.0);
    EXPECT_NEAR(airport.bearingFrom(south), 0.0, 1e-9);
    EXPECT_EQ(airport.distanceFrom(airport.location), 0.0);
}

TEST(FrequencyTest, TypeParserTakesTheFirstKeywordInItsOrder)
{
    const struct {
        std::optional<QString> text;
        FrequencyType expected;
    } cases[] = {
        {QStringLiteral("APP/DEP"), FrequencyType::approach},
        {QStringLiteral("DEP"), FrequencyType::departure},
        {QStringLiteral("D-ATIS"), FrequencyType::atis},
        {QStringLiteral("cd/gnd"), FrequencyType::ground},
        {QStringLiteral("UNICOM/CTAF"), FrequencyType::ctaf},
        {QStringLiteral("LCL/P"), FrequencyType::tower},
        {QStringLiteral("CD/P"), FrequencyType::clearance},
        {QStringLiteral("RCDO"), FrequencyType::clearance},
        {QStringLiteral("ARTCC"), FrequencyType::center},
        {QStringLiteral("EMERG"), FrequencyType::emergency},
        {QStringLiteral("PRE-TAXI"), FrequencyType::pretaxi},
        {QStringLiteral("RDO"), FrequencyType::other},
        {std::nullopt, FrequencyType::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Frequency::parseType(c.text), c.expected) << c.text.value_or(QStringLiteral("null")).toStdString();
    }
}

TEST(FrequencyTest, AbbreviationAndTextForms)
{
    Frequency tower{.id = QStringLiteral("KAPA_1"), .airportId = QStringLiteral("KAPA"), .type = FrequencyType::tower,
                    .frequency = 118.9, .name = std::nullopt, .sectorization = std::nullopt};
    EXPECT_EQ(tower.formattedFrequency(), QStringLiteral("118.900"));
    EXPECT_EQ(tower.toString(), QStringLiteral("Frequency(TWR: 118.900)"));

    Frequency other = tower;
    other.type = FrequencyType::other;
    EXPECT_EQ(other.typeAbbreviation(), QStringLiteral("OTHER"));
    other.name = QStringLiteral("RDO");
    EXPECT_EQ(other.typeAbbreviation(), QStringLiteral("RDO"));

    const NearbyAtcFrequency nearby{
        .frequency = Frequency{.id = QStringLiteral("KDEN_9"), .airportId = QStringLiteral("KDEN"), .type = FrequencyType::approach,
                               .frequency = 124.0, .name = std::nullopt, .sectorization = std::nullopt},
        .airportDisplayId = QStringLiteral("KDEN"),
        .airportName = QStringLiteral("Denver Intl"),
        .airportDistanceNm = 12.34,
        .location = {39.86, -104.67},
    };
    EXPECT_EQ(nearby.toString(), QStringLiteral("NearbyAtcFrequency(APP 124.000 @ KDEN, 12.3 nm)"));
}

TEST(RunwayTest, DimensionsAndSurfaceTexts)
{
    Runway runway;
    runway.designation = QStringLiteral("10/28");
    EXPECT_EQ(runway.dimensions(), QStringLiteral("Unknown"));
    runway.width = 100;
    EXPECT_EQ(runway.dimensions(), QStringLiteral("Unknown")) << "a width alone says nothing";
    runway.length = 5000;
    EXPECT_EQ(runway.dimensions(), QStringLiteral("5000 x 100ft"));
    runway.width.reset();
    EXPECT_EQ(runway.dimensions(), QStringLiteral("5000ft"));
    EXPECT_EQ(runway.toString(), QStringLiteral("Runway(10/28: 5000ft)"));

    const struct {
        std::optional<QString> surface;
        const char* expected;
    } surfaces[] = {
        {QStringLiteral("asph-g"), "Asphalt"}, {QStringLiteral("CONC-E"), "Concrete"}, {QStringLiteral("TURF-F"), "Turf"},
        {QStringLiteral("GRVL"), "Gravel"}, {QStringLiteral("DIRT-G"), "Dirt"}, {QStringLiteral("water"), "Water"},
        {QStringLiteral("ASPH-P"), "ASPH-P"}, {QStringLiteral("PEM"), "PEM"}, {QStringLiteral("asph-turf"), "asph-turf"},
        {std::nullopt, "Unknown"},
    };
    for (const auto& c : surfaces) {
        runway.surface = c.surface;
        EXPECT_EQ(runway.surfaceDescription(), QString::fromLatin1(c.expected));
    }
}

} // namespace qm
