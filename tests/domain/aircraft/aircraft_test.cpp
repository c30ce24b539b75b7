#include "domain/aircraft/aircraft.h"
#include "domain/aircraft/equipment_suffix.h"
#include "domain/common/lenient_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {

namespace {

constexpr qint64 kAircraftNow = 1'700'000'000'000;

QJsonObject aircraftParse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

Aircraft aircraftRead(const char* text)
{
    return Aircraft::fromJson(aircraftParse(text), kAircraftNow);
}

PerformanceProfile profile(const char* name, double speed, double burn, bool isDefault = false)
{
    return PerformanceProfile{QString::fromLatin1(name), speed, burn, isDefault};
}

Aircraft sampleAircraft()
{
    Aircraft a;
    a.id = QStringLiteral("abc");
    a.tailNumber = QStringLiteral("N123AB");
    a.type = QStringLiteral("C172");
    a.year = 1978;
    a.cruiseSpeedKts = 110;
    a.fuelBurnGph = 8.5;
    a.usableFuelGal = 53;
    a.emptyWeightLbs = 1500;
    a.maxGrossWeightLbs = 2550;
    a.climbRateFpm = 700;
    a.taxiFuelGal = 1.4;
    a.vne = 163;
    a.performanceProfiles = {profile("Econ", 100, 7, false), profile("Fast", 120, 10, true)};
    a.hasGps = true;
    a.equipmentSuffix = QStringLiteral("/G");
    a.isDefault = true;
    a.createdAt = lenient_json::utcFromMs(1'600'000'000'123);
    a.updatedAt = lenient_json::utcFromMs(1'650'000'000'456);
    return a;
}

} // namespace

TEST(AircraftJsonTest, IdComesFromUnderscoreIdThenId)
{
    EXPECT_EQ(aircraftRead(R"({"_id": "abc", "id": "xyz"})").id, "abc");
    EXPECT_EQ(aircraftRead(R"({"_id": null, "id": 42})").id, "42");
    const Aircraft noId = aircraftRead("{}");
    EXPECT_EQ(noId.id, "");
    const QJsonObject written = noId.toJson();
    ASSERT_TRUE(written.value("id").isString());
    EXPECT_EQ(written.value("id").toString(), "");
    EXPECT_FALSE(written.contains("_id"));
}

TEST(AircraftJsonTest, LenientFieldReading)
{
    const Aircraft flags = aircraftRead(R"({"hasGps": "true", "hasAutopilot": 1, "hasAdsb": true})");
    EXPECT_FALSE(flags.hasGps);
    EXPECT_FALSE(flags.hasAutopilot);
    EXPECT_TRUE(flags.hasAdsb);
    EXPECT_FALSE(flags.isDefault);

    EXPECT_EQ(aircraftRead(R"({"year": 1978.9})").year, 1978);
    EXPECT_EQ(aircraftRead(R"({"year": "1978"})").year, 1978);
    const Aircraft badYear = aircraftRead(R"({"year": "abc"})");
    EXPECT_EQ(badYear.year, std::nullopt);
    EXPECT_FALSE(badYear.toJson().contains("year"));

    EXPECT_DOUBLE_EQ(aircraftRead(R"({"cruiseSpeedKts": "120"})").cruiseSpeedKts, 120.0);
    EXPECT_DOUBLE_EQ(aircraftRead(R"({"cruiseSpeedKts": "fast"})").cruiseSpeedKts, 0.0);
    // Qt would aircraftParse these texts as non-finite numbers; no figure may be one.
    EXPECT_DOUBLE_EQ(aircraftRead(R"({"cruiseSpeedKts": "nan", "fuelBurnGph": "inf"})").cruiseSpeedKts, 0.0);
    EXPECT_EQ(aircraftRead(R"({"climbRateFpm": "inf"})").climbRateFpm, std::nullopt);
    EXPECT_EQ(aircraftRead(R"({"climbRateFpm": "650"})").climbRateFpm, 650.0);
    EXPECT_EQ(aircraftRead(R"({"tailNumber": 42})").tailNumber, "42");

    const Aircraft noFuel = aircraftRead("{}");
    EXPECT_DOUBLE_EQ(noFuel.usableFuelGal, 0.0);
    ASSERT_TRUE(noFuel.toJson().value("usableFuelGal").isDouble());
    EXPECT_DOUBLE_EQ(noFuel.toJson().value("usableFuelGal").toDouble(), 0.0);
    EXPECT_FALSE(noFuel.toJson().contains("climbRateFpm"));
}

TEST(AircraftJsonTest, EquipmentSuffixDefaultsAndUnknownCodesSurvive)
{
    EXPECT_EQ(aircraftRead("{}").equipmentSuffix, "/U");
    const Aircraft odd = aircraftRead(R"({"equipmentSuffix": "/Q"})");
    EXPECT_EQ(odd.equipmentSuffix, "/Q");
    EXPECT_EQ(odd.toJson().value("equipmentSuffix").toString(), "/Q");
    EXPECT_EQ(EquipmentSuffix::description(QStringLiteral("/Q")), std::nullopt);
    EXPECT_EQ(EquipmentSuffix::description(QStringLiteral("/G")), "GPS");
    const QStringList codes = EquipmentSuffix::all();
    ASSERT_EQ(codes.size(), 12);
    EXPECT_EQ(codes.front(), "/X");
    EXPECT_EQ(codes.back(), "/Z");
}

