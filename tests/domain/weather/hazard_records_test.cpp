/*
 * Checks reading and writing of four hazard records: SIGMETs, pilot reports, flight restrictions
 * and NOTAMs. Each test reads a full and a sparse record, compares fields and defaults, and sends
 * the records through toJson() and back. The first two types are strict about times and throw when
 * a required one is missing or unreadable. The other two take a clock and replace missing times
 * with values based on its present time. Across all four, a field of the wrong JSON type is
 * generally an error, with a few exceptions for dates and numbers shown below.
 */
#include "domain/weather/notam.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "domain/common/lenient_json.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::parseJsonObject;

// Qt::UTC has to be given, since QDateTime otherwise takes date and time as local.
QDateTime utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

TEST(SigmetTest, ReadsTheApiRecordStrictlyAndWritesItBack)
{
    // All fields are filled, so the round trip below would reveal one that is not written or not
    // read back.
    const Sigmet full = Sigmet::fromJson(parseJsonObject(R"({
        "rawText": "SIGMET NOVEMBER 3", "validFrom": "2025-03-01T14:00:00Z", "validTo": "2025-03-01T18:00:00Z",
        "sigmetType": "sigmet", "hazard": "TURB-HI", "severity": "SEV", "areaId": "N3", "fir": "KZDV",
        "altitudeLowFt": 18000, "altitudeHighFt": 24000,
        "geometry": {"type": "Polygon", "coordinates": [[[-105, 39], [-104, 39], [-104, 40], [-105, 39]]]},
        "movementDirDegrees": 270, "movementSpeedKt": 25
    })"));
    EXPECT_EQ(full.validFrom, utc(2025, 3, 1, 14, 0));
    EXPECT_TRUE(full.isSigmet()); // the type is compared in upper case
    EXPECT_EQ(full.altitudeHighFt, 24000);
    EXPECT_EQ(full.geometry->value(QStringLiteral("type")), QJsonValue(QStringLiteral("Polygon")));
    EXPECT_EQ(Sigmet::fromJson(full.toJson()), full);

    // The two validity times are the required part of the record; everything else has a default or
    // stays absent.
    const Sigmet bare = Sigmet::fromJson(parseJsonObject(R"({"validFrom": "2025-03-01T14:00:00Z", "validTo": "2025-03-01T18:00:00Z"})"));
    EXPECT_EQ(bare.rawText, QString());
    // A record without a type counts as the lesser advisory, so isSigmet() is false.
    EXPECT_EQ(bare.sigmetType, QStringLiteral("AIRMET"));
    EXPECT_FALSE(bare.isSigmet());
    EXPECT_EQ(bare.hazard, QStringLiteral("UNKNOWN"));
    EXPECT_FALSE(bare.toJson().contains(QStringLiteral("severity"))); // optional keys only when set
    EXPECT_EQ(Sigmet::fromJson(bare.toJson()), bare);

    // In order: a missing start, a start that is no time, an altitude with a fraction, a hazard
    // that is a number and a geometry that is an array.
    for (const char* json : {
             R"({"validTo": "2025-03-01T18:00:00Z"})",
             R"({"validFrom": "soon", "validTo": "2025-03-01T18:00:00Z"})",
             R"({"validFrom": "2025-03-01T14:00:00Z", "validTo": "2025-03-01T18:00:00Z", "altitudeLowFt": 18000.5})",
             R"({"validFrom": "2025-03-01T14:00:00Z", "validTo": "2025-03-01T18:00:00Z", "hazard": 5})",
             R"({"validFrom": "2025-03-01T14:00:00Z", "validTo": "2025-03-01T18:00:00Z", "geometry": [1]})",
         }) {
        EXPECT_THROW(Sigmet::fromJson(parseJsonObject(json)), JsonFormatError) << json;
    }
}

