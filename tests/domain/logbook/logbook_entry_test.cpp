/*
 * Checks how a logbook entry is read from JSON, written back, copied and shown, and that its date
 * stays one calendar day across time zones. The coercion tests pass literal text through read(),
 * which fixes the clock so that defaults for missing times are predictable. The writer, copy and
 * round-trip tests start from sampleEntry() and change a few fields. The time zone tests set a
 * zone first and convert afterwards, because local conversions use the zone in force when they
 * run.
 */
#include "domain/logbook/logbook_entry.h"
#include "domain/logbook/flight_date.h"

#include "support/time_zone_override.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace qm;

namespace {

// 10 March 2025 18:30 UTC.
constexpr qint64 nowMs = 1'741'631'400'000;

// Text that does not parse, or whose top level is not an object, gives an empty object, so a typo
// in a test literal shows up as default values, not as a parse error.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

LogbookEntry read(const char* text)
{
    ManualClock clock(nowMs);
    return LogbookEntry::fromJson(json(text), clock);
}

LogbookEntry sampleEntry()
{
    LogbookEntry e;
    e.id = QStringLiteral("local_1");
    e.date = QDate(2024, 3, 5);
    e.aircraftTailNumber = QStringLiteral("N123AB");
    e.aircraftType = QStringLiteral("C172");
    e.departure = QStringLiteral("KPAO");
    e.destination = QStringLiteral("KSQL");
    e.route = QStringLiteral("KPAO KSQL");
    e.totalTime = 1.5;
    e.picTime = 1.2;
    e.landingsDay = 2;
    e.flightRules = LogbookEntry::FlightRules::ifr;
    e.trackJson = QStringLiteral("[[37.4,-122.1,100.0,1709625600000]]");
    // Must agree with trackJson: the writer leaves the flag out and the reader derives it again,
    // so a mismatch here would break the round-trip comparison.
    e.hasTrack = true;
    // The odd milliseconds here and below make a round trip that cut times to whole seconds fail.
    e.createdAt = QDateTime::fromMSecsSinceEpoch(1'709'650'000'123);
    e.updatedAt = QDateTime::fromMSecsSinceEpoch(1'709'650'999'456);
    return e;
}

} // namespace

TEST(LogbookEntryTest, IdPrefersBackendIdAndTakesTextForm)
{
    EXPECT_EQ(read(R"({"_id":"abc","id":"x"})").id, "abc");
    EXPECT_EQ(read(R"({"id":42})").id, "42");
    // A null backend id counts as absent, so the plain id is used instead of an empty text.
    EXPECT_EQ(read(R"({"_id":null,"id":"x"})").id, "x");
    EXPECT_EQ(read("{}").id, "");
}

TEST(LogbookEntryTest, MissingTimesAreTakenFromTheClock)
{
    const LogbookEntry entry = read("{}");
    // The default date is the clock's local day, not its UTC day: at 18:30 UTC it is already 11
    // March in zones 5.5 hours or more east.
    EXPECT_EQ(entry.date, QDateTime::fromMSecsSinceEpoch(nowMs).date());
    EXPECT_EQ(entry.createdAt.toMSecsSinceEpoch(), nowMs);
    EXPECT_EQ(entry.updatedAt.toMSecsSinceEpoch(), nowMs);
}