TEST(AircraftJsonTest, ProfilesAreOptionalOnWriteAndStrictOnRead)
{
    const Aircraft none = aircraftRead("{}");
    EXPECT_TRUE(none.performanceProfiles.empty());
    EXPECT_FALSE(none.toJson().contains("performanceProfiles"));
    EXPECT_TRUE(Aircraft::fromJson(none.toJson(), kAircraftNow).performanceProfiles.empty());

    const Aircraft withProfiles = aircraftRead(R"({"performanceProfiles": [
        {"name": "Econ", "cruiseSpeedKts": 100, "fuelBurnGph": 7.5, "isDefault": "true"},
        {"name": "Fast", "cruiseSpeedKts": 120.5, "isDefault": true}]})");
    ASSERT_EQ(withProfiles.performanceProfiles.size(), 2u);
    EXPECT_EQ(withProfiles.performanceProfiles[0], profile("Econ", 100, 7.5, false));
    EXPECT_EQ(withProfiles.performanceProfiles[1], profile("Fast", 120.5, 0, true));

    const char* unreadable[] = {
        R"({"performanceProfiles": {}})",
        R"({"performanceProfiles": "none"})",
        R"({"performanceProfiles": [1]})",
        R"({"performanceProfiles": [{"name": "Econ", "fuelBurnGph": "8.5"}]})",
        R"({"performanceProfiles": [{"name": "Econ", "cruiseSpeedKts": "120"}]})",
        R"({"performanceProfiles": [{"name": "Econ", "cruiseSpeedKts": true}]})",
    };
    for (const char* text : unreadable) {
        EXPECT_THROW(aircraftRead(text), JsonFormatError) << text;
    }
}

TEST(AircraftJsonTest, TimesDefaultToNowAndRoundTripToTheMillisecond)
{
    const Aircraft fresh = aircraftRead("{}");
    EXPECT_EQ(fresh.createdAt.toMSecsSinceEpoch(), kAircraftNow);
    EXPECT_EQ(fresh.updatedAt.toMSecsSinceEpoch(), kAircraftNow);
    EXPECT_EQ(aircraftRead(R"({"createdAt": "1600000000123"})").createdAt.toMSecsSinceEpoch(), 1'600'000'000'123);
    EXPECT_EQ(aircraftRead(R"({"createdAt": 1600000000123.9})").createdAt.toMSecsSinceEpoch(), 1'600'000'000'123);
    // A time no date can hold is unreadable, not a failure of the aircraft.
    EXPECT_EQ(aircraftRead(R"({"createdAt": 1e300})").createdAt.toMSecsSinceEpoch(), kAircraftNow);

    const QJsonObject stored = aircraftParse(R"({"_id": "a1", "createdAt": 1600000000123, "updatedAt": 1650000000456})");
    const QJsonObject written = Aircraft::fromJson(stored, kAircraftNow).toJson();
    EXPECT_EQ(written.value("createdAt").toInteger(), 1'600'000'000'123);
    EXPECT_EQ(written.value("updatedAt").toInteger(), 1'650'000'000'456);
}

TEST(AircraftJsonTest, FullRecordRoundTrips)
{
    const Aircraft a = sampleAircraft();
    // Through the text form too, as the cache stores it.
    const QByteArray text = QJsonDocument(a.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(Aircraft::fromJson(QJsonDocument::fromJson(text).object(), kAircraftNow), a);
}

TEST(AircraftTest, ProfilesByNameAndDefault)
{
    Aircraft a = sampleAircraft();
    a.performanceProfiles = {profile("A", 1, 1), profile("B", 2, 2, true), profile("C", 3, 3, true)};
    EXPECT_EQ(a.defaultProfile()->name, "B");
    a.performanceProfiles = {profile("A", 1, 1), profile("C", 3, 3)};
    EXPECT_EQ(a.defaultProfile()->name, "A");
    a.performanceProfiles.clear();
    EXPECT_EQ(a.defaultProfile(), std::nullopt);

    a.performanceProfiles = {profile("econ", 95, 6.5), profile("Econ", 100, 7)};
    EXPECT_EQ(a.profileByName(QStringLiteral("Econ")), profile("Econ", 100, 7));
    a.performanceProfiles = {profile("econ", 95, 6.5)};
    EXPECT_EQ(a.profileByName(QStringLiteral("Econ")), std::nullopt);
}

TEST(AircraftTest, ApplyProfileChangesOnlySpeedAndBurn)
{
    const Aircraft a = sampleAircraft();
    const Aircraft applied = a.applyProfile(profile("Econ", 100, 7));
    EXPECT_DOUBLE_EQ(applied.cruiseSpeedKts, 100);
    EXPECT_DOUBLE_EQ(applied.fuelBurnGph, 7);
    Aircraft expected = a;
    expected.cruiseSpeedKts = 100;
    expected.fuelBurnGph = 7;
    EXPECT_EQ(applied, expected);
    EXPECT_NE(applied, a);
    EXPECT_EQ(a.applyProfile(profile("Same", a.cruiseSpeedKts, a.fuelBurnGph)), a);

    const Aircraft speedOnly = a.copyWith(90.0, std::nullopt);
    EXPECT_DOUBLE_EQ(speedOnly.cruiseSpeedKts, 90);
    EXPECT_DOUBLE_EQ(speedOnly.fuelBurnGph, a.fuelBurnGph);
}

TEST(AircraftTest, EqualityAndDisplayName)
{
    const Aircraft a = sampleAircraft();
    Aircraft later = a;
    later.updatedAt = a.updatedAt.addMSecs(1);
    EXPECT_NE(a, later);
    EXPECT_EQ(a.displayName(), "N123AB (C172)");
    Aircraft untyped = a;
    untyped.type.clear();
    EXPECT_EQ(untyped.displayName(), "N123AB ()");
}

} // namespace qm