TEST(PirepTest, ReadsTheApiRecordStrictlyAndWritesItBack)
{
    const Pirep full = Pirep::fromJson(parseJsonObject(R"({
        "rawText": "DEN UUA /OV DEN/TM 1452/FL080/TP C172/TB SEV", "receiptTime": "2025-03-01T14:55:00Z",
        "observationTime": "2025-03-01T14:52:00Z", "latitude": 39.86, "longitude": -104, "altitudeFt": 8000,
        "aircraftType": "C172", "reportType": "UUA", "flightVisibilityMi": 3, "turbulenceIntensity": "SEV",
        "turbulenceType": "CAT", "turbulenceBaseFt": 7000, "turbulenceTopFt": 9000, "icingIntensity": "LGT",
        "icingType": "RIME", "icingBaseFt": 6000, "icingTopFt": 8000, "weatherPhenomena": ["-SN", "BR"],
        "skyCover": "OVC", "ceilingFt": 2500
    })"));
    EXPECT_TRUE(full.isUrgent());
    EXPECT_EQ(full.longitude, -104.0); // an integer widens
    EXPECT_EQ(full.flightVisibilityMi, 3.0);
    EXPECT_EQ(full.weatherPhenomena, (QStringList{"-SN", "BR"}));
    EXPECT_EQ(Pirep::fromJson(full.toJson()), full);

    const Pirep bare = Pirep::fromJson(parseJsonObject(R"({"receiptTime": "2025-03-01T14:55:00Z", "reportType": "uua"})"));
    // Missing coordinates become 0, 0 rather than an absent value, so this position cannot be told
    // from a real report there.
    EXPECT_EQ(bare.latitude, 0.0);
    EXPECT_EQ(bare.longitude, 0.0);
    // Unlike the SIGMET type above, the report type is not converted to upper case before it is
    // compared.
    EXPECT_FALSE(bare.isUrgent()); // case-sensitive
    EXPECT_FALSE(bare.observationTime.has_value());
    EXPECT_EQ(Pirep::fromJson(bare.toJson()), bare);

    // receiptTime is required. observationTime may be missing, but once present it must be a
    // readable time. A single element of the wrong type spoils the whole weather list.
    for (const char* json : {
             R"({"rawText": "UA"})",
             R"({"receiptTime": "2025-03-01T14:55:00Z", "observationTime": "later"})",
             R"({"receiptTime": "2025-03-01T14:55:00Z", "altitudeFt": 8000.5})",
             R"({"receiptTime": "2025-03-01T14:55:00Z", "latitude": "39.8"})",
             R"({"receiptTime": "2025-03-01T14:55:00Z", "weatherPhenomena": ["RA", 5]})",
         }) {
        EXPECT_THROW(Pirep::fromJson(parseJsonObject(json)), JsonFormatError) << json;
    }
}

