/*
 * Checks the reading and writing of ISO 8601 times in both directions. Zoned texts must come back
 * as UTC, while texts without a zone follow the caller's choice of local or UTC. Most results are
 * compared through format(), so those cases cover parse() and format() together.
 */
#include "core/utils/iso_date_time.h"

#include <gtest/gtest.h>

namespace qm {

TEST(IsoDateTimeTest, ReadsZonedTextsAsUtc)
{
    struct Case {
        const char* text;
        const char* utc;
    };
    // An offset is subtracted to reach UTC: 14:53 at +02:00 gives 12:53, and 01:00 at -0530 gives
    // 06:30. Digits beyond milliseconds are lost, and 24:00:00 means midnight of the following
    // day.
    const Case cases[] = {
        {"2025-03-01T14:53:00Z", "2025-03-01T14:53:00.000Z"},
        {"2025-03-01T14:53:00.123456Z", "2025-03-01T14:53:00.123Z"},
        {"2025-03-01 14:53z", "2025-03-01T14:53:00.000Z"},
        {"2025-03-01T14:53:00+02:00", "2025-03-01T12:53:00.000Z"},
        {"2025-03-01T01:00:00-0530", "2025-03-01T06:30:00.000Z"},
        {"20250301T1453Z", "2025-03-01T14:53:00.000Z"},
        {"2025-03-01T14:53:00,5Z", "2025-03-01T14:53:00.500Z"},
        {"2025-12-31T24:00:00Z", "2026-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        const auto parsed = IsoDateTime::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC) << c.text;
        EXPECT_EQ(IsoDateTime::format(*parsed), QString::fromLatin1(c.utc)) << c.text;
    }
}

TEST(IsoDateTimeTest, ZonelessTextIsLocalOrUtcFieldsAsAsked)
{
    const auto local = IsoDateTime::parse(QStringLiteral("2025-03-01T14:53:00"));
    ASSERT_TRUE(local.has_value());
    // Local is the default for a text without a zone. Comparing fields rather than an instant
    // keeps the test independent of the machine's time zone, and format() adds no Z to a local
    // time.
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local->time(), QTime(14, 53));
    EXPECT_EQ(IsoDateTime::format(*local), QStringLiteral("2025-03-01T14:53:00.000"));

    const auto utc = IsoDateTime::parse(QStringLiteral("2025-03-01T14:53:00"), IsoDateTime::Zoneless::utc);
    ASSERT_TRUE(utc.has_value());
    EXPECT_EQ(utc->timeSpec(), Qt::UTC);
    EXPECT_EQ(utc->time(), QTime(14, 53));

    const auto dateOnly = IsoDateTime::parse(QStringLiteral("2025-03-01"), IsoDateTime::Zoneless::utc);
    ASSERT_TRUE(dateOnly.has_value());
    EXPECT_EQ(IsoDateTime::format(*dateOnly), QStringLiteral("2025-03-01T00:00:00.000Z"));
}

// 24:30 is refused although 24:00:00 is accepted above, and trailing text after a valid time
// spoils the whole.
TEST(IsoDateTimeTest, RejectsTextsThatAreNoTime)
{
    // Out-of-range fields are refused rather than rolled into another time.
    for (const char* text : {"", "now", "2025-13-01T00:00:00Z", "2025-02-30T00:00:00Z", "2025-03-01T25:00:00Z",
             "2025-03-01T24:30:00Z", "2025-03-01T12:60:00Z", "2025-03-01T12:00:61Z", "2025-03-01T12:00:00+25:00",
             "12345", "2025-03-01T12:00:00Zjunk"}) {
        EXPECT_FALSE(IsoDateTime::parse(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST(IsoDateTimeTest, WritesOffsetTimesInUtc)
{
    // The offset is in seconds: 3600 is +01:00, so 14:53:07.009 is written as 13:53:07.009Z, with
    // the milliseconds padded to three digits.
    const QDateTime offset(QDate(2025, 3, 1), QTime(14, 53, 7, 9), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(IsoDateTime::format(offset), QStringLiteral("2025-03-01T13:53:07.009Z"));
}

} // namespace qm