TEST(LogbookEntryTest, ReaderCoercions)
{
    // Each row sets one key, so the other columns also check the defaults for absent keys.
    struct Case {
        const char* json;
        double totalTime;
        int landingsDay;
        LogbookEntry::FlightRules rules;
        bool crossCountry;
    };
    using R = LogbookEntry::FlightRules;
    // Numbers may come as text, and unreadable text or "NaN" gives 0. Counts are cut towards zero
    // (2.7 gives 2, -2.7 gives -2), but a count in text must be a plain integer, so "3.0" gives 0.
    // A value beyond the range of int, such as 1e300, gives 0 too. Flight rules match in either
    // case and fall back to VFR, while a flag needs a real JSON true.
    const Case cases[] = {
        {R"({"totalTime":"1.5"})", 1.5, 0, R::vfr, false},
        {R"({"totalTime":"abc"})", 0.0, 0, R::vfr, false},
        {R"({"totalTime":2})", 2.0, 0, R::vfr, false},
        {R"({"totalTime":"NaN"})", 0.0, 0, R::vfr, false},
        {R"({"landingsDay":2.7})", 0.0, 2, R::vfr, false},
        {R"({"landingsDay":-2.7})", 0.0, -2, R::vfr, false},
        {R"({"landingsDay":"3"})", 0.0, 3, R::vfr, false},
        {R"({"landingsDay":"3.0"})", 0.0, 0, R::vfr, false},
        {R"({"landingsDay":1e300})", 0.0, 0, R::vfr, false},
        {R"({"landingsDay":true})", 0.0, 0, R::vfr, false},
        {R"({"flightRules":"IFR"})", 0.0, 0, R::ifr, false},
        {R"({"flightRules":"svfr"})", 0.0, 0, R::svfr, false},
        {R"({"flightRules":"ifrThenVfr"})", 0.0, 0, R::vfr, false},
        {R"({"isCrossCountry":"true"})", 0.0, 0, R::vfr, false},
        {R"({"isCrossCountry":true})", 0.0, 0, R::vfr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const LogbookEntry entry = read(c.json);
        EXPECT_EQ(entry.totalTime, c.totalTime);
        EXPECT_EQ(entry.landingsDay, c.landingsDay);
        EXPECT_EQ(entry.flightRules, c.rules);
        EXPECT_EQ(entry.isCrossCountry, c.crossCountry);
    }
    EXPECT_EQ(read(R"({"picTime":"0.8"})").picTime, 0.8);
    // Null stays "not given" for an optional time, unlike totalTime, which falls back to 0.
    EXPECT_EQ(read(R"({"picTime":null})").picTime, std::nullopt);
    EXPECT_EQ(read(R"({"route":7})").route, QStringLiteral("7"));
}

TEST(LogbookEntryTest, TrackFlag)
{
    // Track text sets the flag even against an explicit false, and "[]" counts although it holds
    // no points.
    EXPECT_TRUE(read(R"({"hasTrack":false,"trackJson":"[]"})").hasTrack);
    EXPECT_TRUE(read(R"({"hasTrack":true})").hasTrack);
    EXPECT_FALSE(read(R"({"hasTrack":"true"})").hasTrack);
    EXPECT_FALSE(read(R"({"trackJson":null})").hasTrack);
}

TEST(LogbookEntryTest, WriterLeavesOutAbsentOptionalsAndKeepsEmptyTexts)
{
    LogbookEntry entry = sampleEntry();
    entry.aircraftTailNumber.clear();
    entry.departure.clear();
    entry.picTime.reset();
    entry.route.reset();
    const QJsonObject out = entry.toJson();
    EXPECT_FALSE(out.contains("picTime"));
    EXPECT_FALSE(out.contains("route"));
    EXPECT_FALSE(out.contains("aircraftId"));
    // The flag is left out although the sample has it set, since the stored track text already
    // implies it.
    EXPECT_FALSE(out.contains("hasTrack"));
    // A missing key would give an undefined value, which differs from an empty string, so this
    // also proves that the key was written.
    EXPECT_EQ(out.value("aircraftTailNumber"), QJsonValue(""));
    EXPECT_EQ(out.value("departure"), QJsonValue(""));
    EXPECT_EQ(out.value("flightRules"), QJsonValue("ifr"));
    EXPECT_EQ(out.value("createdAt").toInteger(), 1'709'650'000'123);
}

TEST(LogbookEntryTest, JsonRoundTripGivesTheSameEntry)
{
    const ManualClock clock;
    const LogbookEntry entry = sampleEntry();
    // Going through bytes, not just the object, also checks that the numbers survive as text.
    const QByteArray text = QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(LogbookEntry::fromJson(QJsonDocument::fromJson(text).object(), clock), entry);

    LogbookEntry withoutTrack = entry;
    withoutTrack.trackJson.reset();
    // The copy's own flag is still true, but it is not stored, so the entry reads back without a
    // track.
    EXPECT_FALSE(LogbookEntry::fromJson(withoutTrack.toJson(), clock).hasTrack);
}

TEST(LogbookEntryTest, CopyWithKeepsWhatIsNotGivenAndDropsTheTrackFlag)
{
    const LogbookEntry entry = sampleEntry();
    // An empty optional means "keep", so copyWith cannot clear picTime; that takes a reset on the
    // copy.
    const LogbookEntry same = entry.copyWith({.picTime = std::nullopt});
    EXPECT_EQ(same.picTime, 1.2);
    EXPECT_FALSE(same.hasTrack);

    // Designated initialisers must follow the order in which the fields are declared.
    const LogbookEntry changed = entry.copyWith({.date = QDate(2024, 3, 6), .totalTime = 2.0, .holds = 1});
    EXPECT_EQ(changed.date, QDate(2024, 3, 6));
    EXPECT_EQ(changed.totalTime, 2.0);
    EXPECT_EQ(changed.holds, 1);
    EXPECT_EQ(changed.id, entry.id);
    EXPECT_EQ(changed.createdAt, entry.createdAt);
    EXPECT_EQ(changed.route, entry.route);
}

TEST(LogbookEntryTest, DateFormatted)
{
    LogbookEntry entry;
    entry.date = QDate(2025, 12, 9);
    EXPECT_EQ(entry.dateFormatted(), "12/9/2025");
    entry.date = QDate(2024, 3, 5);
    EXPECT_EQ(entry.dateFormatted(), "3/5/2024");
}

// A flight's date is a calendar day: stored as 00:00 UTC and read back as the same day whatever
// the machine's zone, so nothing shows a day early west of UTC or a day late east of it.
TEST(LogbookEntryTest, FlightDateIsTheSameDayInEveryTimeZone)
{
    const ManualClock clock;
    LogbookEntry entry = sampleEntry();
    entry.date = QDate(2024, 3, 5);
    // Written once, before a zone is set, so every pass of the loop reads the same stored moment.
    const QJsonObject stored = entry.toJson();
    EXPECT_EQ(stored.value("date").toInteger(), 1'709'596'800'000); // 2024-03-05T00:00Z

    // In these POSIX strings the sign counts hours west: HST10 is UTC-10 and "<+14>-14" is UTC+14.
    // In HST10 the stored moment is 14:00 on 4 March, so taking its local day would be one day
    // early.
    for (const char* zone : {"UTC0", "PST8PDT,M3.2.0,M11.1.0", "HST10", "NZST-12NZDT,M9.5.0,M4.1.0/3", "<+14>-14"}) {
        SCOPED_TRACE(zone);
        test::TimeZoneOverride tz(zone);
        const LogbookEntry read = LogbookEntry::fromJson(stored, clock);
        EXPECT_EQ(read.date, QDate(2024, 3, 5));
        EXPECT_EQ(read.dateFormatted(), "3/5/2024");
    }
}

// Older clients stored a local moment (a local midnight, or the time the flight was logged);
// that is read as the local day the pilot saw.
TEST(LogbookEntryTest, LegacyLocalTimesReadAsTheirLocalDay)
{
    {
        test::TimeZoneOverride tz("<+10>-10");
        // This constructor uses local time, so the zone has to be set first. Midnight at UTC+10 is
        // 14:00 UTC on 31 May, and taking the UTC day would give the wrong date.
        const qint64 localMidnight = QDateTime(QDate(2024, 6, 1), QTime(0, 0)).toMSecsSinceEpoch();
        EXPECT_EQ(FlightDate::fromEpochMs(localMidnight), QDate(2024, 6, 1));
    }
    {
        test::TimeZoneOverride tz("PST8PDT,M3.2.0,M11.1.0");
        // 20:15 at UTC-7 is 03:15 UTC on 2 June, so here the UTC day would be one day late.
        const qint64 eveningTakeoff = QDateTime(QDate(2024, 6, 1), QTime(20, 15)).toMSecsSinceEpoch();
        EXPECT_EQ(FlightDate::fromEpochMs(eveningTakeoff), QDate(2024, 6, 1));
    }
}