TEST(TfrTest, DefaultsDatesAndTypesOfTheApiRecord)
{
    // Time stands still on this clock, so now() gives the same value during reading and in the
    // comparisons.
    const ManualClock clock;
    const Tfr bare = Tfr::fromJson(parseJsonObject(R"({"notamNumber": "4/1234"})"), clock);
    EXPECT_EQ(bare.facility, QString());
    EXPECT_EQ(bare.tfrType, TfrType::unknown);
    EXPECT_EQ(bare.altitudeLowFt, 0);
    // Without limits the restriction reaches from the surface to 60000 ft.
    EXPECT_EQ(bare.altitudeHighFt, 60000);
    // One expression covers four optional fields; a value in any of them fails the check.
    EXPECT_FALSE(bare.radiusNm || bare.centerLat || bare.centerLon || bare.geometry);
    EXPECT_EQ(bare.effectiveDate, clock.now());
    // Without an expiry the restriction is taken to last one day, 86'400 seconds.
    EXPECT_EQ(bare.expireDate, clock.now().addSecs(86'400));

    const Tfr tfr = Tfr::fromJson(parseJsonObject(R"({
        "notamNumber": "4/5678", "facility": "ZDV", "effectiveDate": 86400, "expireDate": "2025-07-04T23:59:00Z",
        "tfrType": "SPECIAL SECURITY INSTRUCTIONS", "city": "Denver", "state": "CO", "altitudeLowFt": 0,
        "altitudeHighFt": 2999.9, "radiusNm": 3, "centerLat": 39.74, "centerLon": -105.0, "description": "Stadium"
    })"), clock);
    EXPECT_EQ(tfr.effectiveDate, utc(1970, 1, 2, 0, 0)); // whole seconds since the epoch
    EXPECT_EQ(tfr.tfrType, TfrType::specialEvents);        // "special" is tested before "security"
    // Rounding would give 3000. The SIGMET reader, by contrast, throws on an altitude with a
    // fraction.
    EXPECT_EQ(tfr.altitudeHighFt, 2999);                    // the whole part
    EXPECT_EQ(tfr.radiusNm, 3.0);
    EXPECT_EQ(Tfr::fromJson(tfr.toJson(), clock), tfr);
    // The default times were written as real dates, so reading them back no longer depends on the
    // defaults.
    EXPECT_EQ(Tfr::fromJson(bare.toJson(), clock), bare);
    EXPECT_TRUE(bare.toJson().value(QStringLiteral("city")).isNull()); // absent fields are written as null

    // Leniency covers missing fields and odd dates. Text in place of a number, or the reverse,
    // still throws.
    EXPECT_THROW(Tfr::fromJson(parseJsonObject(R"({"city": 5})"), clock), JsonFormatError);
    EXPECT_THROW(Tfr::fromJson(parseJsonObject(R"({"altitudeHighFt": "3000"})"), clock), JsonFormatError);
    EXPECT_THROW(Tfr::fromJson(parseJsonObject(R"({"geometry": "circle"})"), clock), JsonFormatError);

    // Types are recognised by words inside the text, in any letter case, so the order of the tests
    // matters: "National Security" also contains "security" and must be caught by the more
    // specific type first.
    const struct {
        std::optional<QString> text;
        TfrType type;
    } types[] = {
        {std::nullopt, TfrType::unknown},
        {QStringLiteral("HAZARDS"), TfrType::disaster},
        {QStringLiteral("National Security"), TfrType::nationalSecurity},
        {QStringLiteral("VIP presidential movement"), TfrType::presidential},
        {QStringLiteral("Space Operations"), TfrType::spaceOperations},
        {QStringLiteral("sporting event"), TfrType::specialEvents},
        {QStringLiteral("Security"), TfrType::security},
        {QStringLiteral("Air show"), TfrType::unknown},
    };
    for (const auto& c : types) {
        EXPECT_EQ(tfrTypeFromString(c.text), c.type) << c.text.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(tfrTypeFromString(storedText(c.type)), c.type); // every label reads back
    }
}

TEST(NotamTest, DefaultsCodesAndDatesOfTheApiRecord)
{
    const ManualClock clock;
    const Notam bare = Notam::fromJson(parseJsonObject(R"({"notamNumber": "03/045", "effectiveEnd": 1700000000})"), clock);
    EXPECT_EQ(bare.location, QString());
    EXPECT_EQ(bare.text, QString());
    EXPECT_EQ(bare.classification, NotamClassification::unknown);
    EXPECT_EQ(bare.feature, NotamFeature::unknown);
    // No start was given, so the NOTAM takes effect at the present time of the clock.
    EXPECT_EQ(bare.effectiveStart, clock.now());
    EXPECT_FALSE(bare.effectiveEnd.has_value()); // a number is no NOTAM date: permanent
    EXPECT_EQ(Notam::fromJson(bare.toJson(), clock), bare);

    // Classification and feature are given in lower case here and must still be recognised.
    const Notam notam = Notam::fromJson(parseJsonObject(R"({
        "notamNumber": "03/046", "nmsId": "1234", "location": "DEN", "icaoLocation": "KDEN", "classification": "local_military",
        "feature": "rwy", "effectiveStart": "2025-01-01T00:00:00Z", "effectiveEnd": "2025-01-02T06:30:00Z",
        "issued": "2024-12-31T12:00:00Z", "text": "RWY 17L/35R CLSD", "fullText": "!DEN 03/046 DEN RWY 17L/35R CLSD",
        "lastUpdated": "2024-12-31T12:05:00Z", "minimumFl": "000", "maximumFl": "999", "geometry": {"type": "Point"}
    })"), clock);
    EXPECT_EQ(notam.classification, NotamClassification::localMilitary);
    EXPECT_EQ(notam.feature, NotamFeature::rwy);
    EXPECT_EQ(enumLabel(notam.feature), QStringLiteral("Runway"));
    EXPECT_EQ(notam.effectiveEnd, utc(2025, 1, 2, 6, 30));
    EXPECT_EQ(Notam::fromJson(notam.toJson(), clock), notam);
    // Written in upper case although it was read in lower case, so the output has one spelling.
    EXPECT_EQ(notam.toJson().value(QStringLiteral("classification")), QJsonValue(QStringLiteral("LOCAL_MILITARY")));

    // The underscore is part of the code; a space in its place is not accepted.
    EXPECT_EQ(notamClassificationFromString(QStringLiteral("LOCAL MILITARY")), NotamClassification::unknown);
    EXPECT_EQ(notamFeatureFromString(QStringLiteral(" RWY")), NotamFeature::unknown); // no trimming
    EXPECT_THROW(Notam::fromJson(parseJsonObject(R"({"text": 5})"), clock), JsonFormatError);
}

} // namespace
} // namespace qm
